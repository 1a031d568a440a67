#pragma once
// RIFF WAVE with 8- or 16-bit PCM, decoded whole into interleaved stereo.
#include <cstdint>
#include <span>

#include "engine/audio/sound.h"
#include "engine/core/result.h"

namespace qn {

Result<Sound> decode_wav(std::span<const std::uint8_t> bytes, std::uint8_t group);

}  // namespace qn
