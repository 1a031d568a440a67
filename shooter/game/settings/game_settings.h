#pragma once
// The game's working copy of the player's settings outside the older game's
// options. The display record and the store's reader and writer join it in
// this folder; the fields here are the ones the game step and the screens
// read, with their defaults.
#include <array>
#include <cstdint>
#include <optional>

#include "engine/app/input_state.h"

namespace qn {

enum class InputGuideMode : std::uint8_t { Touch = 0, Always = 1, Off = 2 };
enum class MouseAction : std::uint8_t { Shot = 0, Slow = 1, Weapon = 2, Pause = 3, None = 4 };
enum class TouchAim : std::uint8_t { Button = 0, Finger = 1, Drag = 2 };

inline constexpr std::uint8_t kPadEmpty = 255;

struct GameSettings {
  std::optional<float> gpu_ms;
  double fps_custom = 90.0;
  float dead_zone = 0.35f;
  float touch_scale = 1.0f;
  float fps = 0.0f;
  float frame_ms = 0.0f;
  bool display_changed = false;
  bool mouse_steering = true;
  bool pad_lists_custom = false;
  bool input_changed = true;
  bool perf_overlay = false;
  bool sprite_cache = true;
  bool analytic_shapes = true;
  // Platform capabilities; all clear means a mobile platform.
  std::array<bool, 3> caps{true, true, true};
  bool hide_names = false;
  InputGuideMode input_guide = InputGuideMode::Touch;
  std::optional<InputDevice> guide_device;  // forced by the command line
  std::array<std::uint8_t, 3> pad_shot{0, 5, 15};
  std::array<std::uint8_t, 3> pad_slow{1, kPadEmpty, kPadEmpty};
  std::array<std::uint8_t, 3> pad_weapon{3, 4, 14};
  MouseAction mouse_left = MouseAction::Shot;
  MouseAction mouse_middle = MouseAction::Weapon;
  MouseAction mouse_right = MouseAction::Slow;
  std::uint8_t pad_names = 0;  // 0 auto
  TouchAim touch_aim = TouchAim::Finger;

  bool is_mobile() const { return !caps[0] && !caps[1] && !caps[2]; }
};

inline GameSettings default_game_settings() { return GameSettings{}; }

}  // namespace qn
