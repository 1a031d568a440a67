#include <gtest/gtest.h>

#include <cmath>

#include "shooter/game/enm/title.h"
#include "shooter/game/task/sine.h"
#include "tests/shooter/game/hud/hud_world.h"

namespace qn {
namespace {

using test::HudWorld;
using States = std::vector<std::pair<std::int32_t, int>>;

// Stripes 20 steps and the one that ends them, ring the same, picture 10 + 1,
// chart and slide 20 + 1, hold 180 + 1, fade 20 + 1, out 20 + 1.
const States kFullBanner = {{0, 1}, {1, 21}, {2, 21}, {3, 11}, {4, 21}, {10, 181}, {20, 21}, {21, 21}};

TEST(Banner, StatesAndTheirSteps) {
  HudWorld w;
  EXPECT_EQ(w.run_message(kHudBanner), kFullBanner);
  EXPECT_EQ(w.s.hud_state_a, 0u);
  EXPECT_EQ(w.hud.banner_slide, 400.0f);
  EXPECT_EQ(w.hud.stripe_height, 0.0f);
  EXPECT_EQ(w.hud.ring_scale, 0.0f);
  EXPECT_EQ(w.hud.picture_alpha, 0.0f);
}

TEST(Banner, SkipCountsOnlyOnceTheChartGrows) {
  // A press before state 4 is forgotten when state 3 ends.
  HudWorld early;
  EXPECT_EQ(early.run_message(kHudBanner, 5000, key::kShot, 0, 3), kFullBanner);

  // A press in state 4 (held from then on: one press) ends state 10 at once.
  HudWorld counted;
  counted.s.hud_state_b = kHudBanner;
  while (counted.hud.msg_state != 4) counted.step();
  States from_4;
  while (counted.s.hud_state_a != 0) {
    const std::int32_t st = counted.hud.msg_state;
    counted.step(key::kShot);
    if (from_4.empty() || from_4.back().first != st) from_4.emplace_back(st, 0);
    from_4.back().second += 1;
  }
  EXPECT_EQ(from_4, (States{{4, 21}, {10, 1}, {20, 21}, {21, 21}}));

  // Slow and weapon skip as well; the other buttons do not.
  for (std::uint16_t k : {key::kSlow, key::kWeapon}) {
    HudWorld w;
    const States st = w.run_message(kHudBanner, 5000, k, 4);
    ASSERT_GE(st.size(), 6u);
    EXPECT_EQ(st[5], (std::pair<std::int32_t, int>{10, 1})) << k;
  }
  HudWorld other;
  EXPECT_EQ(other.run_message(kHudBanner, 5000, key::button(2), 4), kFullBanner);
}

TEST(Banner, TextsChartAndRamps) {
  HudWorld w;
  w.s.stage = 7;
  w.s.hud_state_b = kHudBanner;
  w.step();
  EXPECT_EQ(w.hud.text_a, "NAME:");
  EXPECT_EQ(w.hud.text_b, "STAGE:07");
  EXPECT_EQ(w.hud.text_c, boss_name_ja(w.s.boss));
  EXPECT_EQ(w.hud.name_font, kFontKana);
  EXPECT_EQ(w.hud.name_x, 760);
  EXPECT_EQ(w.hud.name_y, 400 - 32);
  EXPECT_EQ(w.hud.banner_slide, 400.0f);
  for (std::size_t i = 0; i < w.hud.summary_count; ++i) EXPECT_GE(w.hud.targets[i], 64);

  // The stripes open along the sine table; step 10 is a quarter of the way.
  for (int i = 0; i < 11; ++i) w.step();
  EXPECT_EQ(w.hud.stripe_height, sine(10 * 256 / 20));
  while (w.hud.msg_state != 10) w.step();
  for (std::size_t i = 0; i < w.hud.summary_count; ++i) EXPECT_EQ(w.hud.values[i], w.hud.targets[i]);
  // The chart's corners: up, then 60 degrees on clockwise; closed.
  const float v0 = w.hud.values[0], v1 = w.hud.values[1], v3 = w.hud.values[3];
  EXPECT_EQ(w.hud.fan[0], (Vec2{0, 0}));
  EXPECT_EQ(w.hud.fan[1], (Vec2{0, -v0 / 8}));
  EXPECT_NEAR(w.hud.fan[2].x, std::sqrt(3.0f) * v1 / 16, 1e-4);
  EXPECT_EQ(w.hud.fan[2].y, -v1 / 16);
  EXPECT_EQ(w.hud.fan[4], (Vec2{0, v3 / 8}));
  EXPECT_EQ(w.hud.fan[7], w.hud.fan[1]);
  EXPECT_EQ(w.hud.banner_slide, 0.0f);
  EXPECT_EQ(w.hud.ring_scale, 78.0f);

  // English names are drawn in the title font.
  HudWorld en;
  en.s.option_bits |= 0x4;
  en.s.hud_state_b = kHudBanner;
  en.step();
  EXPECT_EQ(en.hud.text_c, boss_name_en(en.s.boss, en.s.fonts.title()));
  EXPECT_EQ(en.hud.name_font, kFontTitle);
}

TEST(Banner, ChartValuesGrowOneAtATimeThenTheWeaponsTogether) {
  HudWorld w;
  w.s.hud_state_b = kHudBanner;
  while (w.hud.msg_state != 4) w.step();
  // Pretend targets so the order shows.
  w.hud.summary_count = 8;
  w.hud.targets = {128, 64, 64, 64, 64, 64, 192, 128};
  w.hud.values = {};
  std::vector<std::array<std::int16_t, 16>> seen;
  for (int i = 0; i < 10; ++i) {
    w.step();
    seen.push_back(w.hud.values);
  }
  using V = std::array<std::int16_t, 16>;
  EXPECT_EQ(seen[0], (V{64, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(seen[1], (V{128, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(seen[2], (V{128, 64, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(seen[6], (V{128, 64, 64, 64, 64, 64, 0, 0}));
  EXPECT_EQ(seen[7], (V{128, 64, 64, 64, 64, 64, 64, 64}));
  EXPECT_EQ(seen[8], (V{128, 64, 64, 64, 64, 64, 128, 128}));
  EXPECT_EQ(seen[9], (V{128, 64, 64, 64, 64, 64, 192, 128}));
}

// The name block is placed from the slide of the draw, not from the slide
// when the banner started (which kept it off screen).
TEST(Banner, NameBlockFollowsTheLiveSlide) {
  HudWorld w;
  w.s.hud_state_b = kHudBanner;
  w.step();
  w.draw();
  const Font& text = w.s.fonts.text();
  auto n = w.glyphs(text, 'N');
  ASSERT_FALSE(n.empty());
  EXPECT_EQ(n[0]->transform.tx(), 760.0f);  // out at the start
  while (w.hud.msg_state != 10) w.step();
  w.draw();
  n = w.glyphs(text, 'N');
  ASSERT_FALSE(n.empty());
  EXPECT_EQ(n[0]->transform.tx(), 360.0f);
  EXPECT_EQ(n[0]->transform.ty(), static_cast<float>(w.hud.name_y - 20));
  auto s = w.glyphs(text, 'S');  // "STAGE:" at x + 144, y 408
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s[0]->transform.tx(), 504.0f);
  EXPECT_EQ(s[0]->transform.ty(), 408.0f);

  // In a wider HD arena the block comes from beyond the right edge and ends
  // at the centred place.
  HudWorld hd;
  set_arena(hd.s, Arena{960, 480, 1});
  hd.s.hud_state_b = kHudBanner;
  hd.step();
  hd.draw();
  n = hd.glyphs(hd.s.fonts.text(), 'N');
  ASSERT_FALSE(n.empty());
  EXPECT_EQ(n[0]->transform.tx(), 760.0f + 160 + 160);  // offset (w - 640) / 2, shift the same
  while (hd.hud.msg_state != 10) hd.step();
  hd.draw();
  n = hd.glyphs(hd.s.fonts.text(), 'N');
  EXPECT_EQ(n[0]->transform.tx(), 360.0f + 160);
}

}  // namespace
}  // namespace qn
