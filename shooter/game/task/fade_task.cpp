/*
 * Moves the screen tint linearly from a start colour to a target, one step at a time, and hands it
 * to the canvas when its alpha is not 0; a finished fade leaves its last colour standing until
 * screen_fade is written again.
 */
#include "shooter/game/task/fade_task.h"

#include <algorithm>

namespace qn {

void advance_fade(FadeState& fade) {
  if (fade.length == 0) return;
  fade.step = static_cast<std::uint16_t>(fade.step + 1);
  const std::int32_t step = fade.step;
  const std::int32_t length = fade.length;
  // From 0 with delta 255 and length 4 the values are 63, 127, 191 and 255. The last comes from
  // the other branch, which skips the division and so hits the target exactly.
  if (step < length) {
    for (std::size_t c = 0; c < 4; ++c) {
      // delta is 16-bit and step < length <= 32767, so the product fits.
      const std::int32_t part = (static_cast<std::int32_t>(fade.delta[c]) * step) / length;
      fade.current[c] = static_cast<std::int16_t>(fade.start[c] + part);
    }
  } else {
    for (std::size_t c = 0; c < 4; ++c) {
      fade.current[c] = static_cast<std::int16_t>(fade.start[c] + fade.delta[c]);
    }
    fade.length = 0;
    fade.step = 0;
  }
}

std::uint32_t fade_color(const FadeState& fade) {
  auto channel = [&](std::size_t c) {
    return static_cast<std::uint32_t>(std::clamp<std::int32_t>(fade.current[c], 0, 255));
  };
  // Channels are stored red first and alpha last: {255, 128, 0, 64} packs to 0x40FF8000.
  return channel(3) << 24 | channel(0) << 16 | channel(1) << 8 | channel(2);
}

bool FadeTask::enter(GameState& state) {
  state.screen_fade.length = 0;
  state.screen_fade.step = 0;
  state.screen_fade.current = {0, 0, 0, 0};
  return true;
}

void FadeTask::leave(GameState&) {}

bool FadeTask::step(GameState& state) {
  advance_fade(state.screen_fade);
  return true;
}

void FadeTask::draw(GameState& state) {
  // A negative alpha is not "no fade": it clamps to 0 like the other channels.
  if (state.screen_fade.current[3] == 0) return;
  state.canvas.fade_color = fade_color(state.screen_fade);
}

}  // namespace qn
