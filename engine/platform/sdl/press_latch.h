#pragma once
// Presses that came as events, kept until a step reads them. A device's
// state shows only what is down when a step reads it, and a step does not
// run every frame (at a few hundred frames a second several frames pass
// between two steps, and a tap can be over within them), so a short press
// would be lost. Each press comes down in exactly one read; two presses
// before one read come out as down, up, down in three reads, so the game
// sees both.
#include <array>
#include <cstdint>

namespace qn {

class PressLatch {
 public:
  // A button went down: an event, not a repeat. Bits 0..31.
  void press(unsigned bit);
  // The step's mask from the buttons held now.
  std::uint32_t read(std::uint32_t held);

 private:
  std::array<std::uint8_t, 32> owed_{};  // presses no read has shown yet
  std::uint32_t shown_ = 0;              // what the previous read gave
  // Shown down from the held state before its press event came; that
  // event is then the press already shown, not a new one.
  std::uint32_t ahead_ = 0;
};

}  // namespace qn
