#pragma once
// The score file target: properties of loading and saving a crafted file.
#include <cstddef>
#include <cstdint>

namespace qn::fuzz {

void score_file(const std::uint8_t* data, std::size_t size);

}  // namespace qn::fuzz
