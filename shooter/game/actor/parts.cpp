// Boss parts and weapons (40-42, 44, 46, 47, 49), the beam (43), missile
// (45), bomb (48) and smoke puff (21). Their behaviour, scoring and the
// booking for the evolution belong to the parts module work; here are the
// releases that removal always makes and the player-kill notice.
#include <algorithm>

#include "shooter/game/actor/actors.h"
#include "shooter/game/actor/kind_entries.h"
#include "shooter/game/task/game_state.h"

namespace qn {

bool init_part(GameState&, std::int32_t, std::uint16_t, const KindInit&) { return true; }
bool update_part(GameState&, std::uint16_t) { return true; }
void part_event(GameState&, std::uint16_t, std::int32_t, std::uint32_t) {}
void on_part_removed(GameState&, std::uint16_t, bool) {
  // With game effects: score_destruction, stats, parts_alive, type levels.
}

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
