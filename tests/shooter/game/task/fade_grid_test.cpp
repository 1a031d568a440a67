/*
 * Covers two screen effects that run as tasks: a colour fade over the whole picture and a
 * scrolling, turning background grid. The fade lives in the game state and is worked out in
 * integers, so its steps can be checked exactly. The grid keeps its own offset and angle, is moved
 * by step and pushes its lines to the canvas in draw. Tests call step and draw by hand in place of
 * the game loop.
 */
#include <gtest/gtest.h>

#include "fakes.h"
#include "shooter/game/task/bg_grid.h"
#include "shooter/game/task/fade_task.h"

namespace qn {
namespace {

using testing::bare_state;

TEST(Fade, OpaqueBlackToClearOverSixtySteps) {
  auto s = bare_state();
  ASSERT_TRUE(add_task(*s, 1, std::make_unique<FadeTask>(), kPriorityFade).added);
  start_fade(s->screen_fade, {0, 0, 0, 255}, {0, 0, 0, 0}, 60);
  // This is not the task that was added to the list. Either can advance the fade, because its
  // progress is kept in screen_fade and not in the task.
  FadeTask task;
  std::vector<std::int16_t> alphas;
  for (int i = 0; i < 60; ++i) {
    task.step(*s);
    alphas.push_back(s->screen_fade.current[3]);
  }
  EXPECT_EQ(alphas[0], 251);  // 255 + (-255 * 1) / 60
  // Step 2 gives 255 + (-510 / 60), and -8.5 is cut to -8. Computing from the start colour each
  // time keeps such cuts from adding up.
  EXPECT_EQ(alphas[1], 247);
  EXPECT_EQ(alphas[58], 5);  // 255 + (-15045 / 60) truncates to 255 - 250
  EXPECT_EQ(alphas[59], 0);
  // A length of 0 means that no fade is running, so the last step clears it after reaching the
  // target.
  EXPECT_EQ(s->screen_fade.length, 0);
  EXPECT_EQ(s->screen_fade.step, 0);
  s->canvas.clear();
  task.draw(*s);
  EXPECT_EQ(s->canvas.fade_color, 0u);  // nothing drawn once transparent
}

TEST(Fade, DrawPacksClampedArgb) {
  auto s = bare_state();
  FadeTask task;
  struct Case {
    std::array<std::int16_t, 4> current;
    std::uint32_t want;
  };
  const Case cases[] = {
      {{10, 20, 30, 128}, 0x800A141Eu},
      {{300, -5, 255, 400}, 0xFFFF00FFu},
      {{10, 20, 30, -20}, 0x000A141Eu},  // negative alpha is drawn, clamped to 0
  };
  for (const Case& k : cases) {
    // A marker colour tells "drawn as 0" from "not drawn at all". Alpha of exactly 0 skips the
    // draw; a negative one does not.
    s->canvas.fade_color = 0x12345678;
    s->screen_fade.current = k.current;
    task.draw(*s);
    EXPECT_EQ(s->canvas.fade_color, k.want);
  }
  s->canvas.fade_color = 0x12345678;
  s->screen_fade.current = {255, 255, 255, 0};
  task.draw(*s);
  EXPECT_EQ(s->canvas.fade_color, 0x12345678u);  // alpha 0: untouched
}

TEST(Fade, EnterClearsAndNoFadeDoesNothing) {
  auto s = bare_state();
  s->screen_fade.current = {1, 2, 3, 4};
  s->screen_fade.length = 9;
  FadeTask task;
  EXPECT_TRUE(task.enter(*s));
  EXPECT_EQ(s->screen_fade.current, (std::array<std::int16_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(s->screen_fade.length, 0);
  s->screen_fade.current = {5, 5, 5, 5};
  EXPECT_TRUE(task.step(*s));
  // With length 0 a step must leave a colour set by hand alone.
  EXPECT_EQ(s->screen_fade.current, (std::array<std::int16_t, 4>{5, 5, 5, 5}));
}

TEST(Fade, RisingFadeTruncatesTowardZero) {
  FadeState f;
  start_fade(f, {0, 100, 0, 0}, {7, 0, 0, 255}, 3);
  advance_fade(f);
  EXPECT_EQ(f.current, (std::array<std::int16_t, 4>{2, 67, 0, 85}));  // 7/3, 100-100/3
  advance_fade(f);
  advance_fade(f);
  // At step 3 of 3 the division is exact, so the fade ends on its target whatever was cut on the
  // way.
  EXPECT_EQ(f.current, (std::array<std::int16_t, 4>{7, 0, 0, 255}));
}

TEST(BgGrid, ScrollsUpAndWrapsPastMinus480) {
  BgGrid g;
  g.speed = 8;
  g.angle = 0;
  // 60 steps of 8 reach exactly -480. The next one gives -488, which is past the edge and wraps by
  // 960 to 472.
  for (int i = 0; i < 60; ++i) scroll_bg_grid(g);
  EXPECT_EQ(g.offset.y, -480.0f);  // exactly -480 does not wrap
  EXPECT_EQ(g.offset.x, 0.0f);
  scroll_bg_grid(g);
  EXPECT_EQ(g.offset.y, 472.0f);
}

TEST(BgGrid, ScrollsAlongTheAngle) {
  BgGrid g;
  g.speed = 10;
  // A full turn has 1024 units, so 256 is a quarter. x goes from 476 to 486, passes 480 and wraps
  // by 960.
  g.angle = 256;  // to the right
  g.offset = {476, 0};
  scroll_bg_grid(g);
  EXPECT_EQ(g.offset.x, 486.0f - 960.0f);
  EXPECT_NEAR(g.offset.y, 0.0f, 1e-5f);
}

TEST(BgGridTask, EnterDrawsTheAngleFromTheSeed) {
  auto s = bare_state();
  BgGridTask task(8, kGridColor, {5, 5});
  ASSERT_TRUE(task.enter(*s));
  EXPECT_EQ(task.grid().angle, 41);  // first draw from seed 1
  EXPECT_EQ(task.grid().offset, (Vec2{0, 0}));
  EXPECT_EQ(task.grid().corners[3], (Vec2{480, 480}));
  // The draw has to advance the seed, or the next random choice would repeat this one.
  EXPECT_NE(s->seed, 1u);
}

TEST(BgGridTask, TurnsOnlyEveryFourthStep) {
  auto s = bare_state();
  BgGridTask task;
  task.grid().angle = 100;
  s->keys = key::kRight;
  // Eight frames hold two turning steps, so 100 becomes 102. The frame counter comes from the
  // state, so the test has to set it itself.
  for (std::uint32_t f = 0; f < 8; ++f) {
    s->frame_counter = f;
    EXPECT_TRUE(task.step(*s));
  }
  EXPECT_EQ(task.grid().angle, 102);
  s->keys = key::kLeft;
  for (std::uint32_t f = 8; f < 16; ++f) {
    s->frame_counter = f;
    task.step(*s);
  }
  EXPECT_EQ(task.grid().angle, 100);
  s->keys = key::kLeft | key::kRight;
  // Frame 16 is a turning step, as the left turn at the same count below shows, so here the two
  // keys cancel out.
  s->frame_counter = 16;
  task.step(*s);
  EXPECT_EQ(task.grid().angle, 100);
  task.grid().angle = 0;
  s->keys = key::kLeft;
  task.step(*s);
  EXPECT_EQ(task.grid().angle, 0xFFFF);  // 16-bit wrap; the table reads 1023
}

TEST(BgGrid, DrawPushesFourCopiesOfTwentyLines) {
  Canvas c;
  c.clear();
  BgGrid g;
  draw_bg_grid(g, c, 77, 320);
  // Four copies of the grid with ten lines each way. The lines are 96 apart, so a copy spans 960,
  // the same distance as the wrap, and the jump does not show.
  ASSERT_EQ(c.items.size(), 80u);
  EXPECT_EQ(c.clip, 1);
  EXPECT_EQ(c.group, 0u);
  EXPECT_EQ(c.counter, 0u);
  for (std::size_t n = 0; n < 80; ++n) {
    const auto& it = std::get<SpriteItem>(c.items[n]);
    const std::uint32_t k = static_cast<std::uint32_t>(n / 20), i = static_cast<std::uint32_t>(n % 20);
    EXPECT_EQ(it.sprite, 77u);
    EXPECT_EQ(it.clip, 0);
    EXPECT_EQ(it.color, kGridColor);
    // The line number is below 20 and fits the low 6 bits, with the copy number above it, so ids
    // stay distinct. They do not use the canvas counter, which remains 0.
    EXPECT_EQ(it.item_id, i | ((0x7FFF0000u + k) << 6));
  }
  // Angle 0, no offset: copy 0 sits at corner (-480, -480) around (320, 240).
  const auto& first = std::get<SpriteItem>(c.items[0]).transform;
  EXPECT_EQ(first, Transform::translation(-160, -720));
  const auto& vertical = std::get<SpriteItem>(c.items[10]).transform;
  EXPECT_EQ(vertical, (Transform{{0, 1, 0, -1, 0, 0, -640, -240, 1}}));
  const auto& last = std::get<SpriteItem>(c.items[79]).transform;
  EXPECT_EQ(last.tx(), 480.0f - 480.0f + 96.0f * 9 + 320.0f);
  EXPECT_EQ(last.ty(), 480.0f + 240.0f);
}

TEST(BgGrid, OffsetShiftsAndTheTurnRotatesAboutTheCentre) {
  Canvas c;
  BgGrid g;
  g.offset = {16, -8};
  g.angle = 256;  // a quarter turn: R = [[c, -1], [1, c]] with c about 0
  draw_bg_grid(g, c, 1, 500);
  // The offset is subtracted: -480 - 16 = -496 and -960 + 8 = -952.
  const Transform& t = std::get<SpriteItem>(c.items[0]).transform;
  // Line 0 of copy 0 starts at (-496, -952) relative to the centre; turned,
  // it lands at (x*m00 + y*m10, x*m01 + y*m11) with the turn's rows.
  EXPECT_NEAR(t.tx(), 500.0f + (-952.0f), 1e-3f);
  EXPECT_NEAR(t.ty(), 240.0f + 496.0f, 1e-3f);
  // A pure turn must not stretch the line, so the scale stays 1.
  EXPECT_NEAR(max_scale(t.m[0], t.m[1], t.m[3], t.m[4]), 1.0f, 1e-6f);
}

TEST(BgGridTask, DrawsAroundTheArenaCentre) {
  auto s = bare_state();
  s->art.grid_line = 12;
  BgGridTask task;
  s->arena = Arena{1000, 480, 1};
  task.draw(*s);
  ASSERT_EQ(s->canvas.items.size(), 80u);
  EXPECT_EQ(std::get<SpriteItem>(s->canvas.items[0]).sprite, 12u);
  // The centre is half of the width 1000. The first line starts 480 to the left of it, at 20.
  EXPECT_EQ(std::get<SpriteItem>(s->canvas.items[0]).transform.tx(), -480.0f + 500.0f);
  // draw appends, so without this items[0] would still be the line from the wide arena.
  s->canvas.items.clear();
  s->arena = kClassicArena;
  task.draw(*s);
  EXPECT_EQ(std::get<SpriteItem>(s->canvas.items[0]).transform.tx(), -480.0f + 320.0f);
}

}  // namespace
}  // namespace qn
