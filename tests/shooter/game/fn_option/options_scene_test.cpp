#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "shooter/game/fn_option/options_scene.h"
#include "shooter/game/fn_title/title_scene.h"
#include "shooter/game/score_table/score_table.h"
#include "shooter/game/task/game_state.h"
#include "tests/shooter/game/fn_option/option_world.h"

namespace qn {
namespace {

using test::OptionWorld;
namespace r = option_row;
namespace fs = std::filesystem;

constexpr std::uint16_t kRightKey = 0x8, kLeftKey = 0x4, kDownKey = 0x2;
constexpr std::size_t kKeyZ = 12, kKeyE = 18;

struct Opened : OptionWorld {
  Opened() {
    load();
    EXPECT_TRUE(open());
    settle();
  }
  std::size_t tab() const { return s.options.current_tab; }
  void tab_step(std::int8_t dir, std::uint8_t kind) {
    s.menu_input.step_dir = dir;
    s.menu_input.step_kind = kind;
    step();
    s.menu_input.step_dir = 0;
    s.menu_input.step_kind = 0;
  }
};

TEST(OptionsScreen, TheFirstSixtyStepsIgnoreInput) {
  OptionWorld w;
  w.load();
  ASSERT_TRUE(w.open());
  w.go("AUDIO", r::kBgmVolume);
  for (int n = 0; n < 60; ++n) {
    w.s.menu_input.step_dir = 1;
    w.s.menu_input.step_kind = 2;
    w.step(n % 2 == 0 ? kRightKey : 0);
  }
  w.s.menu_input.step_dir = 0;
  EXPECT_EQ(w.s.options.tabs[w.s.options.current_tab].name, "AUDIO");
  EXPECT_EQ(w.value(r::kBgmVolume), 8);
  w.step(kRightKey);
  EXPECT_EQ(w.value(r::kBgmVolume), 9);
  EXPECT_FLOAT_EQ(w.s.bgm_volume, 1.0f);
}

TEST(OptionsScreen, TabStepsWrapBothWays) {
  Opened w;
  EXPECT_EQ(w.tab(), 0u);
  w.tab_step(-1, 2);
  EXPECT_EQ(w.tab(), 6u);
  EXPECT_EQ(w.options()->slide_steps, 12);
  EXPECT_EQ(w.options()->slide_dir, -1.0f);
  w.tab_step(+1, 4);
  EXPECT_EQ(w.tab(), 0u);
  w.tab_step(+1, 1);  // Q/E on a row that is not a key row
  EXPECT_EQ(w.tab(), 1u);
}

TEST(OptionsScreen, EOnAKeyRowBindsEAndKeepsTheTab) {
  Opened w;
  w.go("KB/M", r::kKeyShot);
  const std::size_t tab = w.tab();
  w.s.menu_input.step_dir = 1;
  w.s.menu_input.step_kind = 1;  // the E key is also a tab step
  w.hold_keys({kKeyE});
  w.s.menu_input.step_dir = 0;
  EXPECT_EQ(w.tab(), tab);
  EXPECT_EQ(w.value(r::kKeyShot), 6);
  EXPECT_EQ(w.s.key_table[0], 18);
  EXPECT_EQ(w.options()->texts[r::kKeyShot], "SHOT      (KEY) : KEY E");
  // Page Down still switches tabs on a key row.
  w.tab_step(+1, 2);
  EXPECT_EQ(w.tab(), tab + 1);
}

TEST(OptionsScreen, MovingOntoAKeyRowWithZHeldWaitsForARelease) {
  Opened w;
  w.go("KB/M", r::kExit);
  // Down from EXIT wraps to SHOT (KEY) while Z is held.
  w.hold_keys({kKeyZ}, kDownKey);
  ASSERT_EQ(w.s.options.tabs[w.tab()].rows[w.s.options.cursors[w.tab()]], r::kKeyShot);
  w.s.key_table[0] = 19;  // F, so that binding Z shows
  w.s.options.values[r::kKeyShot] = 7;
  w.hold_keys({kKeyZ});
  EXPECT_EQ(w.s.key_table[0], 19);
  w.hold_keys({});
  w.hold_keys({kKeyZ});
  EXPECT_EQ(w.s.key_table[0], 12);
}

TEST(OptionsScreen, HoverOntoAKeyRowBindsAHeldKeyAtOnce) {
  Opened w;
  w.go("KB/M", r::kExit);
  MenuInput& m = w.s.menu_input;
  m.input_device = static_cast<std::uint8_t>(InputDevice::Mouse);
  m.pointer_active = 1;
  m.pointer_moved = 1;
  m.pointer_pos = {330, 137 + 16 * 1};  // SLOW MOVE (KEY), position 1
  w.hold_keys({kKeyE});
  EXPECT_EQ(w.s.options.tabs[w.tab()].rows[w.s.options.cursors[w.tab()]], r::kKeyShot + 1);
  EXPECT_EQ(w.s.key_table[1], 18);
  EXPECT_EQ(w.value(r::kKeyShot + 1), 6);
}

TEST(OptionsScreen, InfiniteTimeAndInfiniteShipsExcludeEachOther) {
  Opened w;
  w.go("GAME", r::kGameMode);
  for (int n = 0; n < 4; ++n) w.press(kRightKey);
  ASSERT_EQ(w.value(r::kGameMode), 4);
  EXPECT_TRUE(w.s.options.enabled[r::kStartTime]);
  // CUSTOM starts at 180 seconds with INFINITY ships; time down to 0.
  w.go("GAME", r::kStartTime);
  for (int n = 0; n < 5; ++n) w.press(kLeftKey);
  EXPECT_EQ(w.value(r::kStartTime), 0);
  EXPECT_EQ(w.value(r::kShips), 1);
  EXPECT_EQ(w.options()->texts[r::kShips], "NUMBER OF SHIPS : < 1 SHIP >");
  EXPECT_EQ(w.s.options.presets[4], (OptionPreset{0, 0, 1, 0}));
  // The reverse: ships to INFINITY turns the time to 10 seconds.
  w.go("GAME", r::kShips);
  w.press(kLeftKey);
  EXPECT_EQ(w.value(r::kShips), 0);
  EXPECT_EQ(w.value(r::kStartTime), 1);
  EXPECT_EQ(w.options()->texts[r::kStartTime], "START TIME      : < 10 SECONDS >");
  EXPECT_EQ(w.s.options.presets[4], (OptionPreset{1, 0, 0, 0}));
}

TEST(OptionsScreen, ClickOnAValueRowChangesItAndClickOnExitLeaves) {
  Opened w;
  w.go("AUDIO", r::kExit);
  MenuInput& m = w.s.menu_input;
  m.input_device = static_cast<std::uint8_t>(InputDevice::Mouse);
  m.pointer_active = 1;
  // BGM VOLUME is position 0; its mark sits at 464 + 32 + 8 * 8.
  m.clicked = 1;
  m.click_point = {700, 140};  // right of the label: the ">" zone
  w.step();
  EXPECT_EQ(w.value(r::kBgmVolume), 9);
  m.clicked = 1;
  m.click_point = {460, 140};  // the "<" zone
  w.step();
  EXPECT_EQ(w.value(r::kBgmVolume), 8);
  m.clicked = 1;
  m.click_point = {330, 140 + 16 * 3};  // EXIT
  w.step();
  EXPECT_TRUE(w.options()->flags & kOptionsLeaving);
}

TEST(OptionsScreen, TabBarGeometry) {
  const OptionModel m = new_option_model();
  // 7 tabs, names 4+7+5+4+3+5+7 = 35 letters: 280 pixels, spacing 6 -> 8.
  const std::vector<float> xs = option_tab_x(m);
  ASSERT_EQ(xs.size(), 7u);
  EXPECT_EQ(xs[0], 636.0f - 280.0f - 48.0f);
  EXPECT_EQ(xs[1], xs[0] + 32 + 8);
  EXPECT_EQ(option_tab_at(m, xs[1] - 4, 100), 1u);
  EXPECT_EQ(option_tab_at(m, xs[1] - 5, 100), 0u);
  EXPECT_EQ(option_tab_at(m, xs[1], 118), std::nullopt);
  EXPECT_EQ(option_row_at(m, 311, 140), std::nullopt);
  EXPECT_EQ(option_row_at(m, 312, 136 + 16 * 7 + 15), 7u);
  EXPECT_EQ(option_row_at(m, 312, 136 + 16 * 8), std::nullopt);  // GAME has 8 rows
}

// Two score records of another rule key in each file, then a reset of the
// current key when the screen is left.
TEST(OptionsScreen, ScoreResetKeepsTheOtherRuleKeysRecords) {
  OptionWorld w;
  w.load();
  const std::uint64_t other = rules_to_key(GameRules{0, 0, 3, 2});
  for (int i = 0; i < 2; ++i) {
    ScoreTable& t = w.s.score_tables[i];
    t.path = w.home / (i == 0 ? "qn.sco" : "qn-hd.sco");
    t.rule_key = other;
    default_scores(t);
    t.entries[0].score = 777777;
    ASSERT_TRUE(write_score_file(t));
    t.rule_key = w.s.rule_key;
    default_scores(t);
    t.entries[0].score = 555555;
    ASSERT_TRUE(save_scores(t));
  }
  ASSERT_TRUE(w.open());
  w.settle();
  w.go("RECORDS", r::kScoreReset);
  w.press(kRightKey);
  EXPECT_EQ(w.value(r::kScoreReset), 1);
  w.go("RECORDS", r::kExit);
  w.press(0x100);
  for (int n = 0; n < 70 && w.options(); ++n) w.step();
  ASSERT_NE(dynamic_cast<TitleScene*>(w.slot.current.get()), nullptr);
  EXPECT_EQ(w.value(r::kScoreReset), 0);
  for (int i = 0; i < 2; ++i) {
    ScoreTable t = w.s.score_tables[i];
    ASSERT_TRUE(load_scores(t));
    EXPECT_EQ(t.entries[0].score, 80000u) << i;
    t.rule_key = other;
    ASSERT_TRUE(load_scores(t));
    EXPECT_EQ(t.entries[0].score, 777777u) << i;
  }
}

TEST(OptionsScreen, LeavingWritesBothFiles) {
  Opened w;
  w.go("DISPLAY", r::kFpsCap);
  w.press(kRightKey);  // VSYNC
  w.press(kRightKey);  // 60
  w.go("AUDIO", r::kSeVolume);
  w.press(kLeftKey);
  w.s.menu_input.start_pressed = 1;
  w.step();
  w.s.menu_input.start_pressed = 0;
  for (int n = 0; n < 70 && w.options(); ++n) w.step();
  ASSERT_EQ(w.options(), nullptr);
  const std::string ini = test::read_file(w.home / "qn.ini");
  EXPECT_NE(ini.find("SEVolume=7\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("[TriggerMap]\nKeyboard=0 1 2 3 4 5 6 7\n"), std::string::npos) << ini;
  const std::string vode = test::read_file(w.home / "qn-vode.ini");
  EXPECT_NE(vode.find("fps_cap = 60"), std::string::npos) << vode;
  EXPECT_FALSE(fs::exists(w.home / "qn.ini.tmp"));

  // The next start reads them back.
  OptionWorld again;
  again.home = w.home;
  again.s.home = w.home;
  again.load();
  EXPECT_EQ(again.value(r::kSeVolume), 7);
  EXPECT_EQ(again.s.settings.display.fps_cap, FpsCap::fixed(60));
  again.home.clear();  // the first world removes the folder
}

// Tests run as root, which writes into read-only folders; a non-empty folder
// in place of each temporary file stops the writes for root as well.
TEST(OptionsScreen, AFolderThatCannotBeWrittenKeepsTheOldFiles) {
  OptionWorld w;
  w.load("[Option]\nSEVolume=3\n", "[display]\nfps_cap = vsync\n");
  for (const char* tmp : {"qn.ini.tmp", "qn-vode.ini.tmp"}) {
    fs::create_directories(w.home / tmp / "blocker");
  }
  ASSERT_TRUE(w.open());
  w.settle();
  w.go("AUDIO", r::kSeVolume);
  w.press(kRightKey);
  w.go("DISPLAY", r::kFpsCap);
  w.press(kRightKey);
  testing::internal::CaptureStderr();
  w.s.menu_input.start_pressed = 1;
  w.step();
  w.s.menu_input.start_pressed = 0;
  for (int n = 0; n < 70 && w.options(); ++n) w.step();
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(w.options(), nullptr);
  EXPECT_EQ(test::read_file(w.home / "qn.ini"), "[Option]\nSEVolume=3\n");
  EXPECT_EQ(test::read_file(w.home / "qn-vode.ini"), "[display]\nfps_cap = vsync\n");
  EXPECT_NE(err.find("cannot write " + (w.home / "qn.ini").string() + ": "), std::string::npos) << err;
  EXPECT_NE(err.find("cannot save qn-vode.ini: "), std::string::npos) << err;
  // The values stay in memory.
  EXPECT_EQ(w.value(r::kSeVolume), 4);
}

TEST(OptionsScreen, PadBindingTakesTheButtonFromItsOtherSlot) {
  Opened w;
  w.go("PAD", r::kPadFirst);
  w.s.input.snapshot.pads.resize(1);
  w.s.input.snapshot.pads[0].buttons = 1u << 1;  // east
  w.step();
  EXPECT_EQ(w.s.settings.pad_shot[0], 1);
  EXPECT_EQ(w.s.settings.pad_slow[0], kPadEmpty);
  EXPECT_EQ(w.options()->texts[r::kPadFirst + 3], "SLOW MOVE 1     : NONE");
  EXPECT_EQ(w.s.key_table[8], 1);
  // Back on a pad row empties it.
  w.s.input.snapshot.pads[0].buttons = 0;
  w.step();
  w.s.input.snapshot.pads[0].buttons = 1u << 6;
  w.step();
  EXPECT_EQ(w.s.settings.pad_shot[0], kPadEmpty);
  EXPECT_EQ(w.options()->texts[r::kPadFirst], "SHOT 1          : NONE");
}

}  // namespace
}  // namespace qn

namespace qn {
namespace {

// 1280x720 windowed; the display offers 16:9 and 4:3 sizes.
TEST(OptionsScreenDisplay, APreviousAspectPicksTheNearestSizeAtOnce) {
  test::OptionWorld w;
  w.load();
  ASSERT_TRUE(w.open());
  w.settle();
  w.s.settings.display_changed = false;
  w.go("DISPLAY", option_row::kAspect);
  ASSERT_EQ(w.value(option_row::kAspect), 1);  // 4:3, 16:9
  w.press(0x4);
  EXPECT_TRUE(w.s.settings.display_changed);
  EXPECT_EQ(w.s.settings.display.width, 1024u);  // nearer to 1280x720's area than 800x600
  EXPECT_EQ(w.s.settings.display.height, 768u);
  EXPECT_EQ(w.options()->texts[option_row::kAspect], "ASPECT RATIO    :   4:3 >");
  EXPECT_EQ(w.options()->texts[option_row::kResolution], "RESOLUTION      : < 1024X768");

  // Fullscreen clears the explicit size and shows the desktop's.
  w.go("DISPLAY", option_row::kWindowMode);
  w.press(0x8);
  w.press(0x8);
  EXPECT_EQ(w.s.settings.display.mode, DisplayMode::Fullscreen);
  EXPECT_FALSE(w.s.settings.display.fullscreen_size.has_value());
  EXPECT_EQ(w.options()->texts[option_row::kResolution], "RESOLUTION      : < 1920X1080");
  // Borderless (one step back) offers no size choice.
  w.press(0x4);
  EXPECT_EQ(w.s.settings.display.mode, DisplayMode::Borderless);
  EXPECT_FALSE(w.s.options.enabled[option_row::kAspect]);
  EXPECT_EQ(w.options()->texts[option_row::kResolution], "RESOLUTION      :   1920X1080");
}

}  // namespace
}  // namespace qn
