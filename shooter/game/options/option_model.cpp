/*
 * Defines the option rows, groups them into tabs and builds the model that holds their values.
 * Everything is addressed by row number: the tab lists, the ids in option_row and the model's
 * arrays share one numbering. Visibility filters the tab lists into the tabs a player sees, while
 * the lookup functions turn stored codes and indexes into row values and back.
 */
#include "shooter/game/options/option_model.h"

#include <algorithm>

namespace qn {

using K = OptionKind;

// A row's position here is its id, so inserting or moving a row means changing option_row and the
// tab lists as well. The second number depends on the kind: BGM MODE moves 48 pixels per choice,
// so its third choice lies 96 pixels after the first, while the 3 of WEAPON (KEY) is a key slot.
const std::array<OptionRow, kOptionRows> kOptionRowTable{{
    {"BOSS NAME       : JAPANESE ENGLISH ", 72, 2, 0, K::Inline},
    {"BGM VOLUME      : MIN ---------- MAX", 8, 10, 32, K::Inline},
    {"SE VOLUME       : MIN ---------- MAX", 8, 10, 32, K::Inline},
    {"BGM MODE        : LOOP  FADE  REW ", 48, 3, 0, K::Inline},
    {"SCORE RESET     : NO    YES ", 48, 2, 0, K::Inline},
    {"STAGE REPLAY    : NO    YES ", 48, 2, 0, K::Inline},
    {"GAME MODE       : ", 0, 5, 16, K::Custom},
    {"START TIME      : ", 0, 10, 16, K::Custom},
    {"TIMER MODE      : ", 0, 2, 16, K::Custom},
    {"NUMBER OF SHIPS : ", 0, 10, 16, K::Custom},
    {"SHIP EXTEND     : ", 0, 3, 16, K::Custom},
    {"GAME PAUSE      : DISABLE  ENABLE", 72, 2, 0, K::Inline},
    {"DEFAULT ARENA   : ", 0, 2, 16, K::Custom},
    {"WINDOW MODE     : ", 0, 3, 16, K::Custom},
    {"ASPECT RATIO    : ", 0, 1, 16, K::Custom},
    {"RESOLUTION      : ", 0, 1, 16, K::Custom},
    {"RENDER SCALE    : ", 0, 10, 16, K::Custom},
    {"FPS CAP         : ", 0, 8, 16, K::Custom},
    {"SHOW FPS        : ", 0, 3, 16, K::Custom},
    {"HIDE NAMES      : ", 0, 2, 16, K::Custom},
    {"SHOT      (KEY) : ", 0, 0, 0, K::KeyBinding},
    {"SLOW MOVE (KEY) : ", 1, 0, 0, K::KeyBinding},
    {"WEAPON    (KEY) : ", 3, 0, 0, K::KeyBinding},
    {"PAUSE     (KEY) : ", 7, 0, 0, K::KeyBinding},
    {"MOUSE LEFT      : ", 0, 5, 16, K::Custom},
    {"MOUSE MIDDLE    : ", 0, 5, 16, K::Custom},
    {"MOUSE RIGHT     : ", 0, 5, 16, K::Custom},
    {"MOUSE STEERING  : ", 0, 2, 16, K::Custom},
    {"DEADZONE        : ", 0, 10, 16, K::Custom},
    {"TOUCH SPEED     : ", 0, 7, 16, K::Custom},
    {"TOUCH AIM       : ", 0, 3, 16, K::Custom},
    {"SHOT 1          : ", 0, 0, 0, K::PadBinding},
    {"SHOT 2          : ", 1, 0, 0, K::PadBinding},
    {"SHOT 3          : ", 2, 0, 0, K::PadBinding},
    {"SLOW MOVE 1     : ", 3, 0, 0, K::PadBinding},
    {"SLOW MOVE 2     : ", 4, 0, 0, K::PadBinding},
    {"SLOW MOVE 3     : ", 5, 0, 0, K::PadBinding},
    {"WEAPON 1        : ", 6, 0, 0, K::PadBinding},
    {"WEAPON 2        : ", 7, 0, 0, K::PadBinding},
    {"WEAPON 3        : ", 8, 0, 0, K::PadBinding},
    {"BUTTON NAMES    : ", 0, 6, 16, K::Custom},
    {"RESET TO DEFAULTS", 0, 0, 0, K::Action},
    {"RESET TO DEFAULTS", 0, 0, 0, K::Action},
    {"EXIT", 0, 0, 0, K::Action},
}};

const std::array<OptionTabDef, kOptionTabs>& option_tab_table() {
  // Each list ends with row 43, EXIT, which collect_option_tabs and the starting cursors rely on.
  // List order is screen order and need not follow the ids: RECORDS shows row 5 before row 4, and
  // PAD places row 28 after row 39. Rows 41 and 42 share a label but are separate ids, one for
  // KB/M and one for PAD.
  static const std::array<OptionTabDef, kOptionTabs> tabs{{
      {"GAME", {6, 7, 8, 9, 10, 11, 12, 43}},
      {"DISPLAY", {13, 14, 15, 16, 17, 18, 19, 0, 43}},
      {"AUDIO", {1, 2, 3, 43}},
      {"KB/M", {20, 21, 22, 23, 24, 25, 26, 27, 41, 43}},
      {"PAD", {31, 32, 33, 34, 35, 36, 37, 38, 39, 28, 40, 42, 43}},
      {"TOUCH", {29, 30, 43}},
      {"RECORDS", {5, 4, 43}},
  }};
  return tabs;
}

const std::array<float, 10> kRenderScales{0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f, 2.5f, 3.0f, 4.0f};
const std::array<float, 10> kDeadZones{0.05f, 0.10f, 0.15f, 0.20f, 0.25f, 0.30f, 0.35f, 0.40f, 0.45f, 0.50f};
const std::array<float, 7> kTouchSpeeds{0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 2.0f, 3.0f};
const std::array<std::uint8_t, 10> kPadValueCodes{0, 1, 2, 3, 4, 5, 14, 15, 8, 9};

namespace {
constexpr std::array<std::int16_t, 10> kStartTimes{0, 10, 30, 60, 120, 180, 240, 300, 600, 999};
}  // namespace

std::int16_t start_time_seconds(std::int32_t index) {
  // Clamping comes before the cast, since a negative index would turn into a huge unsigned one.
  // Index 4 gives 120 seconds, -1 gives 0 and 12 gives 999.
  return kStartTimes[static_cast<std::size_t>(std::clamp(index, 0, 9))];
}

bool is_inline_row(std::size_t row) { return row < kOptionRows && kOptionRowTable[row].kind == K::Inline; }
bool is_value_row(std::size_t row) {
  return row < kOptionRows && (kOptionRowTable[row].kind == K::Inline || kOptionRowTable[row].kind == K::Custom);
}
bool is_pad_row(std::size_t row) { return row < kOptionRows && kOptionRowTable[row].kind == K::PadBinding; }
bool is_key_row(std::size_t row) { return row < kOptionRows && kOptionRowTable[row].kind == K::KeyBinding; }
bool is_binding_row(std::size_t row) { return is_pad_row(row) || is_key_row(row); }

// The aspect and resolution lists are filled at run time, so their table count of 1 is not used;
// an empty list still counts as one value. Key, pad and action rows give 0, as does a row past the
// table.
std::int32_t option_value_count(const OptionModel& model, std::size_t row) {
  if (row == option_row::kAspect) return std::max<std::int32_t>(1, static_cast<std::int32_t>(model.aspects.size()));
  if (row == option_row::kResolution) return std::max<std::int32_t>(1, static_cast<std::int32_t>(model.sizes.size()));
  return row < kOptionRows ? kOptionRowTable[row].count : 0;
}

// The value is the code's position plus one, which leaves 0 free for no match. Code 0 is a real
// button and gives 1, code 14 gives 7, and code 10 is not listed and gives 0.
std::int16_t pad_code_value(std::uint8_t code) {
  for (std::size_t i = 0; i < kPadValueCodes.size(); ++i) {
    if (kPadValueCodes[i] == code) return static_cast<std::int16_t>(i + 1);
  }
  return 0;
}

// Codes 12 to 19 become 0 to 7, so 15 gives 3. Code 12 shares the result 0 with codes outside the
// range.
std::int16_t key_code_value(std::uint8_t code) {
  return code >= 12 && code <= 19 ? static_cast<std::int16_t>(code - 12) : 0;
}

bool option_row_visible(std::size_t row, bool mode_choice, bool size_choice) {
  if (row == option_row::kWindowMode) return mode_choice;
  if (row == option_row::kAspect || row == option_row::kResolution) return size_choice;
  return true;
}

std::vector<std::uint8_t> visible_option_rows(std::size_t tab, bool mode_choice, bool size_choice) {
  std::vector<std::uint8_t> rows;
  if (tab >= kOptionTabs) return rows;
  for (std::uint8_t r : option_tab_table()[tab].rows) {
    if (option_row_visible(r, mode_choice, size_choice)) rows.push_back(r);
  }
  return rows;
}

std::vector<OptionTab> collect_option_tabs(bool mode_choice, bool size_choice) {
  std::vector<OptionTab> tabs;
  for (std::size_t t = 0; t < kOptionTabs; ++t) {
    std::vector<std::uint8_t> rows = visible_option_rows(t, mode_choice, size_choice);
    // EXIT is visible in each tab, so a single remaining row would mean a tab with nothing to set.
    // With both choices off, DISPLAY drops from nine rows to six and stays.
    if (rows.size() >= 2) tabs.push_back(OptionTab{std::string(option_tab_table()[t].name), std::move(rows)});
  }
  return tabs;
}

void select_game_mode(OptionModel& model, std::int32_t mode) {
  const std::size_t m = static_cast<std::size_t>(std::clamp(mode, 0, 4));
  // Relies on rows 7 to 10 having consecutive ids in the order of the preset's fields. Mode 1
  // writes 0, 0, 3, 2. Values edited for mode 4 must also be stored in presets[4], or choosing
  // that mode again overwrites them. The GAME MODE row itself is left to the caller.
  for (std::size_t i = 0; i < 4; ++i) {
    model.values[option_row::kStartTime + i] = static_cast<std::int16_t>(model.presets[m][i]);
    model.enabled[option_row::kStartTime + i] = m == 4;
  }
}

OptionModel new_option_model() {
  OptionModel m;
  m.tabs = collect_option_tabs(true, true);
  // The first number of each preset is a start time index, not seconds: 5 stands for 180 and 7 for
  // 300.
  m.presets = {{{5, 0, 0, 0}, {0, 0, 3, 2}, {0, 0, 1, 0}, {7, 1, 0, 0}, {5, 0, 0, 0}}};
  m.widths.fill(8);
  m.widths[option_row::kBossName] = 64;
  m.widths[option_row::kBgmVolume] = 8;
  m.widths[option_row::kSeVolume] = 8;
  m.widths[option_row::kBgmMode] = 32;
  m.widths[option_row::kScoreReset] = 32;
  m.widths[option_row::kStageReplay] = 32;
  m.widths[option_row::kGamePause] = 56;
  // Starts each cursor on EXIT, the last row. The subtraction cannot wrap because a collected tab
  // has at least two rows.
  for (std::size_t t = 0; t < m.tabs.size(); ++t) m.cursors[t] = m.tabs[t].rows.size() - 1;
  m.enabled.fill(true);
  return m;
}

}  // namespace qn
