/*
 * Loads profile and settings texts through OptionWorld and compares what comes out at three
 * levels: the row values in the option model, the values kept in the game state such as rule_key,
 * and the finished row texts. Row values and the rule key are there after loading; the texts
 * belong to the scene, so open must succeed before they can be read. Further tests cover the
 * locale default, the takeover of old gamepad slots and the tab tables.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "shooter/game/fn_option/option_values.h"
#include "shooter/game/score_table/score_table.h"
#include "shooter/game/task/game_state.h"
#include "tests/shooter/game/fn_option/option_world.h"

namespace qn {
namespace {

using test::OptionWorld;
namespace r = option_row;

using Texts = std::array<std::string_view, kOptionRows>;

// The position in the list is the row number. A failed ASSERT leaves only this function, so the
// calling test still goes on to its own checks.
void expect_texts(OptionWorld& w, const Texts& want) {
  const OptionsScene* o = w.options();
  ASSERT_NE(o, nullptr);
  for (std::size_t row = 0; row < kOptionRows; ++row) EXPECT_EQ(o->texts[row], want[row]) << "row " << row;
}

TEST(OptionTexts, DefaultModel) {
  OptionWorld w;
  w.load();
  ASSERT_TRUE(w.open());
  // An arrow shows that the choice can move that way: NORMAL is the first mode and has only the
  // right one. START TIME has none, because its row is locked outside CUSTOM.
  expect_texts(w, {
      "BOSS NAME       : JAPANESE ENGLISH ",
      "BGM VOLUME      : MIN ---------- MAX",
      "SE VOLUME       : MIN ---------- MAX",
      "BGM MODE        : LOOP  FADE  REW ",
      "SCORE RESET     : NO    YES ",
      "STAGE REPLAY    : NO    YES ",
      "GAME MODE       :   NORMAL >",
      "START TIME      :   180 SECONDS",
      "TIMER MODE      :   NORMAL",
      "NUMBER OF SHIPS :   INFINITY",
      "SHIP EXTEND     :   NO EXTEND",
      "GAME PAUSE      : DISABLE  ENABLE",
      "DEFAULT ARENA   :   CLASSIC >",
      "WINDOW MODE     :   WINDOWED >",
      "ASPECT RATIO    : < 16:9",
      "RESOLUTION      :   1280X720 >",
      "RENDER SCALE    : < 100% (640X480) >",
      "FPS CAP         :   OFF >",
      "SHOW FPS        :   OFF >",
      "HIDE NAMES      :   OFF >",
      "SHOT      (KEY) : KEY Z",
      "SLOW MOVE (KEY) : KEY X",
      "WEAPON    (KEY) : KEY D",
      "PAUSE     (KEY) : KEY F",
      "MOUSE LEFT      :   SHOT >",
      "MOUSE MIDDLE    : < WEAPON >",
      "MOUSE RIGHT     : < SLOW >",
      "MOUSE STEERING  : < ON",
      "DEADZONE        : < 35% >",
      "TOUCH SPEED     : < 1X >",
      "TOUCH AIM       : < 2ND FINGER >",
      "SHOT 1          : A",
      "SHOT 2          : RB",
      "SHOT 3          : RT",
      "SLOW MOVE 1     : B",
      "SLOW MOVE 2     : NONE",
      "SLOW MOVE 3     : NONE",
      "WEAPON 1        : Y",
      "WEAPON 2        : LB",
      "WEAPON 3        : LT",
      "BUTTON NAMES    :   AUTO (XBOX) >",
      "RESET TO DEFAULTS",
      "RESET TO DEFAULTS",
      "EXIT",
  });
  // BOSS NAME, the volumes and the NO/YES rows print the same text whatever is chosen, so what
  // they hold is checked on the model and the game state.
  const OptionModel& m = w.s.options;
  EXPECT_EQ(m.values[r::kBgmVolume], 8);
  EXPECT_FLOAT_EQ(w.s.bgm_volume, 8 * 0.11111111f);
  EXPECT_EQ(m.values[r::kBossName], 1);  // no locale: English
  EXPECT_EQ(w.s.rule_key, rules_to_key(GameRules{0, 180, 0, 0}));
  EXPECT_EQ(w.s.option_bits & 0x7u, 0x4u);
}

// Every key of the Option section at an edge, and the custom rules outside
// their ranges.
constexpr const char* kEdgeIni =
    "[Option]\nBGMVolume=12\nSEVolume=-3\nBGMMode=65545\nRecAllStage=1\nGameMode=4\nAppPause=1\nNameEnglish=0\n"
    "CustomStartTimer=-1\nCustomTimerMode=7\nCustomStartPlayer=0\nCustomPlayerExtend=99\n"
    "[TriggerMap]\nKeyboard=7 6 5 4 3 2 1 0\nGamepad=9 8 7 6 5 4 3 2\n";

TEST(OptionTexts, ProfileWithEveryKeyAtAnEdge) {
  OptionWorld w;
  w.load(kEdgeIni, "[display]\nmode = fullscreen\nfullscreen_width = 1024\nfullscreen_height = 768\n"
                   "render_scale = 4\nfps_cap = 59.94\nshow_fps = true\n[ui]\nperf_overlay = true\nhide_names = true\n"
                   "[input]\nmouse_left = none\nmouse_steering = false\ndead_zone = 0.9\ntouch_scale = 0.1\n"
                   "touch_aim = drag\npad_names = generic\n[game]\narena = hd\n");
  w.s.hd_arena = 1;
  ASSERT_TRUE(w.open());
  // Settings out of range stop at the nearest end: a dead zone of 0.9 shows as 50%, a touch scale
  // of 0.1 as 0.5X. The cap of 59.94 reads MAX because it equals the refresh rate in test_facts.
  // In the keyboard list WEAPON takes the fourth number and PAUSE the eighth, here 4 and 0, which
  // are A and Z.
  expect_texts(w, {
      "BOSS NAME       : JAPANESE ENGLISH ",
      "BGM VOLUME      : MIN ---------- MAX",
      "SE VOLUME       : MIN ---------- MAX",
      "BGM MODE        : LOOP  FADE  REW ",
      "SCORE RESET     : NO    YES ",
      "STAGE REPLAY    : NO    YES ",
      "GAME MODE       : < CUSTOM",
      "START TIME      :   INFINITY >",
      "TIMER MODE      : < COUNT DOWN ONLY",
      "NUMBER OF SHIPS : < 1 SHIP >",
      "SHIP EXTEND     : < BY 100 PARTS",
      "GAME PAUSE      : DISABLE  ENABLE",
      "DEFAULT ARENA   : < HD",
      "WINDOW MODE     : < FULLSCREEN",
      "ASPECT RATIO    :   4:3 >",
      "RESOLUTION      : < 1024X768",
      "RENDER SCALE    : < 400% (2560X1920)",
      "FPS CAP         : < MAX (59.94) >",
      "SHOW FPS        : < ON (GPU MS)",
      "HIDE NAMES      : < ON",
      "SHOT      (KEY) : KEY F",
      "SLOW MOVE (KEY) : KEY E",
      "WEAPON    (KEY) : KEY A",
      "PAUSE     (KEY) : KEY Z",
      "MOUSE LEFT      : < NONE",
      "MOUSE MIDDLE    : < WEAPON >",
      "MOUSE RIGHT     : < SLOW >",
      "MOUSE STEERING  :   OFF >",
      "DEADZONE        : < 50%",
      "TOUCH SPEED     :   0.5X >",
      "TOUCH AIM       : < SLOW DRAG",
      "SHOT 1          : R3",
      "SHOT 2          : NONE",
      "SHOT 3          : NONE",
      "SLOW MOVE 1     : L3",
      "SLOW MOVE 2     : NONE",
      "SLOW MOVE 3     : NONE",
      "WEAPON 1        : TOP",
      "WEAPON 2        : L1",
      "WEAPON 3        : L2",
      "BUTTON NAMES    : < GENERIC",
      "RESET TO DEFAULTS",
      "RESET TO DEFAULTS",
      "EXIT",
  });
  const OptionModel& m = w.s.options;
  EXPECT_EQ(m.values[r::kBgmVolume], 9);
  EXPECT_EQ(m.values[r::kSeVolume], 0);
  EXPECT_EQ(m.values[r::kBgmMode], 2);
  EXPECT_FLOAT_EQ(w.s.bgm_volume, 1.0f);
  EXPECT_FLOAT_EQ(w.s.se_volume, 0.0f);
  EXPECT_EQ(w.s.music_mode, 2u);
  EXPECT_EQ(w.s.option_bits & 0x7u, 0x3u);
  // The custom rule is clamped first, so a start time of -1 with no ships
  // gives one ship rather than a game without end.
  EXPECT_EQ(m.presets[4], (OptionPreset{0, 1, 1, 2}));
  // The rules put the timer mode before the start time and the preset the other way round, so 0, 1
  // in the preset becomes 1, 0 here.
  EXPECT_EQ(w.s.rule_key, rules_to_key(GameRules{1, 0, 1, 2}));
}

TEST(OptionValues, VolumesKeepTheirLowSixteenBits) {
  struct Case {
    const char* value;
    std::int16_t row;
  };
  // The number is cut to 16 signed bits before it is limited to 0 to 9: 65536 becomes 0, and 65535
  // becomes -1 and then 0, whereas limiting first would give 9 for both. Text that isn't a number
  // reads as 0, not as the default of 8.
  const Case cases[] = {{"12", 9}, {"-3", 0}, {"65545", 9}, {"65536", 0}, {"65535", 0}, {"0x5", 5}, {"junk", 0}};
  for (const Case& c : cases) {
    OptionWorld w;
    w.load(std::string("[Option]\nBGMVolume=") + c.value + "\nSEVolume=" + c.value + "\n");
    EXPECT_EQ(w.value(r::kBgmVolume), c.row) << c.value;
    EXPECT_EQ(w.value(r::kSeVolume), c.row) << c.value;
  }
}

TEST(OptionValues, GameModesGiveTheirRuleKeys) {
  struct Case {
    const char* mode;
    GameRules rules;
    const char* mode_text;
  };
  // The profile sets the custom rules in each case, yet they reach the key only with mode 4, or
  // with 12, which is limited to 4. CustomStartTimer is a position in a list of times, not
  // seconds: 9 stands for 999.
  const Case cases[] = {
      {"0", {0, 180, 0, 0}, "GAME MODE       :   NORMAL >"},
      {"1", {0, 0, 3, 2}, "GAME MODE       : < 3 SHIPS >"},
      {"2", {0, 0, 1, 0}, "GAME MODE       : < SUDDEN DEATH >"},
      {"3", {1, 300, 0, 0}, "GAME MODE       : < 5 MINUTES ATTACK >"},
      {"4", {0, 999, 9, 1}, "GAME MODE       : < CUSTOM"},
      {"-7", {0, 180, 0, 0}, "GAME MODE       :   NORMAL >"},
      {"12", {0, 999, 9, 1}, "GAME MODE       : < CUSTOM"},
  };
  for (const Case& c : cases) {
    OptionWorld w;
    w.load(std::string("[Option]\nGameMode=") + c.mode +
           "\nCustomStartTimer=9\nCustomTimerMode=0\nCustomStartPlayer=9\nCustomPlayerExtend=1\n");
    // Checked before open, since loading alone has to set the key.
    EXPECT_EQ(w.s.rule_key, rules_to_key(c.rules)) << c.mode;
    ASSERT_TRUE(w.open());
    EXPECT_EQ(w.options()->texts[r::kGameMode], c.mode_text) << c.mode;
    // Only CUSTOM lets its rows change.
    EXPECT_EQ(w.s.options.enabled[r::kStartTime], w.value(r::kGameMode) == 4) << c.mode;
  }
}

TEST(OptionValues, BossNameFollowsTheFirstNonEmptyLocale) {
  struct Case {
    const char* all;
    const char* messages;
    const char* lang;
    std::int16_t value;
  };
  // 0 is Japanese, 1 English. The first variable that isn't empty decides alone, so C in LC_ALL
  // beats a Japanese LANG. Only the first two letters count, in lower case: jaX passes, JA_JP and
  // j don't.
  const Case cases[] = {
      {nullptr, nullptr, "ja_JP.UTF-8", 0}, {"C", nullptr, "ja_JP.UTF-8", 1}, {"", "", "ja", 0},
      {"", "jaX", "en_US", 0},              {nullptr, nullptr, "j", 1},        {nullptr, nullptr, "JA_JP", 1},
      {nullptr, nullptr, nullptr, 1},
  };
  for (const Case& c : cases) {
    const auto env = [&](const char* name) -> const char* {
      const std::string_view n(name);
      return n == "LC_ALL" ? c.all : n == "LC_MESSAGES" ? c.messages : n == "LANG" ? c.lang : nullptr;
    };
    EXPECT_EQ(locale_boss_name(env), c.value) << (c.lang ? c.lang : "-");
  }
  // A stored choice wins over the locale.
  OptionWorld w;
  // load isn't used here because it passes an environment without variables, where English comes
  // out with or without a stored choice. With LANG at ja, the 1 has to come from NameEnglish.
  test::write_file(w.home / "qn.ini", "[Option]\nNameEnglish=1\n");
  w.s.profile = parse_ini(w.home / "qn.ini");
  load_option_section(w.s, [](const char* n) -> const char* { return std::string_view(n) == "LANG" ? "ja" : nullptr; });
  EXPECT_EQ(w.value(r::kBossName), 1);
}

TEST(OptionValues, OldPadSlotsAreTakenOverOnlyWithoutStoredPadLists) {
  OptionWorld w;
  w.load("[TriggerMap]\nGamepad=2 0 0 9\n");
  // Slots one, two and four are shot, slow and weapon. Each becomes the first button of its list,
  // and the other two places are emptied.
  EXPECT_EQ(w.s.settings.pad_shot, (PadList{2, kPadEmpty, kPadEmpty}));
  EXPECT_EQ(w.s.settings.pad_slow, (PadList{0, kPadEmpty, kPadEmpty}));
  EXPECT_EQ(w.s.settings.pad_weapon, (PadList{9, kPadEmpty, kPadEmpty}));

  OptionWorld stored;
  // One stored list is enough to shut out the old slots for the others too: weapon keeps its
  // default though only pad_shot is stored.
  stored.load("[TriggerMap]\nGamepad=2 0 0 9\n", "[input]\npad_shot = a, rb, rt\n");
  EXPECT_EQ(stored.s.settings.pad_shot, kDefaultPadShot);
  EXPECT_EQ(stored.s.settings.pad_weapon, kDefaultPadWeapon);
}

TEST(OptionModelTables, DisplayTabWithoutWindowChoices) {
  const std::vector<OptionTab> tabs = collect_option_tabs(false, false);
  ASSERT_EQ(tabs.size(), 7u);
  EXPECT_EQ(tabs[1].name, "DISPLAY");
  // Rows 13 to 15, window mode, aspect ratio and resolution, are left out. The list isn't sorted
  // by number: row 0, BOSS NAME, comes after 19.
  EXPECT_EQ(tabs[1].rows, (std::vector<std::uint8_t>{16, 17, 18, 19, 0, 43}));
  const OptionModel m = new_option_model();
  // A cursor is a position within its tab's rows, not a row number, and each tab starts on EXIT.
  for (std::size_t t = 0; t < m.tabs.size(); ++t) EXPECT_EQ(m.tabs[t].rows[m.cursors[t]], r::kExit);
}

}  // namespace
}  // namespace qn
