#pragma once
// What the audio device pulls: the game's mixer through a second handle,
// which keeps the mixer alive as long as the device runs.
#include "engine/audio/audio_engine.h"
#include "engine/platform/sdl/platform.h"

namespace qn {

// Runs on the audio thread; the mix takes the mixer's own lock.
AudioMix game_audio_mix(const AudioEngine& engine);

}  // namespace qn
