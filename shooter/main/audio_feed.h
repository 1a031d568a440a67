#pragma once
// What the audio device pulls: the game's mixer through a second handle.
#include "engine/audio/audio_engine.h"
#include "engine/platform/sdl/platform.h"

namespace qn {

AudioMix game_audio_mix(const AudioEngine& engine);

}  // namespace qn
