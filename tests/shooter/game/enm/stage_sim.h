#pragma once
// A stand-in for a battle's bookkeeping: destroys a share of the flank parts
// the way the part code books them, and fills the AI's sampling counters.
#include <algorithm>
#include <cstdint>

#include "shooter/game/enm/boss.h"
#include "shooter/game/enm/evolve.h"
#include "shooter/game/task/random.h"

namespace qn::test {

struct StageOutcome {
  std::uint32_t gain = 0;
  std::int32_t player_side[3] = {0, 0, 0};
};

inline void start_stage(Boss& boss) {
  boss.destroyed_count = 0;
  for (std::size_t i = 128 - static_cast<std::size_t>(std::clamp(boss.used, 0, 127)); i < 128; ++i)
    boss.slots[i].state &= 0xFFFFu;
  boss.flags &= 0xFFFF0000u;
  boss.stats = {};
  boss.frames = boss.close_frames = boss.samples = 0;
  boss.player_side = {};
  boss.travel = 0.0f;
}

// Destroys about one flank part in `one_in` (drawn from its own generator so
// the boss's seed only sees the evolution's draws).
inline StageOutcome fight_stage(Boss& boss, std::uint32_t& battle_rng, int one_in) {
  start_stage(boss);
  StageOutcome out;
  for (std::size_t i = 127; i >= 1; --i) {
    PartSlot& s = boss.slots[i];
    const std::uint32_t side = part_side(s.id);
    if (s.id == 0 || (side != 1 && side != 2) || part_path(s.id) == 0) continue;
    if (lcg_rand(battle_rng) % static_cast<std::uint32_t>(one_in) != 0) continue;
    const auto chain = static_cast<std::int16_t>(lcg_rand(battle_rng) % 4 == 0 ? 2 : 1);
    const auto rapid = static_cast<std::int16_t>(chain == 1 && lcg_rand(battle_rng) % 3 == 0 ? 4 : 1);
    s.last_angle = static_cast<std::int16_t>(lcg_rand(battle_rng) % 1024);
    record_destroyed_part(boss, static_cast<std::uint16_t>(i), chain, rapid);
    if (chain == 1) s.level = static_cast<std::int16_t>(std::min(1024, s.level + 20));
    if (s.type >= 0 && s.type < 7) boss.type_level[s.type] = std::max(boss.type_level[s.type], s.level);
    out.gain += 2000u * static_cast<std::uint32_t>(chain * rapid) * 40u;
  }
  boss.frames = 3000 + static_cast<std::int32_t>(lcg_rand(battle_rng) % 2000);
  boss.close_frames = boss.frames / 4;
  boss.samples = boss.frames / 32;
  boss.travel = static_cast<float>(boss.samples) * 24.5f;
  for (int k = 0; k < 3; ++k) boss.player_side[k] = static_cast<std::int32_t>(lcg_rand(battle_rng) % 1000);
  out.gain += 300000;
  return out;
}

}  // namespace qn::test
