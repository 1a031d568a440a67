/*
 * Words the error for audio over the frame limit.
 */
#include "engine/audio/sound.h"

namespace qn {

std::string too_long_text(std::uint64_t max_frames) {
  return "longer than the limit of " + std::to_string(max_frames) + " frames";
}

}  // namespace qn
