/*
 * Turns binding texts and action names into the small codes that bindings store, and builds and
 * edits the list of bindings. A text such as "pad:rb" is cleaned by parse_binding_source and its
 * name looked up in the table of its source, while parse_action reads the action it drives. The
 * codes are positions in the device snapshot, so the input mapper tests them directly and gets the
 * held bit from action_bit. The functions share only constant tables and can be called in any
 * order.
 */
#include "engine/app/bindings.h"

#include <algorithm>
#include <array>
#include <string>

namespace qn {
namespace {

struct Named {
  std::string_view name;
  std::uint8_t code;
};

// Codes run from 0 to 26 and index PlatformInput::keys, so a new code also needs a larger
// kGameKeyCount: the mapper treats a code past it as not pressed. Names must be lower case, since
// binding texts are lowered before the lookup.
constexpr Named kKeyNames[] = {
    {"up", 0},    {"down", 1},    {"left", 2},    {"right", 3},  {"kp1", 4},     {"kp2", 5},   {"kp3", 6},
    {"kp4", 7},   {"kp6", 8},     {"kp7", 9},     {"kp8", 10},   {"kp9", 11},    {"z", 12},    {"x", 13},
    {"s", 14},    {"d", 15},      {"a", 16},      {"w", 17},     {"e", 18},      {"f", 19},    {"esc", 20},
    {"escape", 20}, {"f12", 21},  {"enter", 22},  {"return", 22}, {"space", 23}, {"q", 24},    {"pageup", 25},
    {"pagedown", 26},
};

// The first name of each code is the one the program writes.
constexpr Named kPadNames[] = {
    {"a", 0},     {"south", 0},        {"b", 1},     {"east", 1},          {"x", 2},       {"west", 2},
    {"y", 3},     {"north", 3},        {"lb", 4},    {"leftshoulder", 4},  {"rb", 5},      {"rightshoulder", 5},
    {"back", 6},  {"select", 6},       {"start", 7}, {"ls", 8},            {"leftstick", 8}, {"rs", 9},
    {"rightstick", 9}, {"dpup", 10},   {"dpdown", 11}, {"dpleft", 12},     {"dpright", 13}, {"lt", 14},
    {"lefttrigger", 14}, {"rt", 15},   {"righttrigger", 15},
};

// The codes are bit numbers in PlatformInput::mouse_buttons, so right is 2 and middle is 1.
constexpr Named kMouseNames[] = {{"left", 0}, {"middle", 1}, {"right", 2}};

// Rows by code, columns by PadStyle (generic, Xbox, Steam Deck, PlayStation, Nintendo).
constexpr std::array<std::array<std::string_view, 5>, 16> kPadLabels{{
    {"BOTTOM", "A", "A", "CROSS", "B"},
    {"RIGHT", "B", "B", "CIRCLE", "A"},
    {"LEFT", "X", "X", "SQUARE", "Y"},
    {"TOP", "Y", "Y", "TRIANGLE", "X"},
    {"L1", "LB", "L1", "L1", "L"},
    {"R1", "RB", "R1", "R1", "R"},
    {"SELECT", "BACK", "VIEW", "SHARE", "-"},
    {"START", "START", "MENU", "OPTIONS", "+"},
    {"L3", "LS", "L3", "L3", "LS"},
    {"R3", "RS", "R3", "R3", "RS"},
    {"UP", "UP", "UP", "UP", "UP"},
    {"DOWN", "DOWN", "DOWN", "DOWN", "DOWN"},
    {"LEFT", "LEFT", "LEFT", "LEFT", "LEFT"},
    {"RIGHT", "RIGHT", "RIGHT", "RIGHT", "RIGHT"},
    {"L2", "LT", "L2", "L2", "ZL"},
    {"R2", "RT", "R2", "R2", "ZR"},
}};

// Exact match from the top of the table; several names may share a code, and an unknown name gives
// nullopt.
template <std::size_t N>
std::optional<std::uint8_t> look_up(const Named (&table)[N], std::string_view name) {
  for (const Named& n : table) {
    if (n.name == name) return n.code;
  }
  return std::nullopt;
}

// The button number b counts only with BindAction::Button; for the other actions it stays 0.
Binding key(std::uint8_t k, BindAction a, std::uint8_t b = 0) { return {BindSource::Key, k, a, b}; }
Binding pad(std::uint8_t c, BindAction a, std::uint8_t b = 0) { return {BindSource::Pad, c, a, b}; }
Binding mouse(std::uint8_t c, std::uint8_t b) { return {BindSource::Mouse, c, BindAction::Button, b}; }

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// A one-byte unsigned decimal: digits, leading zeros allowed, an optional "+".
std::optional<std::uint32_t> parse_small_u8(std::string_view t) {
  // Just one sign is dropped, so "+7" gives 7, while "+" alone and "++7" are refused.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
    // Tested after each digit, so v never passes 2559 and a long run of digits cannot overflow:
    // "256" fails at its last digit, "007" gives 7.
    if (v > 255) return std::nullopt;
  }
  return v;
}

}  // namespace

std::uint32_t action_bit(BindAction action, std::uint8_t button) {
  switch (action) {
    case BindAction::Up: return action::kUp;
    case BindAction::Down: return action::kDown;
    case BindAction::Left: return action::kLeft;
    case BindAction::Right: return action::kRight;
    // Button 8 would shift 0x100 to 0x10000, which is the quit bit, so numbers past 7 give no bit
    // at all.
    case BindAction::Button: return button < 8 ? action::button(button) : 0;
    case BindAction::Quit: return action::kQuit;
    case BindAction::Reset: return action::kReset;
  }
  // Reached only by a value outside the enum; a zero bit leaves the held mask unchanged.
  return 0;
}

InputSettings default_input_settings() {
  using A = BindAction;
  InputSettings s;
  // The numbers are codes from the tables above. One button may have several inputs: pad 0, 5 and
  // 15 (a, rb, rt) all press button 0, and so do the left mouse button, key z and touch.
  s.bindings = {
      key(0, A::Up),       key(1, A::Down),      key(2, A::Left),      key(3, A::Right),
      key(20, A::Quit),    key(21, A::Reset),    pad(10, A::Up),       pad(11, A::Down),
      pad(12, A::Left),    pad(13, A::Right),    mouse(0, 0),          mouse(2, 1),
      mouse(1, 3),         {BindSource::Touch, 0, A::Button, 0},
      key(12, A::Button, 0), key(13, A::Button, 1), key(14, A::Button, 2), key(15, A::Button, 3),
      key(16, A::Button, 4), key(17, A::Button, 5), key(18, A::Button, 6), key(19, A::Button, 7),
      pad(0, A::Button, 0),  pad(5, A::Button, 0),  pad(15, A::Button, 0), pad(1, A::Button, 1),
      pad(3, A::Button, 3),  pad(4, A::Button, 3),  pad(14, A::Button, 3), pad(7, A::Button, 7),
  };
  return s;
}

// Only key bindings of button n go; its pad, mouse and touch bindings stay. Key k keeps what it
// already did: with the defaults, giving button 1 key 12 makes that key press buttons 0 and 1.
void set_key_button(InputSettings& settings, std::uint8_t n, std::uint8_t k) {
  std::erase_if(settings.bindings, [n](const Binding& b) {
    return b.source == BindSource::Key && b.action == BindAction::Button && b.button == n;
  });
  settings.bindings.push_back(key(k, BindAction::Button, n));
}

// An empty list leaves button n without a pad binding.
void set_pad_buttons(InputSettings& settings, std::uint8_t n, std::span<const std::uint8_t> codes) {
  std::erase_if(settings.bindings, [n](const Binding& b) {
    return b.source == BindSource::Pad && b.action == BindAction::Button && b.button == n;
  });
  for (std::uint8_t c : codes) settings.bindings.push_back(pad(c, BindAction::Button, n));
}

std::optional<ParsedAction> parse_action(std::string_view name) {
  using A = BindAction;
  if (name == "up") return ParsedAction{A::Up, 0};
  if (name == "down") return ParsedAction{A::Down, 0};
  if (name == "left") return ParsedAction{A::Left, 0};
  if (name == "right") return ParsedAction{A::Right, 0};
  if (name == "shot" || name == "confirm") return ParsedAction{A::Button, 0};
  if (name == "slow" || name == "laser" || name == "cancel") return ParsedAction{A::Button, 1};
  if (name == "weapon") return ParsedAction{A::Button, 3};
  if (name == "pause") return ParsedAction{A::Button, 7};
  if (name == "quit") return ParsedAction{A::Quit, 0};
  if (name == "reset") return ParsedAction{A::Reset, 0};
  constexpr std::string_view kTrigger = "trigger";
  if (name.starts_with(kTrigger)) {
    // The number follows directly: "trigger3" gives button 3, and so do "trigger03" and
    // "trigger+3". "trigger" alone and "trigger8" fall through to nullopt.
    const auto n = parse_small_u8(name.substr(kTrigger.size()));
    if (n && *n < 8) return ParsedAction{A::Button, static_cast<std::uint8_t>(*n)};
  }
  return std::nullopt;
}

// " Pad:RB " becomes "pad:rb" and gives (Pad, 5). Only the ends are trimmed, so "pad: rb" looks up
// " rb" and fails.
std::optional<std::pair<BindSource, std::uint8_t>> parse_binding_source(std::string_view text) {
  while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
  // Lowering needs a copy, as the caller's text is only viewed. Results hold codes rather than
  // views, so nothing refers to the copy after the return.
  std::string t(text);
  for (char& c : t) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const std::string_view v = t;
  if (v == "touch") return std::pair{BindSource::Touch, std::uint8_t{0}};
  // A wrong prefix and an unknown name both give nullopt. The chain below can go on after either,
  // because no text starts with two of the prefixes.
  const auto with = [&](std::string_view prefix, BindSource source,
                        std::optional<std::uint8_t> (*parse)(std::string_view))
      -> std::optional<std::pair<BindSource, std::uint8_t>> {
    if (!v.starts_with(prefix)) return std::nullopt;
    const auto code = parse(v.substr(prefix.size()));
    if (!code) return std::nullopt;
    return std::pair{source, *code};
  };
  if (auto r = with("key:", BindSource::Key, parse_key_name)) return r;
  if (auto r = with("pad:", BindSource::Pad, parse_pad_button)) return r;
  if (auto r = with("mouse:", BindSource::Mouse, parse_mouse_button)) return r;
  return std::nullopt;
}

std::optional<std::uint8_t> parse_key_name(std::string_view name) { return look_up(kKeyNames, name); }
std::optional<std::uint8_t> parse_pad_button(std::string_view name) { return look_up(kPadNames, name); }
std::optional<std::uint8_t> parse_mouse_button(std::string_view name) { return look_up(kMouseNames, name); }

// Several names share a code and the first row wins, so the order in kPadNames decides what is
// written: code 5 gives "rb". The view refers to a string literal and stays valid.
std::string_view pad_button_name(std::uint8_t code) {
  for (const Named& n : kPadNames) {
    if (n.code == code) return n.name;
  }
  return {};
}

std::string_view pad_button_label(std::uint8_t code, PadStyle style) {
  const auto s = static_cast<std::size_t>(style);
  // Both indexes are checked before the table is read, 5 being its number of columns. Code 0 in
  // style Nintendo (4) gives "B".
  if (code >= kPadLabels.size() || s >= 5) return {};
  return kPadLabels[code][s];
}

}  // namespace qn
