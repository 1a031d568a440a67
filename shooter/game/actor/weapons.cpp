// Boss weapon attacks and the projectiles they make: beam (43), homing
// missile (45), bomb (48) and smoke puff (21).
#include "shooter/game/actor/weapons.h"

#include "shooter/game/actor/actors.h"
#include "shooter/game/task/game_state.h"

namespace qn {

bool init_beam(GameState&, std::uint16_t, const KindInit&) { return true; }
bool update_beam(GameState&, std::uint16_t) { return true; }
void beam_event(GameState&, std::uint16_t, std::int32_t, std::uint32_t) {}

void on_beam_removed(GameState& state, std::uint16_t slot, bool) {
  const std::uint32_t phase = state.actors.at(slot).work[4] >> 16;
  if (phase > 1) return;
  std::int32_t& count = state.spawn.beam_counts[phase];
  count -= 1;
  if (count == 0) state.audio.stop(19 + phase);
}

bool init_missile(GameState&, std::uint16_t, const KindInit&) { return true; }
bool update_missile(GameState&, std::uint16_t) { return true; }
bool init_bomb(GameState&, std::uint16_t, const KindInit&) { return true; }
bool init_smoke(GameState&, std::uint16_t, const KindInit&) { return true; }
bool update_smoke(GameState&, std::uint16_t) { return true; }

}  // namespace qn
