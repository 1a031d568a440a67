#pragma once
// The stand-in sound effects: synthesized here, encoded as Ogg Vorbis.
#include <cstdint>
#include <string_view>
#include <vector>

#include "tools/standin/lib/writers.h"

namespace qn::standin {

inline constexpr std::uint32_t kSoundRate = 44100;

// Mono samples in -1..1 for one of the 25 effect names; empty for others.
std::vector<float> synth_effect(std::string_view member);

// Mono Ogg Vorbis, VBR quality 0.3, with the given stream serial so that the
// same samples always give the same bytes.
Bytes encode_ogg(const std::vector<float>& mono, std::uint32_t rate, int serial);

}  // namespace qn::standin
