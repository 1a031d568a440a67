#pragma once
// The game application's input work of one step, on the game state: the
// player point, the touch-aim mode and the fire button before the step, then
// the button words, the gestures and the menu events from the InputState.
#include "engine/app/input_state.h"

namespace qn {

struct GameState;

// Player point, touch-aim mode and fire button area of the step.
void prepare_game_input(GameState& state);

// The button words into keys, key_edges, prev_keys, quit_pressed,
// reset_pressed and player_present; the pad style in use into pad_style;
// the gestures into the game input; the
// menu events into menu_input, with the forced guide device copied after.
void read_step_input(GameState& state, const InputState& input);

// A step without input (unfocused or in the background): the buttons of
// the last read step are let go, so the game runs on without them instead
// of holding them until input comes back. The gesture state is kept.
void release_step_input(GameState& state);

}  // namespace qn
