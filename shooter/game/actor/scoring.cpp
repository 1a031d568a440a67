// Destruction of boss actors: score, multipliers, evolution booking.
#include "shooter/game/actor/scoring.h"

#include <algorithm>

#include "shooter/game/actor/actors.h"
#include "shooter/game/actor/kind_entries.h"
#include "shooter/game/task/game_state.h"

namespace qn {

void on_player_killed(GameState& state, std::uint16_t killer, std::uint16_t victim) {
  ActorPool& pool = state.actors;
  if (pool.at(victim).id != 1) return;
  Boss& boss = state.boss;
  const std::uint32_t part = pool.at(killer).work[0];
  // The killer's word 0 names a boss part slot; one outside the table is
  // ignored rather than trusted.
  if (part != 0 && part < boss.slots.size()) {
    PartSlot& s = boss.slots[part];
    s.state |= 0x4;
    s.level = static_cast<std::int16_t>(std::clamp<std::int32_t>(s.level + 50, 0, 1024));
    const std::size_t type = static_cast<std::size_t>(std::clamp<std::int32_t>(s.type, 0, 6));
    if (boss.type_level[type] < s.level) boss.type_level[type] = s.level;
  }
  boss.pressure = static_cast<std::int16_t>(std::clamp<std::int32_t>(boss.pressure - 50, 0, 1024));
  state.dead_count = static_cast<std::uint16_t>(state.dead_count + 1);
  boss.deaths += 1;
}

}  // namespace qn
