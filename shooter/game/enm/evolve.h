#pragma once
// The boss's growth between stages.
#include <array>
#include <cstdint>

#include "shooter/game/enm/boss.h"

namespace qn {

// One evolution after a stage: growth points from the score gained, grown
// parts, the next special weapon, weapon groups, learned attack patterns, the
// rebuilt flanks and the new name. Deterministic from the boss, gain, stage
// and seed.
void evolve_boss(Boss& boss, std::uint32_t gain, std::int32_t stage, std::uint32_t& seed);

// Walks the destroyed parts and grows qualifying leaves; returns the points
// left. firsts receives per flank the kind of the first part grown there.
std::int32_t grow_parts(Boss& boss, std::int32_t points, std::array<std::int32_t, 2>& firsts, bool pairwise,
                        bool no_limit);

// Turns one leaf into a branch.
void grow_part(Boss& boss, std::uint16_t slot, int flank);

// Milestone code weights (attack patterns the boss AI draws by weight).
int milestone_weight_of(int code);

}  // namespace qn
