/*
 * Packs part definitions into the byte layout that decode_plan reads, so a test names just the
 * fields it cares about. plan_bytes sizes the buffer and writes the counts, and write_def places
 * each definition's fields through put16 and put32, low byte first. The helpers neither grow the
 * buffer nor check its bounds.
 */
#pragma once
// Builds plan.dat bytes for tests: definitions at known offsets.
#include <cstdint>
#include <vector>

namespace qn::test {

// Tests fill this with designated initializers, which C++ accepts only in declaration order, so
// moving a field can break them.
struct DefSpec {
  std::int32_t path = 0;
  std::uint32_t flags = 0;
  std::int32_t kind = 0;
  std::int16_t x = 0, y = 0;
  std::int16_t lo = 0, hi = 0;
  std::int16_t alt_lo = 0, alt_hi = 0;
  std::int16_t children = 0, group_children = 0, group4_children = 0, more_children = 0;
  std::uint32_t points = 0;
};

inline void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void write_def(std::vector<std::uint8_t>& b, std::size_t at, const DefSpec& d) {
  put32(b, at + 0, static_cast<std::uint32_t>(d.path));
  put32(b, at + 4, d.flags);
  put32(b, at + 8, static_cast<std::uint32_t>(d.kind));
  put16(b, at + 12, static_cast<std::uint16_t>(d.x));
  put16(b, at + 14, static_cast<std::uint16_t>(d.y));
  put16(b, at + 18, static_cast<std::uint16_t>(d.lo));
  put16(b, at + 20, static_cast<std::uint16_t>(d.hi));
  put32(b, at + 40, d.points);
  put16(b, at + 52, static_cast<std::uint16_t>(d.alt_lo));
  put16(b, at + 54, static_cast<std::uint16_t>(d.alt_hi));
  put16(b, at + 56, static_cast<std::uint16_t>(d.children));
  put16(b, at + 58, static_cast<std::uint16_t>(d.group_children));
  put16(b, at + 60, static_cast<std::uint16_t>(d.group4_children));
  put16(b, at + 62, static_cast<std::uint16_t>(d.more_children));
}

// A plan with no pieces: core, extra records (28-byte heads), main definitions.
inline std::vector<std::uint8_t> plan_bytes(const DefSpec& core, const std::vector<DefSpec>& extra,
                                            const std::vector<DefSpec>& parts) {
  // 88 is the 16-byte header plus the 72-byte core. One extra record and two parts give 88 + 28 +
  // 144 = 260 bytes.
  std::vector<std::uint8_t> b(88 + 28 * extra.size() + 72 * parts.size(), 0);
  put32(b, 4, static_cast<std::uint32_t>(parts.size()));
  put32(b, 8, static_cast<std::uint32_t>(extra.size()));
  put32(b, 12, 0);
  write_def(b, 16, core);
  // write_def needs 72 bytes but an extra record has only 28 in the file, so it is built here and
  // cut. Fields from offset 28 on, such as points and children, are dropped.
  std::vector<std::uint8_t> rec(72, 0);
  for (std::size_t i = 0; i < extra.size(); ++i) {
    std::fill(rec.begin(), rec.end(), 0);
    write_def(rec, 0, extra[i]);
    std::copy(rec.begin(), rec.begin() + 28, b.begin() + 88 + 28 * i);
  }
  for (std::size_t k = 0; k < parts.size(); ++k) write_def(b, 88 + 28 * extra.size() + 72 * k, parts[k]);
  return b;
}

}  // namespace qn::test
