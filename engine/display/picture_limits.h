#pragma once
// Whether the GPU can render and read back a picture of a given size; a
// size it cannot is refused with a text before anything is drawn.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/gfx/gpu/gpu.h"

namespace qn {

// None when a width x height target fits the device's texture limit on both
// sides and its readback (rows padded to 256 bytes) fits one mappable buffer.
std::optional<std::string> picture_size_error(const gpu::Limits& limits, std::uint32_t width, std::uint32_t height);

}  // namespace qn
