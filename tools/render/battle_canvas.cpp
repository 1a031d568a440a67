/*
 * Builds a game state from a data file, installs a battle scene and steps it with scripted keys,
 * then copies out the last canvas and a few figures from the state.
 */
#include "tools/render/battle_canvas.h"

#include <filesystem>

#include "shooter/game/assets/asset_set.h"
#include "shooter/game/enm/battle/battle_scene.h"
#include "shooter/game/task/game_state.h"
#include "shooter/main/entry.h"
#include "shooter/main/game_app.h"
#include "shooter/game/task/task.h"

namespace qn {
namespace {

}  // namespace

Result<BattleCanvas> battle_canvas(const Art& art, const BattleCanvasOptions& o) {
  const std::filesystem::path data_path(o.data);
  auto state = game_state_from_data(art, given_data_source(data_path), data_path.parent_path());
  if (!state.ok()) return make_error(state.error());
  GameState& s = **state;
  if (o.seed) s.seed = *o.seed;  // the battle builds its first boss from it
  SceneSlot slot;
  if (!install_scene(slot, s, new_battle_scene())) return make_error("the first stage could not start");
  BattleCanvas out;
  for (; out.steps < o.frames && slot.current; ++out.steps) {
    const std::uint16_t word = script_word(s, o.script, out.steps);
    // Edges are the keys down now but not in the step before, so prev_keys must be read before it
    // is overwritten: 01 then 11 gives 10.
    s.key_edges = static_cast<std::uint16_t>(word & ~s.prev_keys);
    s.keys = word;
    s.prev_keys = word;
    // Leaving here skips the increment, so the step that ends the run isn't counted.
    if (!run_frame(slot, s)) break;
  }
  out.canvas = s.canvas;
  // Counting starts at 1, leaving out slot 0.
  for (std::size_t i = 1; i < s.actors.actors.size(); ++i) out.live_actors += s.actors.actors[i].flags != 0;
  out.stage_phase = s.stage_phase;
  if (s.game.boss && s.actors.at(*s.game.boss).flags != 0) {
    const Transform& t = s.actors.at(*s.game.boss).position_tf();
    out.boss_at = std::pair{t.tx(), t.ty()};
  }
  return out;
}

}  // namespace qn
