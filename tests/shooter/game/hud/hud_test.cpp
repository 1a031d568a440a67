/*
 * Sets fields of a bare game state, draws the HUD into its canvas and checks the named items,
 * glyph sprites and layout numbers that result. Positions are logical pixels of a 640x480 view,
 * with wider and narrower views measured against it. HudWorld::draw clears the previous items
 * first, so a pointer from item() is good only until the next draw. The replay cases also need
 * enter to run again after the replay fields are set, while the date and guide cases call their
 * functions without drawing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shooter/game/hud/layout.h"
#include "tests/shooter/game/hud/hud_world.h"

namespace qn {
namespace {

using test::HudWorld;

TEST(Hud, TimerDigitsAndTheirPlace) {
  struct Case {
    std::int32_t timer;
    const char* seconds;
    float x;
    const char* steps;
  };
  // The timer counts steps, 60 to a second: 5999 is 99 * 60 + 59. Seconds have at least two digits
  // of 48 pixels each and grow to the left, so the third digit of 6000 moves the start from 496 to
  // 448 while the right edge stays at 592, where the steps begin.
  const Case cases[] = {{5999, "99", 496, "59"}, {6000, "100", 448, "00"}, {61, "01", 496, "01"}, {0, "00", 496, "00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timer);
    HudWorld w;
    w.s.game.timer = c.timer;
    w.draw();
    const HudItem* timer = w.item("timer");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->left, c.x);
    EXPECT_EQ(timer->right - timer->left, 48.0f * static_cast<float>(std::string(c.seconds).size()));
    EXPECT_EQ(timer->bottom - timer->top, 80.0f);
    const HudItem* frames = w.item("timer frames");
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(frames->left, 592.0f);
    EXPECT_EQ(frames->top, 1.0f);
    const Font& large = w.s.fonts.large_digit();
    const auto first = w.glyphs(large, c.seconds[0]);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[0]->transform.tx(), c.x);
  }
}

TEST(Hud, ScoreShipsAndExtend) {
  HudWorld w;
  w.s.score = 1234;
  w.s.game.lives = 3;
  w.s.game.extend_count = 7;
  w.draw();
  const HudItem* score = w.item("score");
  ASSERT_NE(score, nullptr);
  EXPECT_EQ(score->left, 0.0f);
  EXPECT_EQ(score->right, 16.0f * 15);  // "1P:" and twelve digits
  const HudItem* lives = w.item("lives");
  ASSERT_NE(lives, nullptr);
  EXPECT_EQ(lives->top, 20.0f);
  EXPECT_EQ(lives->right, 16.0f * 6);  // "LEFT:3"
  const HudItem* extend = w.item("extend");
  ASSERT_NE(extend, nullptr);
  // The extend count starts where "LEFT:3" ends, 6 * 16 = 96, and its three characters are 8
  // pixels wide each.
  EXPECT_EQ(extend->left, 96.0f);
  EXPECT_EQ(extend->right - extend->left, 24.0f);  // ".07"
  for (const DrawItem& d : w.s.canvas.items) EXPECT_EQ(common(d).color, 0xC8FFC800u);
  EXPECT_EQ(w.s.canvas.clip, 1);
  EXPECT_EQ(w.s.canvas.offset, (Vec2{0, 0}));

  // Infinite ships: neither count.
  HudWorld inf;
  inf.s.game.lives = -1;
  // A valid count, so that its absence can come only from the infinite ships.
  inf.s.game.extend_count = 5;
  inf.draw();
  EXPECT_EQ(inf.item("lives"), nullptr);
  EXPECT_EQ(inf.item("extend"), nullptr);
  HudWorld no_extend;
  no_extend.s.game.lives = 2;
  // Here -1 hides the extend count alone; the ships stay.
  no_extend.s.game.extend_count = -1;
  no_extend.draw();
  EXPECT_NE(no_extend.item("lives"), nullptr);
  EXPECT_EQ(no_extend.item("extend"), nullptr);
}

TEST(Hud, WideAndNarrowViews) {
  // A 16:9 window over the classic arena: the score keeps to the left edge
  // of the view, the timer to its right edge.
  HudWorld wide;
  wide.s.window_pixels = {1280, 720};
  wide.draw();
  const HudLayout l = hud_layout(wide.s);
  // The height stays 480, so the width is 480 * 1280 / 720 = 853.333. The arena is centred in it,
  // which puts the score's left edge at (640 - 853.333) / 2 = -106.667.
  EXPECT_NEAR(l.w, 853.333f, 1e-3);
  EXPECT_NEAR(wide.item("score")->left, (640 - l.w) / 2, 1e-3);
  EXPECT_NEAR(wide.item("timer frames")->left, 592 + l.right, 1e-3);
  // A narrow HD arena: the timer moves under the score.
  HudWorld narrow;
  set_arena(narrow.s, Arena{360, 480, 1});
  narrow.draw();
  EXPECT_EQ(narrow.item("timer")->top, 44.0f);
  EXPECT_EQ(narrow.item("score")->left, 0.0f);
  // The right edge moves in by 640 - 360 = 280 pixels, and the timer with it, to 216.
  EXPECT_EQ(narrow.item("timer")->left, 496.0f - 280.0f);
}

TEST(Hud, ReplayNameDateAndHelp) {
  const auto dir = std::filesystem::temp_directory_path() / ("qn_hud_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The second name holds a two-byte UTF-8 letter. Each of its bytes is shown as one question
  // mark, so the text is 10 characters long and starts at 640 - 80 = 560.
  for (const auto& [file, shown] : std::vector<std::pair<std::string, std::string>>{
           {"best.rec", "BEST.REC"}, {"st\xc3\xa4ge.rec", "ST??GE.REC"}}) {
    SCOPED_TRACE(file);
    const auto path = dir / file;
    // The temporary stream closes at the end of the statement, so the file is complete before
    // enter looks for it.
    std::ofstream(path) << "x";
    HudWorld w;
    w.s.replay.mode = ReplayMode::Play;
    w.s.replay.path = path;
    w.s.play_mode = 1;
    // The constructor has already entered the task once, before the replay was set; this second
    // call picks up the name and date.
    ASSERT_TRUE(w.hud.enter(w.s));
    EXPECT_EQ(w.hud.replay_shown, 1);
    EXPECT_EQ(w.hud.replay_name, shown);
    EXPECT_EQ(w.hud.replay_name_x, 640 - 8 * static_cast<int>(shown.size()));
    // The date depends on when the test runs, so only its length is checked. Sixteen characters of
    // 8 pixels fill the space from 512 to 640.
    EXPECT_EQ(w.hud.replay_date.size(), 16u);
    w.draw();
    ASSERT_NE(w.item("replay name"), nullptr);
    EXPECT_EQ(w.item("replay name")->left, static_cast<float>(w.hud.replay_name_x));
    EXPECT_EQ(w.item("replay name")->top, 456.0f);
    EXPECT_EQ(w.item("replay date")->left, 512.0f);
    ASSERT_NE(w.item("replay help"), nullptr);
    EXPECT_EQ(w.item("replay help")->top, 460.0f);
    ASSERT_TRUE(w.s.fps_right_limit.has_value());
    // The frame rate must end where the date begins.
    EXPECT_EQ(*w.s.fps_right_limit, 512.0f);

    // While the stage result shows, the lines move up by 32 and the frame
    // rate keeps its own place.
    w.s.hud_state_a = kHudStageResult;
    w.draw();
    EXPECT_EQ(w.item("replay name")->top, 456.0f - 32);
    EXPECT_FALSE(w.s.fps_right_limit.has_value());
    w.hud.leave(w.s);
  }
  // A replay file that cannot be read shows nothing; nor does normal play.
  HudWorld missing;
  missing.s.replay.mode = ReplayMode::Play;
  missing.s.replay.path = dir / "gone.rec";
  // An unreadable replay does not make enter fail; it only leaves the lines hidden.
  ASSERT_TRUE(missing.hud.enter(missing.s));
  EXPECT_EQ(missing.hud.replay_shown, 0);
  missing.draw();
  EXPECT_EQ(missing.item("replay name"), nullptr);
  std::filesystem::remove_all(dir);
}

TEST(Hud, ReplayDateText) {
  struct Case {
    std::uint32_t low, high;
    std::int64_t offset;
    const char* want;
  };
  // The two halves form a 64-bit count of 100 ns units since 1601, and the offset is in seconds.
  // The 1969 case lies 10000000 units, one second, before 1970: rounding toward zero instead of
  // down would give the wrong day. The offset of -9 hours takes 07:30 back to 22:30 of the day
  // before.
  const Case cases[] = {
      {0xD53E8000u, 0x019DB1DEu, 0, "1970.01.01 00:00"},     // 116444736000000000
      {0xD53E8000u, 0x019DB1DEu, 3600, "1970.01.01 01:00"},
      {3830758272u, 31297418u, 0, "2026.12.19 07:30"},
      {3830758272u, 31297418u, -9 * 3600, "2026.12.18 22:30"},
      {2164350976u, 29328044u, 0, "2000.02.29 12:00"},
      {3567643008u, 27111902u, 0, "1969.12.31 23:59"},
      {0, 0, 0, "1601.01.01 00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(replay_date_text(c.low, c.high, c.offset), c.want) << c.want;
}

// One world is used throughout, so each check builds on the fields set before it. Under mode 4 the
// input guide setting decides, and with Touch the current device does.
TEST(Hud, GuideBandLiftsTheBattleTexts) {
  HudWorld w;
  w.s.guide_mode = 6;
  EXPECT_EQ(hud_layout(w.s).guide, 20.0f);
  w.s.guide_mode = 255;
  EXPECT_EQ(hud_layout(w.s).guide, 0.0f);
  w.s.guide_mode = 4;
  w.s.settings.input_guide = InputGuideMode::Always;
  EXPECT_EQ(hud_layout(w.s).guide, 20.0f);
  w.s.settings.input_guide = InputGuideMode::Touch;
  w.s.menu_input.input_device = static_cast<std::uint8_t>(InputDevice::Keyboard);
  EXPECT_EQ(hud_layout(w.s).guide, 0.0f);
  w.s.menu_input.input_device = static_cast<std::uint8_t>(InputDevice::Touch);
  EXPECT_EQ(hud_layout(w.s).guide, 20.0f);
  w.s.settings.input_guide = InputGuideMode::Off;
  EXPECT_EQ(hud_layout(w.s).guide, 0.0f);
}

}  // namespace
}  // namespace qn
