#pragma once
// Ogg Vorbis decoded whole from memory into interleaved stereo.
#include <cstdint>
#include <span>

#include "engine/audio/sound.h"
#include "engine/core/result.h"

namespace qn {

Result<Sound> decode_ogg(std::span<const std::uint8_t> bytes, std::uint8_t group);

}  // namespace qn
