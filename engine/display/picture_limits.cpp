/*
 * Checks the texture side limit first, then the readback buffer size, and describes the first one
 * exceeded.
 */
#include "engine/display/picture_limits.h"

#include <algorithm>

namespace qn {

std::optional<std::string> picture_size_error(const gpu::Limits& limits, std::uint32_t width, std::uint32_t height) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::uint32_t side = limits.max_texture_dimension_2d;
  if (width > side || height > side) {
    return "the picture size " + size + " is beyond the GPU's limit of " + std::to_string(side) + " pixels a side";
  }
  // Four bytes a pixel, rounded up to a multiple of 256: width 100 needs 400 bytes and gets 512.
  // The 64-bit type keeps large widths from overflowing.
  const std::uint64_t pitch = (std::uint64_t{std::max(width, 1u)} * 4 + 255) / 256 * 256;
  const std::uint64_t bytes = pitch * std::max(height, 1u);
  if (bytes > limits.max_buffer_size) {
    return "the picture size " + size + " needs a readback of " + std::to_string(bytes) +
           " bytes, beyond the GPU's " + std::to_string(limits.max_buffer_size) + " bytes";
  }
  return std::nullopt;
}

}  // namespace qn
