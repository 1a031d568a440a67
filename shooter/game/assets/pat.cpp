/*
 * Decodes a sheet table into a vector indexed by pattern id. The bytes are two little-endian
 * 32-bit numbers, the row count and the highest id, followed by rows of 24 bytes in any id order.
 * Ids that no row names keep present at 0.
 */
#include "shooter/game/assets/pat.h"

#include <cstring>

namespace qn {
namespace {

std::int32_t rd_i32(const std::uint8_t* p) {
  // Each byte is widened to unsigned before its shift, since a top byte of 128 or more would not
  // fit a signed int.
  const std::uint32_t u = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                          (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  return static_cast<std::int32_t>(u);
}
std::int16_t rd_i16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

}  // namespace

std::optional<std::vector<PatEntry>> parse_pat(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 8) return std::nullopt;
  const std::int32_t row_count = rd_i32(bytes.data());
  const std::int32_t max_id = rd_i32(bytes.data() + 4);
  // max_id + 1 in 32-bit two's complement: INT32_MAX wraps to no entries.
  const std::int64_t wanted = max_id == INT32_MAX ? 0 : static_cast<std::int64_t>(max_id) + 1;
  // Ids past 65535 cannot be addressed by a PatId; their rows are skipped below.
  const std::size_t entries = wanted <= 0 ? 0
                              : wanted > kMaxPatEntries ? kMaxPatEntries
                                                        : static_cast<std::size_t>(wanted);
  std::vector<PatEntry> out(entries);
  for (std::int64_t i = 0; i < row_count; ++i) {
    // Offset just past row i: row 0 takes bytes 8 to 31 and ends at 32, row 1 ends at 56. It is
    // tested before the row is read.
    const std::uint64_t end = 32 + 24 * static_cast<std::uint64_t>(i);
    if (end > bytes.size()) return std::nullopt;
    const std::uint8_t* row = bytes.data() + end - 24;
    const std::int32_t id = rd_i32(row);
    if (id < 0 || static_cast<std::uint64_t>(id) >= entries) continue;
    PatEntry& e = out[static_cast<std::size_t>(id)];
    // When an id repeats, the later row overwrites the earlier one.
    e.present = 1;
    for (int k = 0; k < 4; ++k) e.rect[k] = rd_i16(row + 4 + 2 * k);
    std::memcpy(e.extra.data(), row + 12, 8);
    e.id = static_cast<std::uint32_t>(id);
    // Halves the stored size, rounding down: 15 gives 7.
    e.half_w = static_cast<std::int16_t>(rd_i16(row + 20) >> 1);
    e.half_h = static_cast<std::int16_t>(rd_i16(row + 22) >> 1);
  }
  return out;
}

}  // namespace qn
