/*
 * Moves one step's input into the game state in two stages: first the player's position and the
 * fire button's area, then the button words and menu events. What was held is kept in the state
 * between steps, so each step continues from the last until the release function clears the
 * buttons.
 */
#include "shooter/game/input/step/step_input.h"

#include "shooter/game/input/game_input.h"
#include "shooter/game/input/menu_input.h"
#include "shooter/game/task/game_state.h"

namespace qn {

void prepare_game_input(GameState& state) {
  GameInput& gi = state.input;
  const std::optional<std::uint16_t> player = state.game.player;
  // The index is checked against the actor list, so one past its end counts as no player. In that
  // case player_pos keeps its last value and has_player must be tested first.
  if (player && *player < state.actors.actors.size()) {
    const Transform& t = state.actors.actors[*player].position_tf();
    gi.has_player = 1;
    gi.player_pos = {t.tx(), t.ty()};
  } else {
    gi.has_player = 0;
  }
  gi.touch_aim = state.settings.touch_aim;
  const GameSettings& s = state.settings;
  FireButtonQuery q;
  q.touch_aim = s.touch_aim;
  q.fixed_view = state.canvas.full_window != 0;
  // Before the menu update: the device of the previous step.
  q.guide_device = s.guide_device ? static_cast<std::uint8_t>(*s.guide_device) : state.menu_input.input_device;
  q.has_player = gi.has_player != 0;
  q.hd_arena = state.arena.hd != 0;
  q.arena_width = state.arena.width;
  q.arena_height = state.arena.height;
  q.window_width = state.window_pixels.width;
  q.window_height = state.window_pixels.height;
  gi.button_area = fire_button_area(q);
}

void read_step_input(GameState& state, const InputState& input) {
  // The held flags and the previous word go in and come back out below; without that round trip
  // the next step would compare against old buttons.
  ButtonWords w;
  w.button_count = state.mapped_buttons;
  w.prev_word = state.prev_keys;
  w.quit_held = state.quit_held != 0;
  w.reset_held = state.reset_held != 0;
  game_input(state.input, w, input);
  state.keys = w.button_word;
  state.key_edges = w.new_presses;
  state.prev_keys = w.prev_word;
  state.quit_pressed = w.quit_pressed ? 1 : 0;
  state.reset_pressed = w.reset_pressed ? 1 : 0;
  state.quit_held = w.quit_held ? 1 : 0;
  state.reset_held = w.reset_held ? 1 : 0;
  state.player_present = state.input.has_player != 0;
  // The options screen names buttons after the pad in use, as the guide does.
  state.pad_style = static_cast<std::uint8_t>(input.snapshot.pad_style);

  update_menu_input(state.menu_input, input);
  state.menu_input.guide_device =
      state.settings.guide_device ? static_cast<std::uint8_t>(*state.settings.guide_device) : 255;
}

void release_step_input(GameState& state) {
  // prev_keys is cleared too, so the next read step starts from no button held. quit_held and
  // reset_held stay as last read.
  state.keys = 0;
  state.key_edges = 0;
  state.prev_keys = 0;
  state.quit_pressed = 0;
  state.reset_pressed = 0;
}

}  // namespace qn
