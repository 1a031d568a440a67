#pragma once
// Sheet tables (.pat members): which patterns an old sprite sheet had and
// how large their hit boxes are.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qn {

struct PatEntry {
  std::uint32_t present = 0;
  std::array<std::int16_t, 4> rect{};
  std::array<std::uint8_t, 8> extra{};
  std::uint32_t id = 0;
  std::int16_t half_w = 0;
  std::int16_t half_h = 0;
};

struct PatTable {
  std::string name;  // "sys0", "enm0", ...
  std::vector<PatEntry> entries;  // indexed by pattern id
};

// A PatId addresses 16-bit pattern numbers, so a table never needs more.
inline constexpr std::uint32_t kMaxPatEntries = 65536;

// Fails (none) when the member is shorter than its header or a row is cut.
std::optional<std::vector<PatEntry>> parse_pat(std::span<const std::uint8_t> bytes);

}  // namespace qn
