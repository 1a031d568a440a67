#pragma once
// What the audio device pulls: the game's mixer through a second handle.
#include "engine/audio/audio_engine.h"
#include "engine/platform/sdl/platform.h"

namespace qn {

// STAND-IN until the mixer mixes: today's AudioEngine keeps what was asked
// of it but makes no samples, so the device pulls silence through a second
// handle of it (which keeps the mixer alive as long as the device runs).
AudioMix game_audio_mix(const AudioEngine& engine);

}  // namespace qn
