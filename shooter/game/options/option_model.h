#pragma once
// The options screen's fixed tables (44 rows on seven tabs) and the model the
// game state keeps for the whole run: one small value per row, the game-mode
// presets, the aspect and size lists and the cursors of the tabs.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qn {

inline constexpr std::size_t kOptionRows = 44;
inline constexpr std::size_t kOptionTabs = 7;

enum class OptionKind : std::uint32_t { Inline = 0, Custom = 1, Action = 2, PadBinding = 3, KeyBinding = 4 };

struct OptionRow {
  std::string_view label;
  std::uint32_t step_x = 0;  // inline: pixels per choice; key rows: key slot; pad rows: pad slot 0..8
  std::uint16_t count = 0;
  std::uint16_t value_offset = 0;
  OptionKind kind = OptionKind::Inline;
};

// Row ids with a meaning of their own.
namespace option_row {
inline constexpr std::size_t kBossName = 0;
inline constexpr std::size_t kBgmVolume = 1;
inline constexpr std::size_t kSeVolume = 2;
inline constexpr std::size_t kBgmMode = 3;
inline constexpr std::size_t kScoreReset = 4;
inline constexpr std::size_t kStageReplay = 5;
inline constexpr std::size_t kGameMode = 6;
inline constexpr std::size_t kStartTime = 7;
inline constexpr std::size_t kTimerMode = 8;
inline constexpr std::size_t kShips = 9;
inline constexpr std::size_t kExtend = 10;
inline constexpr std::size_t kGamePause = 11;
inline constexpr std::size_t kArena = 12;
inline constexpr std::size_t kWindowMode = 13;
inline constexpr std::size_t kAspect = 14;
inline constexpr std::size_t kResolution = 15;
inline constexpr std::size_t kRenderScale = 16;
inline constexpr std::size_t kFpsCap = 17;
inline constexpr std::size_t kShowFps = 18;
inline constexpr std::size_t kHideNames = 19;
inline constexpr std::size_t kKeyShot = 20;
inline constexpr std::size_t kMouseLeft = 24;
inline constexpr std::size_t kMouseSteering = 27;
inline constexpr std::size_t kDeadZone = 28;
inline constexpr std::size_t kTouchSpeed = 29;
inline constexpr std::size_t kTouchAim = 30;
inline constexpr std::size_t kPadFirst = 31;
inline constexpr std::size_t kPadLast = 39;
inline constexpr std::size_t kButtonNames = 40;
inline constexpr std::size_t kResetKeys = 41;
inline constexpr std::size_t kResetPad = 42;
inline constexpr std::size_t kExit = 43;
}  // namespace option_row

extern const std::array<OptionRow, kOptionRows> kOptionRowTable;

struct OptionTabDef {
  std::string_view name;
  std::vector<std::uint8_t> rows;
};
const std::array<OptionTabDef, kOptionTabs>& option_tab_table();

struct OptionTab {
  std::string name;
  std::vector<std::uint8_t> rows;  // visible row ids in order
};

// (w, h) of an aspect ratio or a pixel size offered by the display rows.
struct OptionSize {
  std::uint32_t w = 0, h = 0;
  friend bool operator==(const OptionSize&, const OptionSize&) = default;
};

using OptionPreset = std::array<std::int32_t, 4>;  // start time index, timer mode, ships, extend

struct OptionModel {
  std::vector<OptionTab> tabs;
  std::vector<OptionSize> aspects;
  std::vector<OptionSize> sizes;
  std::array<std::int16_t, kOptionRows> values{};
  std::array<OptionPreset, 5> presets{};
  std::array<std::uint16_t, kOptionRows> widths{};
  std::size_t current_tab = 0;
  std::array<std::size_t, kOptionTabs> cursors{};
  std::array<bool, kOptionRows> enabled{};
};

OptionModel new_option_model();

// caps[0]: the display mode may be chosen; caps[1]: the window size may.
bool option_row_visible(std::size_t row, bool mode_choice, bool size_choice);
std::vector<std::uint8_t> visible_option_rows(std::size_t tab, bool mode_choice, bool size_choice);
std::vector<OptionTab> collect_option_tabs(bool mode_choice, bool size_choice);

// Rows 7..10 from preset `mode` (0..4); they are enabled only for CUSTOM.
void select_game_mode(OptionModel& model, std::int32_t mode);

// Seconds of a START TIME value 0..9.
std::int16_t start_time_seconds(std::int32_t index);

bool is_inline_row(std::size_t row);
bool is_value_row(std::size_t row);
bool is_binding_row(std::size_t row);
bool is_pad_row(std::size_t row);
bool is_key_row(std::size_t row);
// The row's number of values; the aspect and size rows count their lists (at least 1).
std::int32_t option_value_count(const OptionModel& model, std::size_t row);

// Value tables of the settings rows.
extern const std::array<float, 10> kRenderScales;
extern const std::array<float, 10> kDeadZones;
extern const std::array<float, 7> kTouchSpeeds;
// Pad button codes of pad row values 1..10.
extern const std::array<std::uint8_t, 10> kPadValueCodes;
// 0 for an empty slot or a code no pad row value stands for.
std::int16_t pad_code_value(std::uint8_t code);
// 0 for a key slot code outside 12..19.
std::int16_t key_code_value(std::uint8_t code);

}  // namespace qn
