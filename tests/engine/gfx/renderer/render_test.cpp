// Offscreen renders through EGL compared pixel by pixel with the CPU
// reference and with an independent supersampled rasterizer, plus canaries
// for orientation, blending, fill ownership and the readback pitch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "engine/image/png.h"
#include "tests/engine/gfx/renderer/render_fixture.h"

namespace qn {
namespace {

using namespace test;

// Tolerance against the CPU reference: 3/255 a channel. The formulas are the
// same; what differs is float rounding on the GPU and 8-bit blending.
constexpr int REF_TOLERANCE = 3;

struct RefCase {
  const char* name;
  uint32_t width, height;
  std::function<void(Canvas&, const TestPack&)> draw;
  // Pixels allowed to differ: at a line joint the segment that owns a pixel
  // is decided from the interpolated local point, which differs in the last
  // bits between the two segments' quads, so a corner pixel can flip.
  size_t joint_pixels = 0;
};

const Vec2 HEXAGON[7] = {{0, -2}, {1.732051f, -1}, {1.732051f, 1}, {0, 2}, {-1.732051f, 1}, {-1.732051f, -1}, {0, -2}};

std::vector<RefCase> reference_cases() {
  return {
      {"square at integer position", 32, 32,
       [](Canvas& c, const TestPack& p) { c.push_sprite(p.id("square"), place(4, 6), 0xFFFFFFFF, BlendMode::Normal); }},
      {"square off the pixel grid, scaled and turned", 48, 48,
       [](Canvas& c, const TestPack& p) {
         c.push_sprite(p.id("square"), place(20.3f, 6.7f, 2.5f, 30), 0xFFFFFFFF, BlendMode::Normal);
       }},
      {"disc", 40, 40,
       [](Canvas& c, const TestPack& p) { c.push_sprite(p.id("disc"), place(20, 20, 2), 0xFFFFFFFF, BlendMode::Normal); }},
      {"linear gradient", 40, 40,
       [](Canvas& c, const TestPack& p) { c.push_sprite(p.id("linear"), place(4, 4), 0xFFFFFFFF, BlendMode::Normal); }},
      {"radial gradient with alpha", 40, 40,
       [](Canvas& c, const TestPack& p) { c.push_sprite(p.id("radial"), place(4, 4), 0xFFFFFFFF, BlendMode::Normal); }},
      {"gradient combined with stripes", 40, 40,
       [](Canvas& c, const TestPack& p) { c.push_sprite(p.id("combine"), place(4, 4), 0xFFFFFFFF, BlendMode::Normal); }},
      {"fractal noise", 72, 72,
       [](Canvas& c, const TestPack& p) { c.push_sprite(p.id("noise"), place(4, 4, 2), 0xFFFFFFFF, BlendMode::Normal); }},
      {"two layers over", 40, 40,
       [](Canvas& c, const TestPack& p) {
         c.push_sprite(p.id("two_layers"), place(4, 4, 2), 0xFFFFFFFF, BlendMode::Normal);
       }},
      {"two layers max", 40, 40,
       [](Canvas& c, const TestPack& p) { c.push_sprite(p.id("two_max"), place(4, 4, 2), 0xFFFFFFFF, BlendMode::Normal); }},
      {"tint with half alpha over a grey clear", 32, 32,
       [](Canvas& c, const TestPack& p) {
         c.clear_color = 0xFF404040;
         c.push_sprite(p.id("disc"), place(16, 16, 1.5f), 0x80FFC000, BlendMode::Normal);
       }},
      {"additive overlap", 40, 40,
       [](Canvas& c, const TestPack& p) {
         c.push_sprite(p.id("square"), place(5, 5, 2), 0xFF808080, BlendMode::Additive);
         c.push_sprite(p.id("disc"), place(22, 22, 1.5f), 0xFF6080A0, BlendMode::Additive);
       }},
      {"stroke sprite", 40, 24,
       [](Canvas& c, const TestPack& p) { c.push_sprite(p.id("stroke"), place(6, 10.3f, 1.4f), 0xFFFFFFFF, BlendMode::Normal); }},
      {"closed hexagon line strip", 48, 48,
       [](Canvas& c, const TestPack&) {
         c.push_shape(Topology::LineStrip, place(24, 24, 9), HEXAGON, 0xFFFFFFFF, BlendMode::Normal);
       },
       3},
      {"line list crossing", 40, 40,
       [](Canvas& c, const TestPack&) {
         const Vec2 pts[4] = {{3, 3}, {36, 30}, {5, 33}, {33.5f, 4.2f}};
         c.push_shape(Topology::LineList, Transform::identity(), pts, 0xFFFF8040, BlendMode::Additive);
       }},
      {"fill strip of two triangles, turned", 40, 40,
       [](Canvas& c, const TestPack&) {
         const Vec2 pts[4] = {{0, 0}, {20, 0}, {0, 12}, {20, 12}};
         c.push_shape(Topology::TriangleStrip, place(8, 6, 1, 17), pts, 0xFF40C0FF, BlendMode::Normal);
       }},
      {"fill fan with translucent colour", 40, 40,
       [](Canvas& c, const TestPack&) {
         const Vec2 pts[6] = {{20, 20}, {36, 18}, {30, 34}, {12, 35}, {4, 20}, {14, 5}};
         c.clear_color = 0xFF202060;
         c.push_shape(Topology::TriangleFan, Transform::identity(), pts, 0xA0FFFF00, BlendMode::Normal);
       }},
      {"letterbox: 640x480 view in a wide target, clipped items", 96, 48,
       [](Canvas& c, const TestPack& p) {
         c.size = {640, 480};
         c.push_sprite(p.id("disc"), place(10, 240, 20), 0xFFFFFFFF, BlendMode::Normal);  // crosses the left bar
         c.clip = 0;
         c.push_sprite(p.id("disc"), place(630, 240, 20), 0xFF00FF00, BlendMode::Normal);  // may cover the bar
         c.clip = 1;
       }},
      {"fade over the frame", 32, 32,
       [](Canvas& c, const TestPack& p) {
         c.push_sprite(p.id("square"), place(4, 4, 2), 0xFFFFFFFF, BlendMode::Normal);
         c.fade_color = 0x80FF0000;
       }},
  };
}

TEST(RenderReference, GpuMatchesCpuReference) {
  QN_REQUIRE_GPU(g);
  Renderer r = make_test_renderer();
  const TestPack& p = test_pack();
  const auto cases = reference_cases();
  for (const RefCase& rc : cases) {
    SCOPED_TRACE(rc.name);
    Canvas c = canvas_of(static_cast<float>(rc.width), static_cast<float>(rc.height));
    rc.draw(c, p);
    auto gpu_img = read_back_frame(r, c, rc.width, rc.height);
    auto ref_img = ref_render(p.pack, c, rc.width, rc.height);
    Diff d = compare(gpu_img, ref_img, rc.width, REF_TOLERANCE);
    if (const char* dump = std::getenv("QN_TEST_DUMP")) {  // for looking at a failure
      std::string base = std::string(dump) + "/" + std::to_string(&rc - &cases[0]);
      const uint32_t k = 8, W2 = rc.width * 2 * k + k, H2 = rc.height * k;
      std::vector<uint8_t> both(size_t(W2) * H2 * 4, 128);
      for (uint32_t y = 0; y < H2; ++y)
        for (uint32_t x = 0; x < rc.width * 2 * k + k; ++x) {
          const bool right = x >= rc.width * k + k;
          if (x >= rc.width * k && !right) continue;
          const uint32_t sx = (right ? x - rc.width * k - k : x) / k, sy = y / k;
          std::memcpy(&both[(size_t(y) * W2 + x) * 4], pixel(right ? ref_img : gpu_img, rc.width, sx, sy), 4);
        }
      (void)write_png(base + ".png", W2, H2, both);
    }
    EXPECT_LE(d.over, 3 * rc.joint_pixels) << "max difference " << d.max << " at (" << d.at_x << ", " << d.at_y << "): gpu "
                          << int(pixel(gpu_img, rc.width, d.at_x, d.at_y)[0]) << " reference "
                          << int(pixel(ref_img, rc.width, d.at_x, d.at_y)[0]);
    // Something was drawn: the picture is not only the clear colour.
    auto blank = ref_render(p.pack, canvas_of(static_cast<float>(rc.width), static_cast<float>(rc.height), c.clear_color),
                            rc.width, rc.height);
    EXPECT_GT(compare(gpu_img, blank, rc.width, 8).over, 0u);
  }
}

// The Slug coverage against a 16x16 supersampled non-zero winding count of
// the same curves: interior and exterior exact, edges within 0.25 and on
// average within 0.03.
TEST(RenderReference, CoverageAgreesWithSupersampledWinding) {
  QN_REQUIRE_GPU(g);
  Renderer r = make_test_renderer();
  const TestPack& p = test_pack();
  struct Shape {
    const char* name;
    float scale, x, y;
  };
  for (const char* name : {"square", "disc"}) {
    for (float scale : {1.0f, 2.7f}) {
      SCOPED_TRACE(std::string(name) + " at scale " + std::to_string(scale));
      const uint32_t W = 48, H = 48;
      Canvas c = canvas_of(W, H);
      const float x = 23.37f, y = 21.81f;
      c.push_sprite(p.id(name), place(x, y, scale), 0xFFFFFFFF, BlendMode::Normal);
      auto img = read_back_frame(r, c, W, H);
      const uint32_t layer = p.pack.sprites[p.id(name)].first_layer;
      double sum = 0;
      float worst = 0;
      for (uint32_t py = 0; py < H; ++py) {
        for (uint32_t px = 0; px < W; ++px) {
          const float want = winding_coverage(p.layer_curves[layer], (px - x) / scale, (py - y) / scale, 1.0 / scale, 16);
          const float got = pixel(img, W, px, py)[0] / 255.0f;
          if (want == 1.0f) {
            EXPECT_GE(got, 254 / 255.0f) << px << "," << py;
          } else if (want == 0.0f) {
            EXPECT_LE(got, 1 / 255.0f) << px << "," << py;
          }
          sum += std::fabs(got - want);
          worst = std::max(worst, std::fabs(got - want));
        }
      }
      EXPECT_LE(worst, 0.25f);
      EXPECT_LE(sum / (W * H), 0.03);
    }
  }
}

TEST(RenderCanary, SpriteAtTheTopLeftLandsInRowZero) {
  QN_REQUIRE_GPU(g);
  Renderer r = make_test_renderer();
  Canvas c = canvas_of(64, 64);
  c.push_sprite(test_pack().id("square"), place(0, 0), 0xFFFFFFFF, BlendMode::Normal);
  auto img = read_back_frame(r, c, 64, 64);
  EXPECT_EQ(pixel(img, 64, 0, 0)[0], 255);   // row 0, column 0: red
  EXPECT_EQ(pixel(img, 64, 9, 9)[0], 255);
  EXPECT_EQ(pixel(img, 64, 0, 63)[0], 0);    // bottom-left stays clear
  EXPECT_EQ(pixel(img, 64, 63, 0)[0], 0);
  EXPECT_EQ(pixel(img, 64, 10, 0)[0], 0);
}

TEST(RenderCanary, PremultipliedOverAndAdditive) {
  QN_REQUIRE_GPU(g);
  Renderer r = make_test_renderer();
  const uint32_t sq = test_pack().id("square");
  struct Case {
    BlendMode blend;
    uint32_t clear, color;
    uint8_t want[3];
  } cases[] = {
      {BlendMode::Normal, 0xFF0000FF, 0x80FF0000, {128, 0, 127}},   // half red over blue
      {BlendMode::Normal, 0xFF0000FF, 0xFFFFFFFF, {255, 0, 0}},     // opaque replaces
      {BlendMode::Additive, 0xFF404040, 0xFF808080, {0xC0, 0, 0}},  // the square is red: adds to red only
      {BlendMode::Additive, 0xFFC00000, 0xFFFFFFFF, {255, 0, 0}},   // saturates
  };
  for (const Case& k : cases) {
    Canvas c = canvas_of(16, 16, k.clear);
    c.push_sprite(sq, place(0, 0), k.color, k.blend);
    auto img = read_back_frame(r, c, 16, 16);
    const uint8_t* px = pixel(img, 16, 5, 5);
    const uint8_t clear_g = (k.clear >> 8) & 255, clear_b = k.clear & 255;
    uint8_t want[3] = {k.want[0], k.want[1], k.want[2]};
    if (k.blend == BlendMode::Additive) want[1] = clear_g, want[2] = clear_b;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(px[i], want[i], 1) << "channel " << i;
    EXPECT_EQ(px[3], 255);
  }
}

// Two triangles of one shape share an edge: drawn additively, a pixel drawn
// twice would show twice the colour; a seam would show less inside.
TEST(RenderCanary, FillEdgesOwnedOnce) {
  QN_REQUIRE_GPU(g);
  Renderer r = make_test_renderer();
  for (float degrees : {0.0f, 17.0f, 45.0f}) {
    SCOPED_TRACE(degrees);
    Canvas c = canvas_of(48, 48);
    const Vec2 pts[4] = {{-14, -10}, {14, -10}, {-14, 10}, {14, 10}};
    c.push_shape(Topology::TriangleStrip, place(24.2f, 23.7f, 1, degrees), pts, 0xFF404040, BlendMode::Additive);
    auto img = read_back_frame(r, c, 48, 48);
    int max = 0;
    for (size_t i = 0; i < img.size(); i += 4) max = std::max<int>(max, img[i]);
    EXPECT_LE(max, 0x41);
    EXPECT_EQ(pixel(img, 48, 24, 24)[0], 0x40);  // on the shared diagonal
    EXPECT_EQ(pixel(img, 48, 20, 20)[0], 0x40);
  }
}

TEST(RenderCanary, ReadbackPitchAtWidths1_100_640) {
  QN_REQUIRE_GPU(g);
  Renderer r = make_test_renderer();
  for (uint32_t w : {1u, 100u, 640u}) {
    SCOPED_TRACE(w);
    const uint32_t h = 5;
    Canvas c = canvas_of(static_cast<float>(w), static_cast<float>(h), 0xFF102030);
    c.full_window = 1;
    c.push_sprite(test_pack().id("square"), place(static_cast<float>(w) - 1, 2), 0xFFFFFFFF, BlendMode::Normal);
    auto img = read_back_frame(r, c, w, h);
    ASSERT_EQ(img.size(), size_t(w) * h * 4);
    // Every row: the clear colour, except the last column from row 2 down.
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) {
        const uint8_t* px = pixel(img, w, x, y);
        const bool red = x == w - 1 && y >= 2;
        ASSERT_EQ(px[0], red ? 255 : 0x10) << x << "," << y;
        ASSERT_EQ(px[2], red ? 0 : 0x30) << x << "," << y;
        ASSERT_EQ(px[3], 255);
      }
    }
  }
}

TEST(RenderCanary, BitmapTexelsStaySharpWhenScaled) {
  QN_REQUIRE_GPU(g);
  Renderer r = make_test_renderer();
  Canvas c = canvas_of(32, 32);
  c.push_sprite(test_pack().id("bitmap"), place(0, 0, 4), 0xFFFFFFFF, BlendMode::Normal);
  auto img = read_back_frame(r, c, 32, 32);
  // 4x4 atlas texels at 4 pixels each: top-left quarter red, top-right
  // quarter half-transparent blue over black.
  EXPECT_EQ(pixel(img, 32, 1, 1)[0], 255);
  EXPECT_EQ(pixel(img, 32, 6, 6)[0], 255);
  EXPECT_EQ(pixel(img, 32, 10, 2)[0], 0);
  EXPECT_NEAR(pixel(img, 32, 10, 2)[2], 128, 1);
  EXPECT_EQ(pixel(img, 32, 20, 20)[0], 0);  // outside the sprite
  EXPECT_EQ(pixel(img, 32, 20, 20)[2], 0);
}

TEST(RenderCanary, BgraTargetReadsBackAsRgb) {
  QN_REQUIRE_GPU(g);
  Renderer r = make_test_renderer(gpu::TextureFormat::Bgra8Unorm);
  Canvas c = canvas_of(8, 8, 0xFFFF0000);
  auto img = read_back_frame(r, c, 8, 8);
  EXPECT_EQ(img[0], 255);
  EXPECT_EQ(img[1], 0);
  EXPECT_EQ(img[2], 0);
  EXPECT_EQ(img[3], 255);
}

}  // namespace
}  // namespace qn

namespace qn {
namespace {

using namespace test;

TEST(RenderCanary, EmptyCanvasClearsFadesAndIsTimed) {
  QN_REQUIRE_GPU(g);
  Renderer r = make_test_renderer();
  Canvas c = canvas_of(16, 16, 0x800000FF);  // the clear's alpha byte is not used
  c.fade_color = 0x80FF0000;
  auto img = read_back_frame(r, c, 16, 16);
  EXPECT_TRUE(r.batches.empty());
  EXPECT_EQ(r.stats.draw_calls, 0u);
  const uint8_t* px = pixel(img, 16, 3, 3);
  EXPECT_NEAR(px[0], 128, 1);
  EXPECT_EQ(px[1], 0);
  EXPECT_NEAR(px[2], 127, 1);
  EXPECT_EQ(px[3], 255);
  if (r.timer) {
    wait_idle(r);
    EXPECT_TRUE(r.timer->last_ms.has_value());
  }
  // A fade of alpha 0 leaves the clear colour.
  c.fade_color = 0x00FF0000;
  img = read_back_frame(r, c, 16, 16);
  EXPECT_EQ(pixel(img, 16, 3, 3)[0], 0);
}

TEST(RenderCanary, FullWindowIsNotLetterboxed) {
  QN_REQUIRE_GPU(g);
  Renderer r = make_test_renderer();
  // A 64x64 view in a 128x64 target: bars of 32 pixels left and right.
  Canvas c = canvas_of(64, 64);
  const Vec2 quad[4] = {{-100, -100}, {200, -100}, {-100, 200}, {200, 200}};
  c.push_shape(Topology::TriangleStrip, Transform::identity(), quad, 0xFFFFFFFF, BlendMode::Normal);
  auto boxed = read_back_frame(r, c, 128, 64);
  EXPECT_EQ(pixel(boxed, 128, 5, 30)[0], 0);      // the bar stays clear
  EXPECT_EQ(pixel(boxed, 128, 64, 30)[0], 255);
  c.full_window = 1;
  auto full = read_back_frame(r, c, 128, 64);
  EXPECT_EQ(pixel(full, 128, 5, 30)[0], 255);
}

}  // namespace
}  // namespace qn

#include "engine/gfx/scale/blit.h"
#include "engine/gfx/scale/viewport.h"

namespace qn {
namespace {

using namespace test;

TEST(RenderScaled, DirectPathNearOneAndTargetReuse) {
  QN_REQUIRE_GPU(g);
  Renderer r = make_test_renderer();
  Blit blit = Blit::create(r);
  EXPECT_EQ(texture_limit(), std::min(g.device.limits().max_texture_dimension_2d, 8192u));
  Canvas c = canvas_of(64, 48);
  c.push_sprite(test_pack().id("disc"), place(32, 24, 2), 0xFFFFFFFF, BlendMode::Normal);
  auto capture = [&](uint32_t w, uint32_t h, float s) { return capture_frame(r, w, h, {&blit, &c, w, h, s}); };
  auto direct = capture(64, 48, 1.0005f);
  EXPECT_FALSE(blit.target.has_value());
  EXPECT_FALSE(blit.pipeline.impl_);  // the direct path compiles no blit shader
  EXPECT_EQ(direct, read_back_frame(r, c, 64, 48));
  capture(64, 48, 1.01f);
  ASSERT_TRUE(blit.target.has_value());
  EXPECT_TRUE(blit.pipeline.valid());
  const auto first = blit.target->texture.impl_;
  capture(64, 48, 1.01f);
  EXPECT_EQ(blit.target->texture.impl_, first);  // same size: reused
  capture(80, 60, 1.01f);
  EXPECT_NE(blit.target->texture.impl_, first);
  EXPECT_EQ(blit.target->width, 81u);
  capture(64, 48, 1.0f);
  EXPECT_FALSE(blit.target.has_value());
  c.full_window = 1;
  capture(64, 48, 2.0f);
  EXPECT_FALSE(blit.target.has_value());
}

// Drawn at twice the size and box-filtered down, the picture agrees with the
// direct one except along edges, where it is the smoother of the two.
TEST(RenderScaled, SupersampledFrameAgreesWithTheDirectOne) {
  QN_REQUIRE_GPU(g);
  Renderer r = make_test_renderer();
  Blit blit = Blit::create(r);
  Canvas c = canvas_of(64, 64, 0xFF203040);
  c.push_sprite(test_pack().id("linear"), place(4, 4, 1.5f), 0xFFFFFFFF, BlendMode::Normal);
  c.push_sprite(test_pack().id("disc"), place(44, 44, 1.8f), 0xFFFF8000, BlendMode::Additive);
  auto direct = capture_frame(r, 64, 64, {&blit, &c, 64, 64, 1.0f});
  for (float s : {2.0f, 3.0f, 0.5f}) {
    SCOPED_TRACE(s);
    auto scaled = capture_frame(r, 64, 64, {&blit, &c, 64, 64, s});
    ASSERT_TRUE(blit.target.has_value());
    EXPECT_EQ(blit.target->width, static_cast<uint32_t>(std::lround(64 * s)));
    double sum = 0;
    for (size_t i = 0; i < scaled.size(); ++i) sum += std::abs(int(scaled[i]) - int(direct[i]));
    EXPECT_LE(sum / scaled.size(), s < 1 ? 6.0 : 2.0);
    // Inside the gradient square, away from its edges.
    EXPECT_NEAR(pixel(scaled, 64, 30, 30)[0], pixel(direct, 64, 30, 30)[0], s < 1 ? 12 : 4);
    EXPECT_EQ(pixel(scaled, 64, 60, 2)[2], 0x40);  // the clear colour survives the blit
  }
}

}  // namespace
}  // namespace qn
