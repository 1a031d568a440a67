#include "shooter/main/audio_feed.h"

namespace qn {

AudioMix game_audio_mix(const AudioEngine& engine) {
  return [handle = engine](std::span<float> out) mutable { handle.mix(out); };
}

}  // namespace qn
