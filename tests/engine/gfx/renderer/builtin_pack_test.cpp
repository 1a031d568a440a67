// The built-in pack drawn at 1280x720 matches the CPU reference: its contact
// sheet, and a canvas of lines, fills, gradients and noise.
#include <gtest/gtest.h>

#include "engine/gfx/renderer/analytic_sink.h"

#include <cmath>
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shooter/art/art.h"
#include "tests/engine/gfx/renderer/render_fixture.h"

namespace qn {
namespace {

using namespace test;

Canvas builtin_contact_sheet(const ArtPack& pack, float W, float H) {
  Canvas c = canvas_of(W, H, 0xFF14242C);
  const uint32_t n = pack.sprite_count;
  const uint32_t cols = std::max(1u, static_cast<uint32_t>(std::ceil(std::sqrt(n * W / H))));
  const uint32_t rows = (n + cols - 1) / cols;
  const float cell = std::min(W / cols, H / std::max(rows, 1u));
  for (uint32_t i = 0; i < n; ++i) {
    const SpriteRecord& s = pack.sprites[i];
    if (s.flags & SPRITE_FLAG_BITMAP) continue;  // the reference draws Slug layers only
    const float bw = s.bounds[2] - s.bounds[0], bh = s.bounds[3] - s.bounds[1];
    const float k = std::max(bw, bh) > 0 ? 0.85f * cell / std::max(bw, bh) : 1.0f;
    Transform t = Transform::scaling(k, k);
    t.m[6] = (i % cols + 0.5f) * cell - k * (s.bounds[0] + s.bounds[2]) / 2;
    t.m[7] = (i / cols + 0.5f) * cell - k * (s.bounds[1] + s.bounds[3]) / 2;
    c.push_sprite(i, t, 0xFFFFFFFF, BlendMode::Normal);
  }
  return c;
}

TEST(BuiltinPack, ContactSheetMatchesReferenceAt1280x720) {
  QN_REQUIRE_GPU(g);
  auto parsed = parse_art_pack(builtin_art_blob());
  ASSERT_TRUE(parsed.ok()) << parsed.error().display();
  const ArtPack& pack = parsed.value();
  ASSERT_GT(pack.sprite_count, 0u);
  Renderer r = Renderer::create(g.device, g.queue, gpu::TextureFormat::Rgba8Unorm, pack);
  r.analytic_shapes = false;  // every sprite through Slug, as the reference draws them
  set_sprite_cache(r, false);
  Canvas c = builtin_contact_sheet(pack, 1280, 720);
  auto img = read_back_frame(r, c, 1280, 720);
  auto ref = ref_render(pack, c, 1280, 720);
  Diff d = compare(img, ref, 1280, 3);
  dump_png("builtin_sheet", 1280, 720, img);
  std::printf("contact sheet: %zu channels beyond 3/255, max %d\n", d.over, d.max);
  // A handful of pixels may differ where a walk stops on a curve that lies
  // exactly on the pixel filter's edge; the picture as a whole agrees.
  EXPECT_LE(d.over, img.size() / 10000) << "max " << d.max << " at " << d.at_x << "," << d.at_y;
}

// Cached sprites, once their entries are complete, look like the Slug ones:
// the page holds the sprite at twice the screen resolution or more and the
// cached draw box-filters it.
TEST(BuiltinPack, CachedSpritesMatchSlugSprites) {
  QN_REQUIRE_GPU(g);
  auto parsed = parse_art_pack(builtin_art_blob());
  ASSERT_TRUE(parsed.ok());
  const ArtPack& pack = parsed.value();
  Renderer slug = Renderer::create(g.device, g.queue, gpu::TextureFormat::Rgba8Unorm, pack);
  set_sprite_cache(slug, false);
  Renderer cached = Renderer::create(g.device, g.queue, gpu::TextureFormat::Rgba8Unorm, pack);
  Canvas c = builtin_contact_sheet(pack, 1280, 720);
  auto want = read_back_frame(slug, c, 1280, 720);
  std::vector<uint8_t> got;
  int frames = 0;
  do {
    got = read_back_frame(cached, c, 1280, 720);
  } while ((cached.stats.deferred > 0 || cached.stats.rasterized > 0) && ++frames < 64);
  ASSERT_GT(cached.stats.hits, 0u);
  EXPECT_EQ(cached.stats.deferred, 0u);
  dump_png("builtin_sheet_cached", 1280, 720, got);
  double sum = 0;
  for (size_t i = 0; i < got.size(); ++i) sum += std::abs(int(got[i]) - int(want[i]));
  Diff d = compare(got, want, 1280, 48);
  std::printf("cached sheet after %d frames: %u hits, mean difference %.3f, max %d at %u,%u\n", frames,
              cached.stats.hits, sum / got.size(), d.max, d.at_x, d.at_y);
  if (std::getenv("QN_TEST_DUMP")) {
    // The neighbourhood of the largest difference, 6x, cached left, Slug right.
    const int R = 40, K = 6;
    std::vector<uint8_t> crop(size_t(2 * R * K * 2) * (2 * R * K) * 4, 0);
    const uint32_t CW = 2 * R * K * 2;
    for (int y = 0; y < 2 * R * K; ++y)
      for (int x = 0; x < int(CW); ++x) {
        const bool right = x >= 2 * R * K;
        const int sx = std::clamp(int(d.at_x) - R + (right ? x - 2 * R * K : x) / K, 0, 1279);
        const int sy = std::clamp(int(d.at_y) - R + y / K, 0, 719);
        std::memcpy(&crop[(size_t(y) * CW + x) * 4], pixel(right ? want : got, 1280, sx, sy), 4);
      }
    dump_png("cached_crop", CW, 2 * R * K, crop);
  }
  EXPECT_LE(sum / got.size(), 0.5);
  EXPECT_LE(d.over, got.size() / 2000);
}

// The software rasteriser's rule caches far more than the GPU rule; the
// pictures still agree within the cache tolerance above: the contact sheet
// and a battle-like canvas of rotated, scaled sprites at 640x480, where
// sprites are smallest.
TEST(BuiltinPack, CpuRuleCachedPicturesMatchSlugPictures) {
  QN_REQUIRE_GPU(g);
  auto parsed = parse_art_pack(builtin_art_blob());
  ASSERT_TRUE(parsed.ok());
  const ArtPack& pack = parsed.value();
  Canvas scattered = canvas_of(640, 480, 0xFF000000);
  uint32_t seed = 7;
  auto rnd = [&] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFF;
  };
  for (int i = 0; i < 200; ++i) {
    const uint32_t id = rnd() % pack.sprite_count;
    if (pack.sprites[id].flags & SPRITE_FLAG_BITMAP) continue;
    scattered.push_sprite(id, place(static_cast<float>(rnd() % 640), static_cast<float>(rnd() % 480),
                                    0.75f + static_cast<float>(rnd() % 100) / 200.0f, static_cast<float>(rnd() % 360)),
                          0xFFFFFFFF, i % 4 == 0 ? BlendMode::Additive : BlendMode::Normal);
  }
  struct Case {
    const char* name;
    Canvas canvas;
    uint32_t w, h;
  } cases[] = {{"sheet", builtin_contact_sheet(pack, 1280, 720), 1280, 720}, {"scattered", scattered, 640, 480}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renderer slug = Renderer::create(g.device, g.queue, gpu::TextureFormat::Rgba8Unorm, pack);
    set_sprite_cache(slug, false);
    const auto want = read_back_frame(slug, c.canvas, c.w, c.h);
    uint32_t hits[2] = {0, 0};
    for (int model = 0; model < 2; ++model) {
      Renderer cached = Renderer::create(g.device, g.queue, gpu::TextureFormat::Rgba8Unorm, pack);
      // The pictures are what is compared, not how fast the cache fills.
      CostModel m = model == 0 ? parts_cost_model() : cpu_cost_model();
      m.raster_visits_per_px *= 16;
      set_cost_model(cached, m);
      std::vector<uint8_t> got;
      int frames = 0;
      do {
        got = read_back_frame(cached, c.canvas, c.w, c.h);
      } while (cached.stats.rasterized > 0 && ++frames < 400);
      // Drafts stand in while the entries fill; the picture compared is the
      // settled one (a frame with nothing to rasterize; what is still
      // deferred then is too large for a page and drawn by Slug).
      EXPECT_EQ(cached.stats.rasterized, 0u) << frames << " frames";
      hits[model] = cached.stats.hits;
      double sum = 0;
      size_t past12 = 0;
      for (size_t i = 0; i < got.size(); ++i) {
        const int e = std::abs(int(got[i]) - int(want[i]));
        sum += e;
        past12 += e > 12;
      }
      const Diff d = compare(got, want, c.w, 48);
      std::printf("%s, %s rule: %u hits after %d frames, mean difference %.3f, %.4f past 12, max %d at %u,%u\n",
                  c.name, model == 0 ? "gpu" : "cpu", hits[model], frames, sum / got.size(),
                  double(past12) / got.size(), d.max, d.at_x, d.at_y);
      if (model == 0) continue;
      dump_png(std::string("cpu_rule_") + c.name, c.w, c.h, got);
      dump_png(std::string("cpu_rule_slug_") + c.name, c.w, c.h, want);
      EXPECT_LE(sum / got.size(), 0.5);
      EXPECT_LE(d.over, got.size() / 2000);
      EXPECT_LE(past12, got.size() * 3 / 1000);
    }
    EXPECT_GT(hits[1], 2 * hits[0]);
  }
}

// The triangle shapes (the shockwave's ray, the panels' bars) drawn by the
// fill shader give their Slug sprites' picture: turned, thin, much larger
// than the screen, tinted and added.
TEST(BuiltinPack, TriangleShapeSpritesFillLikeSlug) {
  QN_REQUIRE_GPU(g);
  auto parsed = parse_art_pack(builtin_art_blob());
  ASSERT_TRUE(parsed.ok());
  const ArtPack& pack = parsed.value();
  Renderer r = Renderer::create(g.device, g.queue, gpu::TextureFormat::Rgba8Unorm, pack);
  register_fill_shapes(pack, analytic_shape_sink(r));
  CostModel m = cpu_cost_model();
  ASSERT_TRUE(m.fill_shapes);
  set_cost_model(r, m);
  set_sprite_cache(r, false);
  auto id = [&](const char* name) {
    auto f = find_sprite(pack, name);
    EXPECT_TRUE(f.found) << name;
    return f.index;
  };
  for (const char* name : {"shape/shockwave", "shape/weapon_bar", "shape/backdrop", "shape/char_cursor", "shape/screen"})
    EXPECT_TRUE(has_analytic_fill(r, id(name))) << name;
  EXPECT_FALSE(has_analytic_fill(r, id("shape/hexagon")));
  Canvas c = canvas_of(640, 360, 0xFF182028);
  const uint32_t ray = id("shape/shockwave");
  for (int i = 0; i < 7; ++i)
    c.push_sprite(ray, place(320, 180, 0.2f + 0.15f * i, 11.0f + 52.0f * i), 0x80FFFFFF,
                  i % 2 ? BlendMode::Additive : BlendMode::Normal);
  c.push_sprite(ray, place(40, 330, 0.05f, 90), 0xFFFFC080, BlendMode::Normal);  // a sliver
  c.push_sprite(id("shape/weapon_bar"), place(30, 20, 2.5f, 4), 0xC040FF80, BlendMode::Normal);
  c.push_sprite(id("shape/backdrop"), place(480, 300, 0.2f, -8), 0x9020A0FF, BlendMode::Normal);
  c.push_sprite(id("shape/char_cursor"), place(600, 30, 1.3f, 30), 0xFFFFFFFF, BlendMode::Additive);
  const auto fills = read_back_frame(r, c, 1280, 720);
  size_t fill_batches = 0;
  for (const Batch& b : r.batches) fill_batches += b.kind == BatchKind::Fills;
  EXPECT_GT(fill_batches, 0u);
  r.cost_model.fill_shapes = false;
  const auto slug = read_back_frame(r, c, 1280, 720);
  for (const Batch& b : r.batches) EXPECT_NE(b.kind, BatchKind::Fills);
  dump_png("triangle_shapes_fill", 1280, 720, fills);
  dump_png("triangle_shapes_slug", 1280, 720, slug);
  const Diff d = compare(fills, slug, 1280, 3);
  std::printf("triangle shapes: %zu channels beyond 3/255, max %d at %u,%u\n", d.over, d.max, d.at_x, d.at_y);
  EXPECT_LE(d.over, fills.size() / 10000) << "max " << d.max << " at " << d.at_x << "," << d.at_y;
}

TEST(BuiltinPack, LinesFillsGradientsAndNoiseAt1280x720) {
  QN_REQUIRE_GPU(g);
  Renderer r = make_test_renderer();
  const TestPack& p = test_pack();
  Canvas c = canvas_of(640, 360, 0xFF101820);
  c.push_sprite(p.id("linear"), place(20, 20, 3), 0xFFFFFFFF, BlendMode::Normal);
  c.push_sprite(p.id("radial"), place(130, 20, 3, 10), 0xFFFFFFFF, BlendMode::Normal);
  c.push_sprite(p.id("combine"), place(240, 20, 3), 0xFFFFFFFF, BlendMode::Normal);
  c.push_sprite(p.id("noise"), place(350, 20, 3), 0xFFFFFFFF, BlendMode::Normal);
  c.push_sprite(p.id("disc"), place(540, 70, 5), 0xC0FF8040, BlendMode::Additive);
  for (int i = 0; i < 12; ++i) {
    const Vec2 pts[2] = {{20.0f + i * 50, 200}, {60.0f + i * 50, 340}};
    c.push_shape(Topology::LineList, Transform::identity(), pts, 0xFF80FFC0, BlendMode::Normal);
  }
  // A fan at every 15 degrees: turned lines reach furthest past their quad's
  // middle (45 degrees), and the quad must hold all of it.
  for (int i = 0; i < 24; ++i) {
    const float a = static_cast<float>(i) * 0.2617994f;
    const Vec2 ray[2] = {{420 + 8 * std::cos(a), 150 + 8 * std::sin(a)}, {420 + 40 * std::cos(a), 150 + 40 * std::sin(a)}};
    c.push_shape(Topology::LineList, Transform::identity(), ray, 0xFFFFFFFF, BlendMode::Normal);
  }
  const Vec2 hex[7] = {{0, -2}, {1.732051f, -1}, {1.732051f, 1}, {0, 2}, {-1.732051f, 1}, {-1.732051f, -1}, {0, -2}};
  c.push_shape(Topology::LineStrip, place(320, 260, 30, 7), hex, 0xFFFFFFFF, BlendMode::Additive);
  const Vec2 fan[6] = {{0, 0}, {40, -5}, {35, 30}, {0, 45}, {-30, 25}, {-25, -20}};
  c.push_shape(Topology::TriangleFan, place(500, 260, 1.5f, -20), fan, 0xA040C0FF, BlendMode::Normal);
  const Vec2 strip[4] = {{0, 0}, {120, 0}, {0, 16}, {120, 16}};
  c.push_shape(Topology::TriangleStrip, place(60, 170, 1, 3), strip, 0xFFFFC000, BlendMode::Normal);
  auto img = read_back_frame(r, c, 1280, 720);
  auto ref = ref_render(p.pack, c, 1280, 720);
  Diff d = compare(img, ref, 1280, 3);
  dump_png("paints_1280", 1280, 720, img);
  std::printf("paints canvas: %zu channels beyond 3/255, max %d\n", d.over, d.max);
  EXPECT_LE(d.over, 3u * 6) << "max " << d.max << " at " << d.at_x << "," << d.at_y;  // joint pixels of the hexagon
}

}  // namespace
}  // namespace qn

namespace qn {
namespace {

using namespace test;

TEST(BuiltinPack, LineShapesBecomeAnalytic) {
  QN_REQUIRE_GPU(g);
  auto parsed = parse_art_pack(builtin_art_blob());
  ASSERT_TRUE(parsed.ok());
  const ArtPack& pack = parsed.value();
  Renderer r = Renderer::create(g.device, g.queue, gpu::TextureFormat::Rgba8Unorm, pack);
  // The same glue the program and qn-render use; counting what reaches it.
  std::vector<uint32_t> registered;
  const AnalyticShapeCallback sink = analytic_shape_sink(r);
  register_analytic_shapes(pack, [&](uint32_t id, Topology t, std::span<const OutlinePoint> pts) {
    registered.push_back(id);
    sink(id, t, pts);
  });
  // Exactly the five line shapes, in table order, and all of them kept.
  const char* line_shapes[] = {"shape/hexagon", "shape/menu_cursor", "shape/title_line", "shape/name_cursor",
                               "shape/grid_line"};
  ASSERT_EQ(registered.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    auto f = find_sprite(pack, line_shapes[i]);
    ASSERT_TRUE(f.found) << line_shapes[i];
    EXPECT_EQ(registered[i], f.index) << line_shapes[i];
    EXPECT_TRUE(has_analytic(r, f.index)) << line_shapes[i];
  }
  EXPECT_EQ(r.analytic.size(), 5u);
  for (const char* name : {"shape/screen", "shape/backdrop"}) {
    auto f = find_sprite(pack, name);
    if (f.found) {
      EXPECT_FALSE(has_analytic(r, f.index)) << name;
    }
  }
  auto hex = find_sprite(pack, "shape/hexagon");
  if (hex.found) {
    ASSERT_TRUE(has_analytic(r, hex.index));
    const auto& segs = r.analytic[hex.index];
    ASSERT_EQ(segs.size(), 6u);
    EXPECT_TRUE(segs[0].has_nbr_a);
    EXPECT_TRUE(segs[5].has_nbr_b && segs[5].nbr_b_first);
  }
  // The triangle shapes become triangles for the fill shader, never lines;
  // a line shape handed over as a fill is not taken.
  register_fill_shapes(pack, sink);
  EXPECT_EQ(r.analytic.size(), 5u);
  for (const char* name : {"shape/shockwave", "shape/screen", "shape/backdrop", "shape/weapon_bar", "shape/char_cursor"}) {
    auto f = find_sprite(pack, name);
    ASSERT_TRUE(f.found) << name;
    EXPECT_FALSE(has_analytic(r, f.index)) << name;
    ASSERT_TRUE(has_analytic_fill(r, f.index)) << name;
    const AnalyticFill& fill = r.analytic_fills[f.index];
    EXPECT_EQ(fill.masks.size(), fill.triangles.size()) << name;
  }
  EXPECT_EQ(r.analytic_fills[find_sprite(pack, "shape/shockwave").index].triangles.size(), 1u);
  // A rectangle's two triangles skip their shared diagonal, one edge each.
  for (uint32_t mask : r.analytic_fills[find_sprite(pack, "shape/backdrop").index].masks)
    EXPECT_EQ(std::popcount(mask), 1) << mask;
  EXPECT_EQ(r.analytic_fills.size(), 5u);
  const Vec2 tri[3] = {{0, 0}, {8, 0}, {0, 8}};
  register_analytic_shape(r, hex.index, Topology::TriangleList, tri);
  EXPECT_FALSE(has_analytic_fill(r, hex.index));
}

}  // namespace
}  // namespace qn
