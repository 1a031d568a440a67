/*
 * Converts button numbers between the two setting texts and the 16-byte config: parse_key_config
 * fills slots 0 to 7 from the keyboard text and 8 to 15 from the gamepad text, and join_key_config
 * writes them back. Keyboard numbers are stored 12 higher than they are written, pad numbers as
 * they stand. Parsing touches only the slots whose word passes, so the caller must hand in a
 * config that already holds usable values.
 */
#include "shooter/game/input/key_config.h"

#include <cstdint>
#include <optional>

#include "shooter/game/settings/text_fold.h"

namespace qn {
namespace {

constexpr std::string_view kOldKeys = "ZXSDAWEF";

// An optional sign, then at least one digit and nothing else; fits in i32.
std::optional<std::int32_t> parse_i32(std::string_view t) {
  bool negative = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  if (t.empty()) return std::nullopt;
  std::int64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
    // Checked at each digit, so a long run of digits cannot overflow the 64-bit sum. 2147483648
    // still passes here because it is valid after a minus sign.
    if (v > 2147483648LL) return std::nullopt;
  }
  if (negative) v = -v;
  if (v > 2147483647LL) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

std::optional<std::uint8_t> parse_u8(std::string_view t) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
    if (v > 255) return std::nullopt;
  }
  return static_cast<std::uint8_t>(v);
}

std::string join(const std::array<std::uint8_t, 8>& values) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ' ';
    out += std::to_string(values[i]);
  }
  return out;
}

}  // namespace

void parse_key_config(KeyConfig& config, std::string_view keyboard, std::string_view gamepad) {
  const auto keys = split_white_space(keyboard);
  for (std::size_t i = 0; i < keys.size() && i < 8; ++i) {
    // Word i belongs to slot i, and a bad word still uses up its place: "3 x 5" sets slots 0 and 2
    // to 15 and 17 and leaves slot 1.
    const auto v = parse_i32(keys[i]);
    if (v && *v >= 0 && *v <= 7) config[i] = static_cast<std::uint8_t>(12 + *v);
  }
  const auto pads = split_white_space(gamepad);
  for (std::size_t i = 0; i < pads.size() && i < 8; ++i) {
    const auto v = parse_u8(pads[i]);
    if (v && *v <= 9) config[8 + i] = *v;
  }
}

std::pair<std::string, std::string> join_key_config(const KeyConfig& config) {
  std::array<std::uint8_t, 8> keys{}, pads{};
  for (std::size_t i = 0; i < 8; ++i) {
    const std::uint8_t k = config[i];
    // Keys outside the eight old ones have no old index: written as Z.
    keys[i] = k >= 13 && k <= 19 ? static_cast<std::uint8_t>(k - 12) : 0;
    pads[i] = config[8 + i];
  }
  return {join(keys), join(pads)};
}

std::string key_config_label(std::uint8_t value) {
  // The pad bit is tested before the key index: 0x80 gives "1 " and 0x89 gives "10".
  if (value & 0x80) {
    std::string n = std::to_string((value & 0x7f) + 1);
    n.resize(2, ' ');
    return n;
  }
  if (value < 8) return std::string(1, kOldKeys[value]) + " ";
  return "  ";
}

}  // namespace qn
