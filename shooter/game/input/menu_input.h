#pragma once
// The discrete menu events of a step (presses, clicks, wheel, gestures) and
// the device in use. Zero at start; the application updates it before every
// game step.
#include <cstdint>

#include "engine/gfx/canvas/vec2.h"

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
  std::uint8_t step_kind = 0;
  std::uint8_t guide_device = 255;
  std::int8_t step_dir = 0;
  std::int8_t scroll_dir = 0;
  // A back press made through the on-screen input guide (its back area).
  std::uint8_t guide_back = 0;
};

}  // namespace qn
