// Boss core (kind 32), structures (33, 34) and hatch (35). The core's
// command machine and the structures' set-up belong to the boss module work.
#include "shooter/game/actor/actors.h"
#include "shooter/game/actor/kind_entries.h"
#include "shooter/game/task/game_state.h"

namespace qn {

bool init_core(GameState& state, std::uint16_t slot, const KindInit& init) {
  if (init.tag != 9) return false;
  state.spawn.core_present = 1;
  state.spawn.core_slot = slot;
  return true;
}

bool update_core(GameState&, std::uint16_t) { return true; }
void core_event(GameState&, std::uint16_t, std::int32_t, std::uint32_t) {}

void on_core_removed(GameState& state, std::uint16_t, bool game_effects) {
  if (game_effects && (state.game.flags & kGameOver) == 0) {
    // The core's points are scored here (score_destruction) with the boss work.
    state.stage_phase = 40;
    state.phase_counter = 0;
  }
  state.spawn.core_present = 0;
}

void on_core_child_lost(GameState&, std::uint16_t, std::uint16_t) {}

bool init_structure(GameState&, std::int32_t, std::uint16_t, const KindInit&) { return true; }
bool update_structure(GameState&, std::uint16_t) { return true; }
void structure_event(GameState&, std::uint16_t, std::int32_t, std::uint32_t) {}
void on_structure_removed(GameState&, std::uint16_t, bool) {
  // With game effects the structure's points are scored (score_destruction).
}
void on_structure_child_lost(GameState&, std::uint16_t, std::uint16_t) {}

bool init_hatch(GameState& state, std::uint16_t slot, const KindInit& init) {
  Actor& a = state.actors.at(slot);
  a.hit_points = 1;
  a.team = 0;
  set_layer(state, slot, 4);
  Actor& h = state.actors.at(slot);
  const std::uint32_t part = init.tag == 9 ? init.value : 0;
  Boss& boss = state.boss;
  // The part slot indexes the boss's table; one outside it counts as depth 0.
  const std::int32_t depth = part < boss.slots.size() ? boss.slots[part].depth : 0;
  set_work_i32(h, 0, static_cast<std::int32_t>(part));
  const std::int16_t burst_scale = static_cast<std::int16_t>((boss.depth_limit - depth) * 4);
  const std::int16_t rings = depth < boss.max_depth / 2 ? 1 : 0;
  h.work[1] = static_cast<std::uint32_t>(static_cast<std::uint16_t>(burst_scale)) << 16;  // burst 0
  h.work[2] = static_cast<std::uint32_t>(static_cast<std::uint16_t>(rings)) << 16;        // aim 0
  boss.hatch_count += 1;
  return true;
}

bool update_hatch(GameState&, std::uint16_t) { return true; }

void on_hatch_removed(GameState& state, std::uint16_t, bool) { state.boss.hatch_count -= 1; }

}  // namespace qn
