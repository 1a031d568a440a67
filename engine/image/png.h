#pragma once
// PNG files of captured frames: RGBA, 8 bits a channel, rows from the top.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/result.h"

namespace qn {

// Writes signature, IHDR (8-bit RGBA, not interlaced), IDAT and IEND only;
// adaptive row filters, deflate level 6. pixels must hold width x height x 4
// bytes. The path is used as given; an existing file is replaced.
Status write_png(const std::string& path, uint32_t width, uint32_t height, std::span<const uint8_t> pixels);

struct DecodedImage {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
};
// Reads an 8-bit RGBA (or expandable) PNG; used by tests and tools.
Result<DecodedImage> read_png(const std::string& path);

}  // namespace qn
