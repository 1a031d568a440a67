#pragma once
// The shared sine table: 1024 units a turn. Replays depend on its exact
// single-precision values, so it is built one way only (sine.cpp).
#include <array>
#include <cstdint>

namespace qn {

inline constexpr std::size_t kSineEntries = 1280;

const std::array<float, kSineEntries>& sine_table();

// Angles are 16-bit values; only the low 10 bits count.
inline float sine(std::int32_t angle) {
  return sine_table()[static_cast<std::uint32_t>(angle) & 1023u];
}
// A quarter turn ahead of the sine.
inline float cosine(std::int32_t angle) {
  return sine_table()[(static_cast<std::uint32_t>(angle) + 256u) & 1023u];
}

}  // namespace qn
