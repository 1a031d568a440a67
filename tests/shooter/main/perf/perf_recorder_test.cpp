// The perf report's measurements on real renderers: the counted work of a
// canvas, the switches around the cache-off render, the warm-up bounds and
// the kept tables.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/gfx/renderer/analytic_sink.h"
#include "engine/gfx/renderer/bring_up.h"
#include "shooter/art/art.h"
#include "shooter/main/perf_report.h"
#include "tests/engine/gfx/gpu/gpu_fixture.h"
#include "tests/engine/gfx/renderer/reference.h"

namespace qn {
namespace {

class PerfRecorderTest : public testing::Test {
 protected:
  void SetUp() override {
    auto& g = test::headless_gpu();
    ASSERT_TRUE(g.device) << "headless GPU unavailable: " << g.error;
    // The counting renderer on a second device of the same instance, as
    // the report makes it.
    auto second = create_gpu(g.instance);
    ASSERT_TRUE(second.ok()) << second.error();
    device2_ = second.value();
    main_.emplace(Renderer::create(g.device, g.queue, gpu::TextureFormat::Rgba8Unorm, art_.pack));
    counting_.emplace(Renderer::create_counting(device2_.device, device2_.queue, art_.pack));
    register_analytic_shapes(art_.pack, analytic_shape_sink(*main_));
    register_analytic_shapes(art_.pack, analytic_shape_sink(*counting_));
  }

  uint32_t sprite(std::string_view name) {
    const SpriteLookup l = find_sprite(art_.pack, name);
    EXPECT_TRUE(l.found) << name;
    return l.index;
  }
  // Cacheable vector sprites of the pack, at most n.
  std::vector<uint32_t> cacheable_sprites(size_t n) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < main_->sprites.size() && out.size() < n; ++i) {
      const SpriteInfo& s = main_->sprites[i];
      if (s.cacheable && !s.bitmap && s.layer_count > 0) out.push_back(i);
    }
    return out;
  }
  static Canvas canvas_of(float w, float h) {
    Canvas c;
    c.clear();
    c.size = {w, h};
    return c;
  }
  static Transform at(float x, float y, float s = 1) {
    Transform t = Transform::scaling(s, s);
    t.m[6] = x;
    t.m[7] = y;
    return t;
  }

  Art art_ = load_art();
  Gpu device2_;
  std::optional<Renderer> main_, counting_;
};

TEST_F(PerfRecorderTest, CountedCurveVisitsAgreeWithTheCpuReference) {
  const uint32_t glyph = sprite("font/text/033");
  const SpriteRecord& rec = art_.pack.sprites[glyph];
  ASSERT_EQ(rec.layer_count, 1u);
  PerfRecorder recorder(*main_, *counting_, 32, 32, false);
  Canvas c = canvas_of(32, 32);
  // Off the half pixel, so that no pixel centre lies on a bounds edge.
  const float ox = 8.25f, oy = 8.375f;
  c.push_sprite(glyph, at(ox, oy), 0xFFFFFFFF, BlendMode::Normal);
  recorder.sample(c, 0, 0, 0, 0);
  ASSERT_EQ(recorder.samples.size(), 1u);

  // The visits of the pixels of the sprite's quad (its bounds grown by one
  // pixel) by the renderer tests' CPU reference.
  const float m0[4] = {1, 0, 0, 1};
  double want = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const float lx = x + 0.5f - ox, ly = y + 0.5f - oy;
      if (lx < rec.bounds[0] - 1 || lx > rec.bounds[2] + 1 || ly < rec.bounds[1] - 1 || ly > rec.bounds[3] + 1)
        continue;
      uint32_t visits = 0;
      (void)test::ref_coverage(art_.pack, {lx, ly}, {1, 1}, rec.first_layer, m0, 0.5f, visits);
      want += visits;
    }
  }
  ASSERT_GT(want, 0);
  const PerfSample& s = recorder.samples[0];
  EXPECT_DOUBLE_EQ(s.visits_off_m, want / 1e6);
  // Glyphs are never cached: the cache-on count is the same work.
  EXPECT_DOUBLE_EQ(s.visits_m, want / 1e6);
  EXPECT_EQ(s.fetches_m, 0);
  EXPECT_EQ(s.tests_m, 0);
  EXPECT_GT(s.stats_off.est_slug_visits, 0);  // the estimate was on
}

TEST_F(PerfRecorderTest, CacheOffRenderKeepsTheCacheAndRestoresTheSwitches) {
  const std::vector<uint32_t> cached = cacheable_sprites(1);
  ASSERT_EQ(cached.size(), 1u);
  const SpriteInfo& info = main_->sprites[cached[0]];
  const float w = info.bounds[2] - info.bounds[0], h = info.bounds[3] - info.bounds[1];
  Canvas c = canvas_of(w + 8, h + 8);
  c.push_sprite(cached[0], at(4 - info.bounds[0], 4 - info.bounds[1]), 0xFFFFFFFF, BlendMode::Normal);
  const Vec2 line[2] = {{1, 1}, {w, 1}};
  c.push_shape(Topology::LineList, Transform::identity(), line, 0xFFFFFFFF, BlendMode::Normal);
  const uint32_t W = static_cast<uint32_t>(w + 8), H = static_cast<uint32_t>(h + 8);

  PerfRecorder recorder(*main_, *counting_, W, H, true);
  recorder.sample(c, 1.5f, 7, 0, 0);
  recorder.sample(c, 1.6f, 8, 0, 0);
  ASSERT_EQ(recorder.samples.size(), 2u);
  const PerfSample& warm = recorder.samples[1];
  // The second sample's cache-on render finds the entry of the first: the
  // cache-off render between them left pages and entries alone.
  EXPECT_EQ(warm.stats_first.rasterized, 0u);
  EXPECT_GE(warm.stats_on.hits, 1u);
  EXPECT_GE(warm.stats_on.pages, 1u);
  EXPECT_EQ(warm.stats_off.hits, 0u);
  EXPECT_GT(warm.stats_off.est_slug_visits, warm.stats_on.est_slug_visits);
  // Drawn from the cache in the count too: fetches instead of curves; the
  // line is tested by the line shader only with analytic shapes on.
  EXPECT_GT(warm.fetches_m, 0);
  EXPECT_LT(warm.visits_m, warm.visits_off_m);
  EXPECT_GT(warm.tests_m, 0);
  EXPECT_TRUE(main_->sprite_cache.enabled);
  EXPECT_TRUE(counting_->sprite_cache.enabled);
  EXPECT_TRUE(main_->analytic_shapes);
  EXPECT_TRUE(counting_->analytic_shapes);
  EXPECT_TRUE(main_->perf_estimate);
  EXPECT_FLOAT_EQ(main_->time, 1.6f);
  EXPECT_FLOAT_EQ(counting_->time, 1.6f);
}

TEST_F(PerfRecorderTest, ConfiguredOffRendersBothTimesTheSameWay) {
  set_sprite_cache(*main_, false);
  main_->analytic_shapes = false;
  const std::vector<uint32_t> cached = cacheable_sprites(1);
  ASSERT_EQ(cached.size(), 1u);
  Canvas c = canvas_of(64, 64);
  c.push_sprite(cached[0], at(32, 32, 0.25f), 0xFFFFFFFF, BlendMode::Normal);
  PerfRecorder recorder(*main_, *counting_, 64, 64, true);
  recorder.sample(c, 0, 0, 0, 0);
  const PerfSample& s = recorder.samples[0];
  EXPECT_FALSE(recorder.cache_on);
  EXPECT_EQ(s.stats_on.hits, 0u);
  EXPECT_EQ(s.stats_on.est_slug_visits, s.stats_off.est_slug_visits);
  EXPECT_DOUBLE_EQ(s.visits_m, s.visits_off_m);
  EXPECT_FALSE(main_->sprite_cache.enabled);
  EXPECT_FALSE(counting_->analytic_shapes);
}

// Renders are counted by the cache's frame counter, which every frame bumps.
TEST_F(PerfRecorderTest, WarmUpRendersAreBounded) {
  const std::vector<uint32_t> cached = cacheable_sprites(8);
  ASSERT_FALSE(cached.empty());
  // Large entries and a raster budget so small that each frame fills 16 rows
  // of one entry: far more frames than the warm-up may take. The sprites lie
  // outside the target, which the cache does not look at, so the renders
  // stay cheap.
  Canvas c = canvas_of(16, 16);
  for (const uint32_t id : cached) {
    const float* b = main_->sprites[id].bounds;
    const float s = 450 / std::max(b[2] - b[0], b[3] - b[1]);
    c.push_sprite(id, at(-4000, -4000, s), 0xFFFFFFFF, BlendMode::Normal);
  }
  main_->cost_model.raster_budget = 1;
  counting_->cost_model.raster_budget = 1;
  struct Case {
    bool warm;
    uint64_t renders, counts;
  };
  // Off render + first on render + at most 64 warm-up renders; the counts
  // likewise.
  for (const Case k : {Case{false, 2, 2}, Case{true, 66, 66}}) {
    SCOPED_TRACE(k.warm);
    set_sprite_cache(*main_, false);
    set_sprite_cache(*main_, true);
    set_sprite_cache(*counting_, false);
    set_sprite_cache(*counting_, true);
    const uint64_t r0 = main_->sprite_cache.frame_counter, c0 = counting_->sprite_cache.frame_counter;
    PerfRecorder recorder(*main_, *counting_, 16, 16, k.warm);
    recorder.sample(c, 0, 0, 0, 0);
    EXPECT_EQ(main_->sprite_cache.frame_counter - r0, k.renders);
    EXPECT_EQ(counting_->sprite_cache.frame_counter - c0, k.counts);
    EXPECT_GT(recorder.samples[0].stats_on.rasterized + recorder.samples[0].stats_on.deferred, 0u);
  }
}

TEST_F(PerfRecorderTest, KeepsTheBusiestAndHeaviestFrames) {
  const uint32_t glyph = sprite("font/text/033");
  Canvas light = canvas_of(64, 64), heavy = canvas_of(64, 64);
  light.push_sprite(glyph, at(8, 8), 0xFFFFFFFF, BlendMode::Normal);
  for (int i = 0; i < 3; ++i) heavy.push_sprite(glyph, at(8 + 16.0f * i, 30, 2), 0xFFFFFFFF, BlendMode::Normal);
  heavy.fade_color = 0x80FF0000;
  PerfRecorder recorder(*main_, *counting_, 64, 64, false);
  recorder.sample(light, 0, 3, 0, 0);
  recorder.sample(heavy, 0, 4, 0, 0);
  recorder.sample(light, 0, 5, 0, 0);
  EXPECT_EQ(recorder.kept.heaviest_frame, 4u);
  ASSERT_TRUE(recorder.kept.heaviest_canvas);
  EXPECT_EQ(recorder.kept.heaviest_canvas->items.size(), 3u);
  ASSERT_EQ(recorder.kept.busiest_off.size(), 1u);
  EXPECT_EQ(recorder.kept.busiest_off[0].id, glyph);
  EXPECT_EQ(recorder.kept.busiest_off[0].draws, 3u);
  ASSERT_EQ(recorder.kept.heaviest_rows.size(), 1u);
  EXPECT_EQ(recorder.kept.heaviest_rows[0].draws, 3u);
  ASSERT_EQ(recorder.kept.heaviest_pixels.size(), 1u);
  EXPECT_GT(recorder.kept.heaviest_pixels[0].pixels, 0);
  // The CSV: the header and one row a sample, each of 36 columns.
  size_t lines = 0;
  for (size_t at = 0; at < recorder.csv.size(); at = recorder.csv.find('\n', at) + 1) {
    const size_t end = recorder.csv.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(std::count(recorder.csv.begin() + at, recorder.csv.begin() + end, ','), 35);
    ++lines;
  }
  EXPECT_EQ(lines, 4u);
  EXPECT_NE(recorder.csv.find(",font/text/033 "), std::string::npos);

  // The summary's measured row: that canvas's glyphs alone, fade cleared.
  const PerfSummaryContext context = recorder.summary_context(false);
  const double all = context.measure(canvas_of_row(heavy, glyph, true));
  EXPECT_DOUBLE_EQ(all, recorder.samples[1].visits_off_m * 1e6);
  EXPECT_EQ(context.name(glyph), "font/text/033");
  EXPECT_EQ(context.name(kDynamicShapesId), "(dynamic shapes)");
  EXPECT_EQ(context.name(kLineShapesId), "(line shapes)");
  EXPECT_EQ(context.layer_labels(kLineShapesId), "");
  EXPECT_FALSE(context.cacheable(kDynamicShapesId));
  EXPECT_FALSE(context.cacheable(glyph));
}

TEST_F(PerfRecorderTest, LayerLabelsOfASprite) {
  PerfRecorder recorder(*main_, *counting_, 32, 32, false);
  const uint32_t glyph = sprite("font/text/033");
  const std::vector<LayerCost> layers = sprite_layers(*main_, glyph);
  ASSERT_EQ(layers.size(), 1u);
  const LayerCost& l = layers[0];
  const std::string want = fixed_text(l.cost, 0) + (l.noise ? "n" : "") + "@" + fixed_text(l.bbox[2] - l.bbox[0], 0) +
                           "x" + fixed_text(l.bbox[3] - l.bbox[1], 0);
  EXPECT_EQ(recorder.layer_labels(glyph), want);
  // A sprite of several layers: one label each, one blank between.
  for (uint32_t i = 0; i < main_->sprites.size(); ++i) {
    const size_t n = sprite_layers(*main_, i).size();
    if (n < 2) continue;
    const std::string text = recorder.layer_labels(i);
    EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), ' ')), n - 1) << text;
    EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), '@')), n) << text;
    break;
  }
}

}  // namespace
}  // namespace qn
