#include "shooter/main/audio_feed.h"

namespace qn {

AudioMix game_audio_mix(const AudioEngine& engine) {
  // A copy of the handle shares the game's mixer and keeps it alive as long
  // as the device runs; mix takes the mixer's lock.
  return [handle = engine](std::span<float> out) mutable { handle.mix(out); };
}

}  // namespace qn
