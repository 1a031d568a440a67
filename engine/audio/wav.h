#pragma once
// RIFF WAVE with 8- or 16-bit PCM, decoded whole into interleaved stereo.
#include <cstdint>
#include <span>

#include "engine/audio/sound.h"
#include "engine/core/result.h"

namespace qn {

// A sample rate of 0 is refused (such a voice would never advance), and so
// is a sound of more than max_frames frames.
Result<Sound> decode_wav(std::span<const std::uint8_t> bytes, std::uint8_t group,
                         std::uint64_t max_frames = kMaxSoundFrames);

}  // namespace qn
