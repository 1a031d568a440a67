#pragma once
// Noise lattice of a layer: the feTurbulence (SVG 1.1) initialisation for a
// seed; 256 layer texels (selector, gradient x bits, gradient y bits, 0) of
// the first colour channel.
#include <array>
#include <cstdint>

#include "vector_art/lib/art_pack.h"

namespace qn {

inline constexpr uint32_t LATTICE_TEXELS = 256;
inline constexpr uint32_t LATTICE_SLOTS = LATTICE_TEXELS / LAYER_TEXELS;  // 32

std::array<LayerTexel, LATTICE_TEXELS> noise_lattice(int32_t seed);

// The lattice as 32 layer records, ready to go into the layer image.
std::array<LayerRecord, LATTICE_SLOTS> noise_lattice_records(int32_t seed);

}  // namespace qn
