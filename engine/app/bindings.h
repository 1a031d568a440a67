#pragma once
// Bindings: one physical input (a game key, a pad button, a mouse button, or
// touch as a whole) tied to one action, and the tuning values the input
// mapper applies with them. The vocabulary of the binding texts and the pad
// button labels per pad style live here too. Reading them from the settings
// file is the settings folder's (it owns the store).
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/app/input_state.h"

namespace qn {

enum class BindSource : std::uint8_t { Key = 0, Pad = 1, Mouse = 2, Touch = 3, Unset = 255 };
enum class BindAction : std::uint8_t { Up = 0, Down = 1, Left = 2, Right = 3, Button = 4, Quit = 5, Reset = 6 };

struct Binding {
  BindSource source = BindSource::Unset;
  std::uint8_t code = 0;  // game key index, pad button code, or mouse 0 left 1 middle 2 right
  BindAction action = BindAction::Up;
  std::uint8_t button = 0;  // 0..7 for BindAction::Button
  friend bool operator==(const Binding&, const Binding&) = default;
};
static_assert(sizeof(Binding) == 4);

struct InputSettings {
  std::vector<Binding> bindings;
  float dead_zone = 0.35f;   // radial, on pad sticks
  float touch_scale = 1.0f;  // factor on finger and touchpad drags
  bool mouse_steering = true;
  bool touch = true;
  // Set by the game before every step while a fixed 640-wide menu shows.
  bool ui_mode = false;
};

// The action bit of a binding in InputState::held (0 for an unknown action).
std::uint32_t action_bit(BindAction action, std::uint8_t button);

// The 30 built-in bindings and the default tuning values.
InputSettings default_input_settings();

// Replaces the key bindings of button n by one from game key `key`.
void set_key_button(InputSettings& settings, std::uint8_t n, std::uint8_t key);
// Replaces the pad bindings of button n by one per code, in list order.
void set_pad_buttons(InputSettings& settings, std::uint8_t n, std::span<const std::uint8_t> codes);

struct ParsedAction {
  BindAction action = BindAction::Up;
  std::uint8_t button = 0;
  friend bool operator==(const ParsedAction&, const ParsedAction&) = default;
};
// "up".."right", "shot"/"confirm", "slow"/"laser"/"cancel", "weapon",
// "pause", "quit", "reset", "trigger" + 0..7; exact lower case.
std::optional<ParsedAction> parse_action(std::string_view name);
// "touch", "key:NAME", "pad:NAME", "mouse:NAME", after trimming and lowering
// ASCII letters; gives (source, code).
std::optional<std::pair<BindSource, std::uint8_t>> parse_binding_source(std::string_view text);
// Exact lower-case names.
std::optional<std::uint8_t> parse_key_name(std::string_view name);
std::optional<std::uint8_t> parse_pad_button(std::string_view name);
std::optional<std::uint8_t> parse_mouse_button(std::string_view name);
// The first name of a pad button code ("a", "rb", ...); "" past 15.
std::string_view pad_button_name(std::uint8_t code);
// What screens print for a pad button code in a style; "" past 15.
std::string_view pad_button_label(std::uint8_t code, PadStyle style);

}  // namespace qn
