// Screenshot captures through the render-scale path: the size of what comes
// back, the letterbox bars, the fade and the alpha of every pixel; and the
// one-shot capture that draws without waiting for the sprite cache.
#include <gtest/gtest.h>

#include "engine/gfx/scale/blit.h"
#include "tests/engine/gfx/renderer/render_fixture.h"

namespace qn {
namespace {

using namespace test;

// A 4:3 view in a wider capture: bars left and right stay black at every
// scale, whatever a clip-1 item tries to paint there, and every pixel has
// alpha 255 even under a half-transparent fade.
TEST(CaptureFrame, SizeBarsFadeAndAlphaAtEveryScale) {
  QN_REQUIRE_GPU(g);
  Renderer r = make_test_renderer();
  Blit blit = Blit::create(r);
  struct Size {
    uint32_t w, h;
  };
  for (Size size : {Size{100, 40}, Size{1, 1}, Size{192, 108}}) {
    for (float s : {1.0f, 0.5f, 2.0f}) {
      SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << " at " << s);
      Canvas c = canvas_of(64, 48);
      const Vec2 quad[4] = {{-100, -100}, {200, -100}, {-100, 200}, {200, 200}};
      c.push_shape(Topology::TriangleStrip, Transform::identity(), quad, 0xFF00FF00, BlendMode::Normal);
      c.fade_color = 0x80FF0000;
      auto img = capture_frame(r, size.w, size.h, {&blit, &c, size.w, size.h, s});
      ASSERT_EQ(img.size(), size_t(size.w) * size.h * 4);
      for (size_t i = 3; i < img.size(); i += 4) ASSERT_EQ(img[i], 255) << i / 4;
      if (size.w < 100) continue;
      const Viewport v = fit_view(c.size, size.w, size.h);
      ASSERT_GT(v.x0, 4u);
      // Inside the view: green under half red.
      const uint8_t* mid = pixel(img, size.w, size.w / 2, size.h / 2);
      EXPECT_NEAR(mid[0], 128, 3);
      EXPECT_NEAR(mid[1], 127, 3);
      EXPECT_EQ(mid[2], 0);
      // The bars: black under half red; the green never reaches them.
      for (uint32_t y : {1u, size.h / 2, size.h - 2}) {
        for (uint32_t x : {1u, v.x0 - 3, size.w - 2}) {
          const uint8_t* px = pixel(img, size.w, x, y);
          EXPECT_NEAR(px[0], 128, 3) << x << "," << y;
          EXPECT_EQ(px[1], 0) << x << "," << y;
          EXPECT_EQ(px[2], 0) << x << "," << y;
        }
      }
    }
  }
}

// A one-shot capture on a fresh cache fills nothing and gives the picture
// with the cache off; once a window's frames have settled the cache, it
// draws from the complete entries and gives their picture. Either way the
// renderer goes back to filling its cache afterwards.
TEST(CaptureSettled, DrawsWithoutFillingAndUsesCompleteEntries) {
  QN_REQUIRE_GPU(g);
  const TestPack& p = test_pack();
  Canvas c = canvas_of(160, 120);
  c.push_sprite(p.id("disc"), place(60, 50, 4, 20), 0xFFFFFFFF, BlendMode::Normal);
  c.push_sprite(p.id("square"), place(110, 70, 4), 0xFFFFFFFF, BlendMode::Normal);
  // A sprite the cpu rule draws from an entry made exactly as drawn.
  c.push_sprite(p.id("stroke"), place(40, 90), 0xFFFFFFFF, BlendMode::Normal);
  auto renderer = [] {
    Renderer r = make_test_renderer();
    set_cost_model(r, cpu_cost_model());
    return r;
  };
  Renderer off = renderer();
  set_sprite_cache(off, false);
  Blit off_blit = Blit::create(off);
  const auto want_off = capture_frame(off, 160, 120, {&off_blit, &c, 160, 120, 1.0f});

  Renderer fresh = renderer();
  Blit blit = Blit::create(fresh);
  const CaptureRequest req{&blit, &c, 160, 120, 1.0f};
  EXPECT_EQ(capture_settled(fresh, 160, 120, req), want_off);
  EXPECT_EQ(fresh.sprite_cache.entry_count(), 0u);
  EXPECT_EQ(fresh.stats.rasterized, 0u);
  EXPECT_EQ(fresh.stats.deferred, 0u);
  EXPECT_FALSE(fresh.one_picture);
  capture_frame(fresh, 160, 120, req);
  EXPECT_GT(fresh.sprite_cache.entry_count(), 0u);  // a window's frame fills again

  Renderer settled = renderer();
  Blit settled_blit = Blit::create(settled);
  const CaptureRequest sreq{&settled_blit, &c, 160, 120, 1.0f};
  std::vector<uint8_t> want_on;
  for (int i = 0; i < 200; ++i) {
    want_on = capture_frame(settled, 160, 120, sreq);
    if (settled.stats.rasterized == 0 && settled.stats.deferred == 0) break;
  }
  ASSERT_EQ(settled.stats.hits, 3u);
  const uint32_t entries = settled.sprite_cache.entry_count();
  EXPECT_EQ(capture_settled(settled, 160, 120, sreq), want_on);
  EXPECT_EQ(settled.stats.hits, 3u);
  EXPECT_EQ(settled.sprite_cache.entry_count(), entries);
  const Diff d = compare(want_on, want_off, 160, 48);
  EXPECT_EQ(d.over, 0u);
}

}  // namespace
}  // namespace qn
