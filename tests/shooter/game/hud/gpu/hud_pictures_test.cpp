// The HUD's messages drawn through the real renderer at 1280x720: where
// each should put ink, it does. With QN_TEST_DUMP set the pictures are
// written there to look at.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/gfx/renderer/renderer.h"
#include "engine/gfx/scale/blit.h"
#include "engine/image/png.h"
#include "shooter/game/score_table/score_table.h"
#include "tests/engine/gfx/gpu/gpu_fixture.h"
#include "tests/shooter/game/hud/hud_world.h"

namespace qn {
namespace {

constexpr std::uint32_t W = 1280, H = 720;

struct Picture {
  std::vector<std::uint8_t> rgba;
  // A logical point of the 640x480 view, letterboxed into 1280x720
  // (scale 1.5, 160 pixels of bar on each side).
  const std::uint8_t* at(float x, float y) const {
    const auto px = static_cast<std::size_t>(160 + x * 1.5f), py = static_cast<std::size_t>(y * 1.5f);
    return rgba.data() + (py * W + px) * 4;
  }
};

Picture render(test::HudWorld& w, const char* name) {
  auto& g = test::headless_gpu();
  Renderer r = Renderer::create(g.device, g.queue, gpu::TextureFormat::Rgba8Unorm, w.s.art.pack);
  // A grey picture under the HUD, as the battle's own items lie under it.
  w.s.canvas.clear();
  w.s.hud_items.clear();
  const Vec2 quad[4] = {{-400, -100}, {1040, -100}, {-400, 600}, {1040, 600}};
  w.s.canvas.push_shape(Topology::TriangleStrip, Transform::identity(), quad, 0xFF606060u, BlendMode::Normal);
  // And a sheet sprite, as the boss's parts are.
  const SpriteLookup part = find_sprite(w.s.art.pack, "enm0_004");
  EXPECT_TRUE(part.found);
  w.s.canvas.group = 5;
  w.s.canvas.push_sprite(part.index, Transform::scaling(3, 3), 0xFFFFFFFFu, BlendMode::Normal);
  Transform at = Transform::scaling(3, 3);
  at.m[6] = 40;
  at.m[7] = 230;
  w.s.canvas.push_sprite(part.index, at, 0xFFFFFFFFu, BlendMode::Normal);
  w.s.canvas.group = 0;
  w.hud.draw(w.s);
  // The screenshot's own path: the scaled target and its blit.
  Blit blit = Blit::create(r);
  const CaptureRequest request{&blit, &w.s.canvas, W, H, 1.0f};
  Picture p{capture_frame(r, W, H, request)};
  if (const char* dir = std::getenv("QN_TEST_DUMP")) (void)write_png(std::string(dir) + "/" + name + ".png", W, H, p.rgba);
  return p;
}

int brightness(const std::uint8_t* px) { return px[0] + px[1] + px[2]; }

TEST(HudPictures, NameEntry) {
  QN_REQUIRE_GPU(g);
  test::HudWorld w;
  default_scores(w.s.score_tables[0]);
  w.s.score = 45000;
  w.s.hud_state_b = kHudNameEntry;
  for (int i = 0; i < 60; ++i) w.step();
  w.tap(key::kRight);
  ASSERT_EQ(w.hud.msg_state, 11);
  const Picture p = render(w, "hud_name_entry");
  const int grey = brightness(p.at(320, 100));
  // The backdrop darkens the middle band across the whole width.
  for (float x : {10.0f, 160.0f, 320.0f, 480.0f, 630.0f}) EXPECT_LT(brightness(p.at(x, 200)), grey - 60) << x;
  EXPECT_GT(brightness(p.at(320, 320)), grey - 10);  // outside it
  // The character cursor stands on B (cell 1), green.
  const std::uint8_t* cur = p.at(116 + 8 + 4, 268 + 1);
  EXPECT_GT(cur[1], cur[0] + 20);
}

TEST(HudPictures, StageResult) {
  QN_REQUIRE_GPU(g);
  test::HudWorld w;
  w.s.hud_state_b = kHudStageResult;
  while (w.hud.msg_state != 10) w.step();
  const Picture p = render(w, "hud_stage_result");
  const int grey = brightness(p.at(320, 100));
  // The band at y 460 across the view, and text at the lower left.
  int band = 0;
  for (float x = 0; x < 640; x += 1) band += p.at(x, 460)[1] > p.at(x, 460)[0] + 60 ? 1 : 0;  // green
  EXPECT_GT(band, 150);
  int ink = 0;
  for (float y = 340; y < 448; y += 1)
    for (float x = 16; x < 300; x += 1) ink += brightness(p.at(x, y)) > grey + 60 ? 1 : 0;
  EXPECT_GT(ink, 500);
}

TEST(HudPictures, Banner) {
  QN_REQUIRE_GPU(g);
  test::HudWorld w;
  w.s.hud_state_b = kHudBanner;
  while (w.hud.msg_state != 10) w.step();
  const Picture p = render(w, "hud_banner");
  // The name block in place: "NAME:" ink right of x 360 above the line.
  int ink = 0;
  for (float y = static_cast<float>(w.hud.name_y - 20); y < static_cast<float>(w.hud.name_y - 4); y += 1)
    for (float x = 360; x < 440; x += 1) ink += brightness(p.at(x, y)) > 400 ? 1 : 0;
  EXPECT_GT(ink, 50);
}

}  // namespace
}  // namespace qn
