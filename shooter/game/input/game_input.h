#pragma once
// The game's own input, made once per step from the mapped InputState: the
// 16-bit button word with its new presses, the quit and reset edges, and
// the touch gestures of a shooter on a screen without buttons (drag
// steering, mouse steering, the on-screen fire button, second-finger taps
// and holds, double taps, wheel notches, menu swipes and taps).
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/app/input_state.h"
#include "engine/gfx/canvas/vec2.h"
#include "shooter/game/settings/game_settings.h"

namespace qn {

// Bits of the game's button word; the same values as InputState's action bits.
namespace game_key {
inline constexpr std::uint16_t kUp = 0x1, kDown = 0x2, kLeft = 0x4, kRight = 0x8;
inline constexpr std::uint16_t kShot = 0x100, kSlow = 0x200, kWeapon = 0x800, kPause = 0x8000;
}  // namespace game_key

struct FingerTracker {
  bool active = false;
  std::uint64_t finger = 0;
  std::uint32_t frames = 0;
  float distance = 0;
  Vec2 last;
};

struct AreaRect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool contains(Vec2 p) const { return x0 <= p.x && p.x < x1 && y0 <= p.y && p.y < y1; }
  friend bool operator==(const AreaRect&, const AreaRect&) = default;
};

// Gesture and pointer state, kept at the start of the game state.
struct GameInput {
  FingerTracker tracker;
  std::optional<std::uint64_t> button_finger;  // pressed the fire button
  std::optional<float> wheel_prev;
  Vec2 drag_acc;  // drag not yet turned into steps
  Vec2 swipe_acc;
  std::array<std::uint64_t, 4> prev_ids{};
  std::uint64_t prev_count = 0;
  std::uint32_t aim_frames = 0;
  float aim_dist = 0;
  Vec2 aim_pos;
  Vec2 tap_origin;  // where the last aim touch ended
  // The player's screen point, set before each step.
  std::uint32_t has_player = 0;
  Vec2 player_pos;
  std::optional<AreaRect> button_area;  // the on-screen fire button
  float swipe_dist = 0;
  std::uint32_t swipe_frames = 0;
  float wheel_acc = 0;
  std::uint32_t wheel_cooldown = 0;
  std::uint32_t double_tap_window = 0;
  float drag_speed = 0;  // smoothed drag length per step of the aim finger
  bool swiping = false;
  bool fire_off = false;
  bool double_tap = false;
  TouchAim touch_aim = TouchAim::Finger;
  PlatformInput snapshot;  // the step's raw devices, for pad capture and labels
};

// The button words of the step. The game state keeps them under the
// simulation's names (keys, key_edges, prev_keys, ...); the application
// hands them in and takes them back around game_input.
struct ButtonWords {
  std::uint64_t button_count = 8;
  std::uint16_t button_word = 0;
  std::uint16_t new_presses = 0;
  std::uint16_t prev_word = 0;
  bool quit_pressed = false, reset_pressed = false;
  bool quit_held = false, reset_held = false;
};

// The 8-way direction bits of a vector: an axis counts beyond sin 22.5 deg
// of the unit vector. Nothing for a zero vector.
std::uint16_t eight_way(Vec2 v);

void game_input(GameInput& gi, ButtonWords& words, const InputState& in);

}  // namespace qn
