#include "shooter/game/task/sine.h"

#include <cmath>

namespace qn {

namespace {

std::array<float, kSineEntries> build_sine_table() {
  std::array<float, kSineEntries> table{};
  const float pi = 3.14159265358979323846f;
  for (std::size_t i = 0; i < kSineEntries; ++i) {
    // The angle is rounded to f32 first (i * pi in f32; / 512 is exact), and
    // the sine of that f32 value is rounded to f32.
    const float theta = (static_cast<float>(i) * pi) / 512.0f;
    table[i] = static_cast<float>(std::sin(static_cast<double>(theta)));
  }
  return table;
}

}  // namespace

const std::array<float, kSineEntries>& sine_table() {
  static const std::array<float, kSineEntries> table = build_sine_table();
  return table;
}

}  // namespace qn
