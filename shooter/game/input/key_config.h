#pragma once
// The older game's button assignment, kept as 16 bytes: the game key index
// of each button 0..7, then the older game's pad button number of each. It is
// read from and written to the TriggerMap texts of qn.ini.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace qn {

using KeyConfig = std::array<std::uint8_t, 16>;

// Keys Z X S D A W E F on buttons 0..7 (game keys 12..19); pads 0..7.
inline constexpr KeyConfig kDefaultKeyConfig{12, 13, 14, 15, 16, 17, 18, 19, 0, 1, 2, 3, 4, 5, 6, 7};

// Updates the slots in place from the Keyboard and Gamepad texts; words that
// do not read, or read out of range, leave their slot. Never fails.
void parse_key_config(KeyConfig& config, std::string_view keyboard, std::string_view gamepad);
// (Keyboard text, Gamepad text), numbers joined by single blanks.
std::pair<std::string, std::string> join_key_config(const KeyConfig& config);
// Two characters for the options screen: "Z " for an old key index, the
// number of a pad button (bit 0x80) plus one, or two blanks.
std::string key_config_label(std::uint8_t value);

}  // namespace qn
