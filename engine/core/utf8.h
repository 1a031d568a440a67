#pragma once
// Bytes from outside as UTF-8 text.
#include <cstdint>
#include <span>
#include <string>

namespace qn {

// Each invalid sequence (or maximal valid prefix of one) becomes U+FFFD.
std::string utf8_lossy(std::span<const std::uint8_t> bytes);

}  // namespace qn
