#include "engine/platform/sdl/press_latch.h"

namespace qn {

void PressLatch::press(unsigned bit) {
  if (bit >= 32) return;
  const std::uint32_t m = 1u << bit;
  if (ahead_ & m) {
    ahead_ &= ~m;
    return;
  }
  // A flood of events cannot queue presses without end.
  if (owed_[bit] < 255) ++owed_[bit];
}

std::uint32_t PressLatch::read(std::uint32_t held) {
  std::uint32_t out = 0;
  for (unsigned b = 0; b < 32; ++b) {
    const std::uint32_t m = 1u << b;
    if (owed_[b] == 0) {
      out |= held & m;
      if ((held & m) && !(shown_ & m)) ahead_ |= m;
    } else if ((shown_ & m) == 0) {
      out |= m;
      --owed_[b];
    }
    // else: shown down in the previous read, so this one reads up and the
    // owed press comes down in the next.
  }
  shown_ = out;
  return out;
}

}  // namespace qn
