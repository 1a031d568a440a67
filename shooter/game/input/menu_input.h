#pragma once
// The discrete menu events of a step (presses, clicks, wheel, gestures) and
// the device in use, made from the step's InputState; and the on-screen fire
// button of touch aiming. Zero at start; the application updates it before
// every game step.
#include <cstdint>
#include <optional>

#include "engine/app/input_state.h"
#include "engine/gfx/canvas/vec2.h"
#include "shooter/game/input/game_input.h"
#include "shooter/game/settings/game_settings.h"

namespace qn {

struct MenuInput {
  std::uint32_t pointer_active = 0;
  Vec2 pointer_pos;
  std::uint32_t clicked = 0;  // a tap ended or a new left click
  Vec2 click_point;
  std::uint32_t right_clicked = 0;
  Vec2 mouse_point;
  std::uint32_t tracking = 0;
  Vec2 track_start;
  std::uint32_t track_start_frame = 0;
  std::uint32_t has_track_last = 0;
  Vec2 track_last;
  float wheel_delta = 0;
  std::uint32_t held_word = 0;
  float last_wheel_total = 0;
  std::uint32_t update_count = 0;
  std::uint8_t pointer_moved = 0;
  std::uint8_t back_pressed = 0;
  std::uint8_t start_pressed = 0;
  std::uint8_t input_device = 255;  // 0 keyboard, 1 mouse, 2 gamepad, 3 touch; 255 none yet
  std::uint8_t step_kind = 0;  // 1 Q/E, 2 Page Up/Down, 3 LB/RB, 4 horizontal swipe
  std::uint8_t guide_device = 255;
  std::int8_t step_dir = 0;
  std::int8_t scroll_dir = 0;
  // A back press made through the on-screen input guide (its back area).
  std::uint8_t guide_back = 0;
};

void update_menu_input(MenuInput& menu, const InputState& in);

// What the fire button's place depends on.
struct FireButtonQuery {
  TouchAim touch_aim = TouchAim::Finger;
  bool fixed_view = false;  // a fixed 640-wide menu screen shows
  std::uint8_t guide_device = 255;  // forced guide device, else the menu's device
  bool has_player = false;
  bool hd_arena = false;
  float arena_width = 640, arena_height = 480;
  std::uint32_t window_width = 1, window_height = 1;
};

// 88 x 40 units near the bottom right of the visible arena, only with touch
// aiming Button, touch in use, outside menus and with a player.
std::optional<AreaRect> fire_button_area(const FireButtonQuery& q);

// The width of the visible classic arena: at least 640, wider windows show
// more at height 480.
float classic_visible_width(std::uint32_t window_width, std::uint32_t window_height);

}  // namespace qn
