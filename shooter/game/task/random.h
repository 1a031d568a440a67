#pragma once
// The one random generator of the simulation; its seed lives in the game
// state and in every replay record.
#include <cstdint>

namespace qn {

// seed = seed * 214013 + 2531011 (mod 2^32); yields (seed >> 16) & 0x7fff.
inline std::uint32_t lcg_rand(std::uint32_t& seed) {
  seed = seed * 214013u + 2531011u;
  return (seed >> 16) & 0x7fffu;
}

}  // namespace qn
