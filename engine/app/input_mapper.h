#pragma once
// The input mapper: turns one step's device snapshot into the step's
// InputState through the bindings, and keeps the little state that motion
// needs from step to step (the dragging finger, the previous fingers and
// pad touchpad points).
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/app/bindings.h"
#include "engine/app/input_state.h"
#include "engine/gfx/canvas/vec2.h"

namespace qn {

// The part of the step's fitted view that turns window pixels into logical
// units: pixel (px, py) is (px / scale + origin.x, py / scale + origin.y).
struct LogicalView {
  Vec2 origin;
  Vec2 extent;
  float scale = 1;
};

struct InputMapper {
  std::optional<std::uint64_t> primary_finger;
  InputSettings input_settings;
  std::vector<Finger> prev_fingers;
  std::vector<std::optional<Vec2>> prev_pad_touches;
};

InputMapper input_mapper_new(InputSettings settings);

// The bindings in force this step: unset entries dropped; in UI mode the
// pad button bindings give way to pad a on button 0 and pad b on button 1.
std::vector<Binding> effective_bindings(const InputSettings& settings);

InputState map_input(InputMapper& mapper, const PlatformInput& snapshot, const LogicalView& view);

}  // namespace qn
