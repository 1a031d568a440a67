#pragma once
// The boss code draws from the game's one generator; values as signed ints
// so that the modulo arithmetic of the draws stays signed.
#include <cstdint>

#include "shooter/game/task/random.h"

namespace qn::boss_detail {

inline std::int32_t next_rand(std::uint32_t& seed) { return static_cast<std::int32_t>(lcg_rand(seed)); }

}  // namespace qn::boss_detail
