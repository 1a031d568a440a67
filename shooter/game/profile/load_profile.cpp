/*
 * Fills the game state from the home folder in a fixed order, because later loads use earlier
 * results: the home path comes first, the score import takes the parsed profile, and the game
 * settings come from the settings store.
 */
#include "shooter/game/profile/load_profile.h"

#include <system_error>
#include <utility>

#include "shooter/game/assets/arena.h"
#include "shooter/game/fn_option/option_values.h"
#include "shooter/game/profile/profile.h"
#include "shooter/game/replay/replay.h"
#include "shooter/game/score_table/score_table.h"
#include "shooter/game/settings/game_settings.h"
#include "shooter/game/settings/settings.h"
#include "shooter/game/task/game_state.h"

namespace qn {

std::filesystem::path home_file(const GameState& state, const std::filesystem::path& name) { return state.home / name; }

void load_profile(GameState& state, const std::filesystem::path& home) {
  state.home = home;
  // The error code keeps a failed folder creation from throwing, and loading goes on.
  std::error_code ec;
  std::filesystem::create_directories(home, ec);

  state.profile = parse_ini(home_file(state, "qn.ini"));
  state.settings_store = settings_load(home_file(state, "qn-vode.ini"));
  read_arena(state);
  state.settings = load_game_settings(state.settings_store);

  state.score_tables[0] = empty_score_table();
  state.score_tables[1] = empty_score_table();
  import_old_scores(state.score_tables[0], home_file(state, "qn.sco"), state.profile);
  open_hd_scores(state.score_tables[1], home_file(state, "qn-hd.sco"));

  load_option_section(state);

  // Both tables were loaded into fixed places; the swap puts the one matching the chosen arena at
  // index 0.
  if (state.score_tables[0].hd != (state.hd_arena == 1)) std::swap(state.score_tables[0], state.score_tables[1]);
  make_record_dir(state);
}

}  // namespace qn
