// The cost model per adapter: the GPU rule everywhere but on a software
// rasteriser, where the cache takes what the GPU rule leaves to Slug.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/engine/gfx/renderer/render_fixture.h"

namespace qn {
namespace {

using namespace test;

TEST(CostModel, OnlyACpuAdapterLeavesTheGpuRule) {
  struct Case {
    gpu::DeviceType type;
    const char* model;
  } cases[] = {{gpu::DeviceType::Cpu, "cpu"},
               {gpu::DeviceType::DiscreteGpu, "parts"},
               {gpu::DeviceType::IntegratedGpu, "parts"},
               {gpu::DeviceType::VirtualGpu, "parts"},
               {gpu::DeviceType::Other, "parts"}};
  for (const Case& c : cases) EXPECT_STREQ(cost_model_for(c.type).name, c.model) << gpu::device_type_name(c.type);
  const CostModel parts = parts_cost_model();
  EXPECT_EQ(parts.min_cacheable_cost, 23.999999046325684f);
  EXPECT_FALSE(parts.strokes);
  EXPECT_FALSE(parts.fonts);
  EXPECT_EQ(parts.min_detail_px, 0.0f);
  EXPECT_EQ(parts.cached_tap_px, 0.0f);
  EXPECT_EQ(parts.cache_bytes, 64ull << 20);
  EXPECT_EQ(parts.raster_budget, 2.4e7);
}

// One layer whose band headers count n curves each way (cost 2n), stroked
// or filled, under a name.
std::vector<SpriteInfo> table_of(const char* name, uint32_t n, bool stroke, const CostModel& model) {
  std::vector<BandTexel> bands = {{n, 2}, {n, 2}};
  LayerRecord l;
  l.bbox[2] = l.bbox[3] = 10;
  l.hbands = l.vbands = 1;
  if (stroke) l.kind_flags = FLAG_STROKE;
  NamedSprite s;
  s.name = name;
  s.record.layer_count = 1;
  s.record.bounds[2] = s.record.bounds[3] = 10;
  const std::vector<LayerRecord> layers = {l};
  const std::vector<NamedSprite> sprites = {s};
  static AlignedBytes blob;  // the parsed pack points into it
  blob = aligned_copy(build_art_pack({}, bands, layers, {}, {}, sprites));
  auto parsed = parse_art_pack(blob);
  EXPECT_TRUE(parsed.ok());
  if (!parsed.ok()) return {};
  return build_sprite_table(parsed.value(), build_layer_costs(parsed.value()), model);
}

TEST(CostModel, CpuCachesCheapFillsButNotStrokesOrGlyphs) {
  struct Case {
    const char* name;
    uint32_t n;
    bool stroke;
    bool parts, cpu;
  } cases[] = {
      {"boss/core", 12, false, true, true},   // costly: both
      {"boss/plate", 6, false, false, true},  // a cheap fill
      {"shot/laser", 1, true, false, false},  // a stroke: its width is in pixels
      {"font/title/001", 12, false, false, false},
      {"font/text/001", 1, false, false, false},
  };
  for (const Case& c : cases) {
    const auto parts = table_of(c.name, c.n, c.stroke, parts_cost_model());
    const auto cpu = table_of(c.name, c.n, c.stroke, cpu_cost_model());
    ASSERT_EQ(parts.size(), 1u);
    ASSERT_EQ(cpu.size(), 1u);
    EXPECT_EQ(parts[0].cacheable, c.parts) << c.name;
    EXPECT_EQ(cpu[0].cacheable, c.cpu) << c.name;
  }
}

// What a frame does with a cheap square under each model: the GPU rule
// draws it with Slug; the CPU rule draws it from the cache once its entry
// is whole, unless it is drawn so small that its curves crowd together.
TEST(CostModel, FramesFollowTheModelSetOnTheRenderer) {
  QN_REQUIRE_GPU(g);
  Renderer r = make_test_renderer();
  ASSERT_STREQ(r.cost_model.name, "parts");  // a device made without bring-up
  const TestPack& p = test_pack();
  const uint32_t square = p.id("square");
  ASSERT_LT(r.sprites[square].cost, 24.0f);
  // Turning, so that no entry of the sprite as drawn stands in.
  auto hits_after_settling = [&](float scale) {
    for (int i = 0; i < 8; ++i) {
      Canvas c = canvas_of(160, 120);
      c.push_sprite(square, place(20, 20, scale, 30.0f + static_cast<float>(i)), 0xFFFFFFFF, BlendMode::Normal);
      render_offscreen(r, c, 160, 120);
    }
    return r.stats.hits;
  };
  EXPECT_EQ(hits_after_settling(4), 0u);
  set_cost_model(r, cpu_cost_model());
  EXPECT_STREQ(r.cost_model.name, "cpu");
  EXPECT_TRUE(r.sprites[square].cacheable);
  EXPECT_FALSE(r.sprites[p.id("bitmap")].cacheable);
  EXPECT_EQ(r.sprite_cache.page_budget, cache_page_budget(r.sprite_cache.page_side, 128ull << 20));
  EXPECT_EQ(r.cached_tap_px, 0.3f);
  EXPECT_EQ(hits_after_settling(4), 1u);
  // Drawn with fewer than 4 pixels a curve it keeps Slug.
  const float detail = r.sprites[square].detail;
  ASSERT_GT(detail, 0.0f);
  EXPECT_EQ(hits_after_settling(3.5f / detail), 0u);
  EXPECT_EQ(hits_after_settling(4.5f / detail), 1u);
  set_cost_model(r, parts_cost_model());
  EXPECT_FALSE(r.sprites[square].cacheable);
  EXPECT_EQ(r.sprite_cache.entry_count(), 0u);  // the old rule's entries went
  EXPECT_EQ(r.cached_tap_px, 0.0f);
  EXPECT_EQ(hits_after_settling(4), 0u);
}

// The lean pipeline leaves out the stripe and noise code only: the sprites
// that paint neither come out the same, and the others keep the full one.
TEST(CostModel, LeanPipelineDrawsTheSamePixels) {
  QN_REQUIRE_GPU(g);
  const TestPack& p = test_pack();
  Canvas c = canvas_of(200, 100, 0xFF203040);
  const char* names[] = {"square", "disc", "linear", "radial", "combine", "two_layers", "noise", "two_max"};
  float x = 10;
  for (const char* name : names) {
    c.push_sprite(p.id(name), place(x, 20, 1.5f, 20), 0xFFFFFFFF, BlendMode::Normal);
    c.push_sprite(p.id(name), place(x, 60, 1.0f, -30), 0xC0FFA060, BlendMode::Additive);
    x += 24;
  }
  Renderer full = make_test_renderer();
  set_sprite_cache(full, false);
  Renderer lean = make_test_renderer();
  set_cost_model(lean, cpu_cost_model());
  set_sprite_cache(lean, false);
  const auto want = read_back_frame(full, c, 200, 100);
  const auto got = read_back_frame(lean, c, 200, 100);
  EXPECT_EQ(got, want);
  bool lean_batch = false, full_batch = false;
  for (const Batch& b : lean.batches) {
    if (b.kind != BatchKind::Sprites) continue;
    (b.lean ? lean_batch : full_batch) = true;
  }
  EXPECT_TRUE(lean_batch);
  EXPECT_TRUE(full_batch);  // combine and noise
  for (const Batch& b : full.batches) EXPECT_FALSE(b.lean);
}

// The cache fills the entries of sprites that paint neither stripes nor
// noise with the lean raster pipeline, and the cached frame is the one the
// full raster pipeline fills.
TEST(CostModel, LeanRasterFillsTheSameCachedPixels) {
  QN_REQUIRE_GPU(g);
  const TestPack& p = test_pack();
  Canvas c = canvas_of(200, 100, 0xFF203040);
  float x = 10;
  for (const char* name : {"square", "disc", "linear", "radial", "combine", "two_layers", "noise", "two_max"}) {
    c.push_sprite(p.id(name), place(x, 40, 1.5f, 20), 0xFFFFFFFF, BlendMode::Normal);
    x += 24;
  }
  CostModel without = cpu_cost_model();
  without.lean_pipeline = false;
  Renderer full = make_test_renderer();
  set_cost_model(full, without);
  set_sprite_cache(full, true);
  Renderer lean = make_test_renderer();
  set_cost_model(lean, cpu_cost_model());
  set_sprite_cache(lean, true);
  bool lean_jobs = false, full_jobs = false;
  std::vector<uint8_t> want, got;
  for (int i = 0; i < 16; ++i) {
    want = read_back_frame(full, c, 200, 100);
    got = read_back_frame(lean, c, 200, 100);
    for (const RasterJob& j : lean.raster_jobs) (j.lean ? lean_jobs : full_jobs) = true;
    for (const RasterJob& j : full.raster_jobs) EXPECT_FALSE(j.lean);
  }
  EXPECT_TRUE(lean_jobs);
  EXPECT_TRUE(full_jobs);  // combine and noise
  EXPECT_GT(lean.stats.hits, 0u);
  EXPECT_EQ(got, want);
}

// Pages bound together draw what a group a page draws, pixel for pixel,
// with the cached draws of all pages in the same batches.
TEST(CostModel, PagesBoundTogetherDrawTheSamePixels) {
  QN_REQUIRE_GPU(g);
  const TestPack& p = test_pack();
  Canvas c = canvas_of(240, 160, 0xFF203040);
  const char* names[] = {"square", "disc", "linear", "radial", "two_layers", "two_max"};
  // Three sizes of each, interleaved, so that consecutive draws come from
  // different pages of 128 x 128.
  for (int k = 0; k < 3; ++k) {
    float x = 20;
    for (const char* name : names) {
      c.push_sprite(p.id(name), place(x, 30.0f + 45 * k, 1.2f + 0.9f * k, 15.0f * k), 0xFFFFFFFF,
                    k == 1 ? BlendMode::Additive : BlendMode::Normal);
      x += 36;
    }
  }
  struct Run {
    std::vector<uint8_t> pixels;
    uint32_t pages = 0, hits = 0, cached_batches = 0;
    bool one_page_index = true;
  };
  auto run = [&](uint32_t slots) {
    Renderer r = make_test_renderer();
    r.sprite_cache.page_side = 128;
    CostModel m = cpu_cost_model();
    m.page_slots = slots;
    set_cost_model(r, m);
    for (int i = 0; i < 16; ++i) render_offscreen(r, c, 240, 160);
    Run out;
    out.pixels = read_back_frame(r, c, 240, 160);
    out.pages = r.sprite_cache.page_count();
    out.hits = r.stats.hits;
    for (const Batch& b : r.batches) {
      if (b.kind != BatchKind::Cached) continue;
      out.cached_batches += 1;
      out.one_page_index = out.one_page_index && b.page == 0;
    }
    return out;
  };
  const Run apart = run(0), together = run(8);
  ASSERT_GT(apart.pages, 2u);
  EXPECT_EQ(together.pages, apart.pages);
  EXPECT_GE(apart.hits, 12u);  // of 18 draws; the largest do not fit a page of 128
  EXPECT_EQ(together.hits, apart.hits);
  EXPECT_EQ(together.pixels, apart.pixels);
  EXPECT_TRUE(together.one_page_index);
  EXPECT_FALSE(apart.one_page_index);
  EXPECT_LT(together.cached_batches, apart.cached_batches);
}

// A sprite met without its entry is drawn from a draft the same frame, the
// entry at twice the scale fills within the budget in the frames after, and
// the settled picture is the one without drafts. The GPU rule makes none.
TEST(CostModel, DraftsStandInWhileAnEntryFills) {
  QN_REQUIRE_GPU(g);
  const TestPack& p = test_pack();
  Canvas c = canvas_of(160, 120);
  // Twice: the second draw finds the draft the first made, which still
  // does not start the entry this frame.
  c.push_sprite(p.id("disc"), place(60, 50, 4, 20), 0xFFFFFFFF, BlendMode::Normal);
  c.push_sprite(p.id("disc"), place(110, 70, 4, 20), 0xFFFFFFFF, BlendMode::Additive);
  auto renderer = [&](bool drafts) {
    Renderer r = make_test_renderer();
    CostModel m = cpu_cost_model();
    m.drafts = drafts;
    m.raster_visits_per_px = 0.01;  // a few rows a frame
    set_cost_model(r, m);
    return r;
  };
  Renderer r = renderer(true);
  const auto first = read_back_frame(r, c, 160, 120);
  EXPECT_EQ(r.stats.hits, 2u);
  EXPECT_EQ(r.stats.deferred, 2u);
  EXPECT_EQ(r.sprite_cache.entry_count(), 1u);  // the draft only: the entry starts next frame
  int frames = 1;
  std::vector<uint8_t> settled;
  size_t most_jobs = 0;
  do {
    settled = read_back_frame(r, c, 160, 120);
    EXPECT_EQ(r.stats.hits, 2u);
    most_jobs = std::max(most_jobs, r.raster_jobs.size());
  } while (r.stats.rasterized > 0 && ++frames < 200);
  // The entry is taller than a band of 64 rows: a frame fills a few rows of
  // each band.
  EXPECT_GT(most_jobs, 1u);
  EXPECT_GT(frames, 3);  // the entry took several frames
  EXPECT_EQ(r.stats.deferred, 0u);
  EXPECT_EQ(r.sprite_cache.entry_count(), 2u);

  // Without drafts, or filled from the top down instead of in bands side by
  // side, the settled picture is the same but for steps of 1 where a row's
  // position rounds differently in another band's quad.
  auto settle = [&](Renderer& p) {
    std::vector<uint8_t> out;
    int n = 0;
    do {
      out = read_back_frame(p, c, 160, 120);
    } while (p.stats.rasterized > 0 && ++n < 200);
    return out;
  };
  Renderer plain = renderer(false);
  const auto want = settle(plain);
  const Diff no_drafts = compare(settled, want, 160, 0);
  EXPECT_LE(no_drafts.max, 1);
  EXPECT_LE(no_drafts.over, 40u);
  Renderer top_down = renderer(false);
  top_down.cost_model.spread_rows = false;
  const Diff rows = compare(settle(top_down), want, 160, 0);
  EXPECT_LE(rows.max, 1);
  EXPECT_LE(rows.over, 40u);
  // The draft is the same picture at about half the resolution: close to
  // the settled one, not equal.
  double sum = 0;
  for (size_t i = 0; i < first.size(); ++i) sum += std::abs(int(first[i]) - int(want[i]));
  EXPECT_LE(sum / first.size(), 2.0);
  EXPECT_GT(sum, 0.0);

  // With budget to spare the entry still starts only the frame after.
  Renderer rich = make_test_renderer();
  CostModel fast = cpu_cost_model();
  fast.raster_visits_per_px = 16;
  set_cost_model(rich, fast);
  render_offscreen(rich, c, 160, 120);
  EXPECT_EQ(rich.sprite_cache.entry_count(), 1u);
  render_offscreen(rich, c, 160, 120);
  EXPECT_EQ(rich.sprite_cache.entry_count(), 2u);

  Renderer parts = make_test_renderer();
  CostModel m = parts_cost_model();
  m.min_cacheable_cost = 0;
  m.raster_budget = 1000;
  set_cost_model(parts, m);
  render_offscreen(parts, c, 160, 120);
  EXPECT_EQ(parts.stats.hits, 0u);
  EXPECT_EQ(parts.sprite_cache.entry_count(), 1u);
}

// The mean channel difference of a picture from the canvas's settled one.
double mean_from_settled(Renderer& r, const Canvas& c, const std::vector<uint8_t>& picture, uint32_t w, uint32_t h) {
  std::vector<uint8_t> settled;
  int n = 0;
  do {
    settled = read_back_frame(r, c, w, h);
  } while ((r.stats.rasterized > 0 || r.stats.deferred > 0) && ++n < 400);
  double sum = 0;
  for (size_t i = 0; i < picture.size() && i < settled.size(); ++i) sum += std::abs(int(picture[i]) - int(settled[i]));
  return picture.empty() ? 0 : sum / static_cast<double>(picture.size());
}

// A sprite drawn one bucket smaller after a larger drawing in the same
// frame is drawn from the larger drawing's draft, which is sharper than its
// own would be; drawn smaller first, each drawing needs a draft of its own.
TEST(CostModel, ADraftServesADrawingOneBucketSmaller) {
  QN_REQUIRE_GPU(g);
  const TestPack& p = test_pack();
  struct Case {
    const char* name;
    float first, second;
    uint32_t drafts;
  } cases[] = {{"larger first", 4, 3.2f, 1}, {"smaller first", 3.2f, 4, 2}};
  for (const Case& k : cases) {
    Renderer r = make_test_renderer();
    set_cost_model(r, cpu_cost_model());
    Canvas c = canvas_of(160, 120);
    c.push_sprite(p.id("disc"), place(50, 60, k.first, 20), 0xFFFFFFFF, BlendMode::Normal);
    c.push_sprite(p.id("disc"), place(115, 60, k.second, 20), 0xFFFFFFFF, BlendMode::Normal);
    const auto first = read_back_frame(r, c, 160, 120);
    EXPECT_EQ(r.sprite_cache.entry_count(), k.drafts) << k.name;
    EXPECT_EQ(r.stats.hits, 2u) << k.name;  // both drawn from a draft
    // Still the same picture as the settled one, to the likeness of a draft.
    EXPECT_LE(mean_from_settled(r, c, first, 160, 120), 2.0) << k.name;
  }
}

// A draft larger than a rasteriser tile is made a bucket lower (the few
// large drafts carry much of a frame's raster work); it still looks like
// the sprite.
TEST(CostModel, ADraftLargerThanATileIsMadeABucketLower) {
  QN_REQUIRE_GPU(g);
  const TestPack& p = test_pack();
  struct Case {
    float scale;
    int32_t below;  // buckets below the drawn scale
  } cases[] = {{4, 4}, {12, 5}};
  for (const Case& k : cases) {
    Renderer r = make_test_renderer();
    set_cost_model(r, cpu_cost_model());
    Canvas c = canvas_of(240, 240);
    c.push_sprite(p.id("disc"), place(120, 120, k.scale, 20), 0xFFFFFFFF, BlendMode::Normal);
    const auto first = read_back_frame(r, c, 240, 240);
    ASSERT_EQ(r.sprite_cache.entry_count(), 1u);
    const CacheEntry& draft = r.sprite_cache.map.begin()->second;
    EXPECT_TRUE(draft.draft);
    EXPECT_FLOAT_EQ(draft.scale, bucket_scale(cache_bucket(k.scale) - k.below)) << k.scale;
    EXPECT_LE(mean_from_settled(r, c, first, 240, 240), 2.0) << k.scale;
  }
}

}  // namespace
}  // namespace qn
