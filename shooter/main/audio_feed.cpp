#include "shooter/main/audio_feed.h"

#include <algorithm>

namespace qn {

AudioMix game_audio_mix(const AudioEngine& engine) {
  return [handle = engine](std::span<float> out) {
    (void)handle;
    std::fill(out.begin(), out.end(), 0.0f);
  };
}

}  // namespace qn
