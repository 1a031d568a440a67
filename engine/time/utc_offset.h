#pragma once
// The local time zone's offset from UTC, read once while the game is built
// and kept process-wide for turning stored times into local dates.
#include <cstdint>

namespace qn {

void set_utc_offset(std::int32_t seconds);
std::int32_t utc_offset();

}  // namespace qn
