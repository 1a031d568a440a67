/*
 * Counts requested HUD messages down: step moves a request from hud_state_b into hud_state_a,
 * keeps it there for the time hud_message_steps gives, then resets hud_state_a to 0.
 */
#include "shooter/game/enm/battle/hud_stand_in.h"

#include "shooter/game/task/game_state.h"

namespace qn {

std::uint32_t hud_message_steps(std::uint32_t message) {
  switch (message) {
    case 1: return 290;  // stripes 20, ring 20, picture 10, chart 20, hold 180, out 40
    case 2: return 120;
    case 3: return 150;  // bands in and out, the panel's hold
    default: return 0;
  }
}

bool HudStandInTask::enter(GameState&) {
  steps_left_ = 0;
  return true;
}

void HudStandInTask::leave(GameState&) {}

bool HudStandInTask::step(GameState& state) {
  if (state.hud_state_b != 0) {
    state.hud_state_a = state.hud_state_b;
    state.hud_state_b = 0;
    // A new request replaces a running one and restarts the count; a message with no run time gets
    // 0 and is cleared below in this same step.
    steps_left_ = hud_message_steps(state.hud_state_a);
  }
  if (state.hud_state_a != 0) {
    if (steps_left_ > 0) steps_left_ -= 1;
    if (steps_left_ == 0) state.hud_state_a = 0;
  }
  return true;
}

}  // namespace qn
