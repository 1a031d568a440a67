#pragma once
// Where the option rows' values live and how they move: read from qn.ini and
// the game settings, made to take effect, written back when the options
// screen is left. Also the shown text of every row.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "shooter/game/options/option_model.h"
#include "shooter/game/settings/screen_sizes.h"

namespace qn {

struct GameState;

using OptionTexts = std::array<std::string, kOptionRows>;

// The platform facts the display rows read; by default the process-wide
// display information.
struct DisplayFacts {
  std::optional<float> refresh_rate;
  std::optional<PixelSize> desktop;
  std::vector<PixelSize> fullscreen;  // as reported (may be empty)
};
DisplayFacts current_display_facts();

// BOSS NAME's default: 0 Japanese when the first non-empty of LC_ALL,
// LC_MESSAGES and LANG begins with "ja", else 1 English.
using EnvLookup = std::function<const char*(const char*)>;
std::int16_t locale_boss_name(const EnvLookup& env);

std::size_t current_option_row(const GameState& s);
bool on_pad_binding_row(const GameState& s);

// Start-up: the Option and TriggerMap sections, then apply_options.
void load_option_section(GameState& s, const EnvLookup& env);
void load_option_section(GameState& s);
void apply_options(GameState& s);
void save_option_section(GameState& s);

void load_settings_rows(GameState& s, const DisplayFacts& facts);
std::pair<std::uint32_t, std::uint32_t> current_display_size(const GameState& s, const DisplayFacts& facts);
void rebuild_size_lists(OptionModel& model, std::uint32_t w, std::uint32_t h, std::span<const PixelSize> reported);
void refresh_size_rows(OptionTexts& texts, GameState& s, const DisplayFacts& facts);
void apply_option_row(GameState& s, std::size_t row, std::int16_t value, const DisplayFacts& facts);
// code: a pad button code, or none for an empty slot.
void set_pad_binding(GameState& s, std::uint8_t action, std::uint8_t position, std::optional<std::uint8_t> code);
void reset_key_mouse_defaults(GameState& s, OptionTexts& texts, const DisplayFacts& facts);
void reset_pad_defaults(GameState& s, OptionTexts& texts, const DisplayFacts& facts);

// The volume of a volume row value (exactly 1 at 9).
float option_volume(std::int16_t value);

void value_row_text(OptionTexts& texts, GameState& s, std::size_t row, const DisplayFacts& facts);
void binding_row_text(OptionTexts& texts, GameState& s, std::size_t row);
// Binding rows' values from the key and pad slots, then all 44 texts.
void rebuild_row_texts(OptionTexts& texts, GameState& s, const DisplayFacts& facts);
// Values of the binding rows from the key and pad slots.
void load_binding_rows(GameState& s);

}  // namespace qn
