#pragma once
// Gesture and pointer state of the game's own input, kept at the start of
// the game state. The button words themselves (keys, edges, pause mask,
// quit and reset) are fields of the game state.
#include <array>
#include <cstdint>
#include <optional>

#include "engine/app/input_state.h"
#include "engine/gfx/canvas/vec2.h"
#include "shooter/game/settings/game_settings.h"

namespace qn {

struct FingerTracker {
  bool active = false;
  std::uint64_t finger = 0;
  std::uint32_t frames = 0;
  float distance = 0;
  Vec2 last;
};

struct AreaRect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct GameInput {
  FingerTracker tracker;
  std::optional<std::uint64_t> button_finger;
  std::optional<float> wheel_prev;
  Vec2 drag_acc;
  Vec2 swipe_acc;
  std::array<std::uint64_t, 4> prev_ids{};
  std::uint64_t prev_count = 0;
  std::uint32_t aim_frames = 0;
  float aim_dist = 0;
  Vec2 aim_pos;
  Vec2 tap_origin;
  // The player's screen point, set by the application's update each step.
  std::uint32_t has_player = 0;
  Vec2 player_pos;
  std::optional<AreaRect> button_area;
  float swipe_dist = 0;
  std::uint32_t swipe_frames = 0;
  float wheel_acc = 0;
  std::uint32_t wheel_cooldown = 0;
  std::uint32_t double_tap_window = 0;
  float drag_speed = 0;
  bool swiping = false;
  bool fire_off = false;
  bool double_tap = false;
  TouchAim touch_aim = TouchAim::Finger;
  PlatformInput snapshot;
};

}  // namespace qn
