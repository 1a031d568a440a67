#pragma once
// Present modes as the window surface offers them, and the choice from the
// frame-rate cap. Under GL, Fifo is swap interval 1 and Immediate 0; Mailbox
// is never offered there.
#include <cstdint>
#include <span>

namespace qn {

enum class PresentMode : std::uint8_t { Fifo = 0, Mailbox = 1, Immediate = 2 };
const char* present_mode_name(PresentMode mode);

// Vsync: always Fifo. Otherwise Mailbox when offered, else Immediate when
// offered, else Fifo. A fixed cap is paced by the loop, not by a mode.
PresentMode choose_present_mode(bool vsync, std::span<const PresentMode> offered);

}  // namespace qn
