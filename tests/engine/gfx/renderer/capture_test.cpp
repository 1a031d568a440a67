// Screenshot captures through the render-scale path: the size of what comes
// back, the letterbox bars, the fade and the alpha of every pixel.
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

}  // namespace
}  // namespace qn
