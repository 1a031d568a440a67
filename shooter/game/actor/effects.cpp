// Effect kinds: particles, explosions, flares and trail emitters. The
// emitter's init is the switchboard's own; the other inits and updates
// belong to the effects module work and keep the actor as it was set up.
#include "shooter/game/actor/actors.h"
#include "shooter/game/actor/kind_entries.h"
#include "shooter/game/task/game_state.h"

namespace qn {

bool init_particle(GameState&, std::uint16_t, const KindInit&) { return true; }
bool update_particle(GameState&, std::uint16_t) { return true; }
bool init_player_explosion(GameState&, std::uint16_t) { return true; }

void on_player_explosion_removed(GameState&, std::uint16_t, bool) {
  // With game effects the ship respawns here (respawn_player of the battle).
}

bool init_small_explosion(GameState&, std::uint16_t) { return true; }
bool init_medium_explosion(GameState&, std::uint16_t) { return true; }
bool update_medium_explosion(GameState&, std::uint16_t) { return true; }
bool init_large_explosion(GameState&, std::uint16_t) { return true; }
bool update_large_explosion(GameState&, std::uint16_t) { return true; }
bool init_boss_explosion(GameState&, std::uint16_t) { return true; }
bool update_boss_explosion(GameState&, std::uint16_t) { return true; }

void on_boss_explosion_removed(GameState& state, std::uint16_t, bool) {
  // Releasing the battle's reference: done even while the tree is emptied.
  state.game.boss.reset();
}

bool init_flare(GameState&, std::uint16_t, const KindInit&) { return true; }
bool update_flare(GameState&, std::uint16_t) { return true; }

bool init_emitter(GameState& state, std::uint16_t slot) {
  Actor& a = state.actors.at(slot);
  a.hit_points = 1;
  a.team = 0;
  a.angle = static_cast<std::int16_t>(a.start_angle);
  const MoveAnnouncement& m = state.boss.announcement;
  a.work[2] = static_cast<std::uint32_t>(m.steps);
  set_work_f32(a, 0, ((m.factor - 1.0f) * 1.5f + 1.0f) * 0.2f);
  a.work[1] = 0;
  return true;
}

bool update_emitter(GameState&, std::uint16_t) { return true; }

}  // namespace qn
