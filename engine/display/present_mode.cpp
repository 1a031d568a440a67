/*
 * Names present modes for the log and picks one from the vsync wish and the offered list.
 */
#include "engine/display/present_mode.h"

#include <algorithm>

namespace qn {

const char* present_mode_name(PresentMode mode) {
  switch (mode) {
    case PresentMode::Fifo: return "Fifo";
    case PresentMode::Mailbox: return "Mailbox";
    case PresentMode::Immediate: return "Immediate";
  }
  return "?";
}

PresentMode choose_present_mode(bool vsync, std::span<const PresentMode> offered) {
  // Returned without looking at the offered list, as is the last fallback, so an empty list also
  // gives Fifo.
  if (vsync) return PresentMode::Fifo;
  const auto has = [&](PresentMode m) { return std::find(offered.begin(), offered.end(), m) != offered.end(); };
  if (has(PresentMode::Mailbox)) return PresentMode::Mailbox;
  if (has(PresentMode::Immediate)) return PresentMode::Immediate;
  return PresentMode::Fifo;
}

}  // namespace qn
