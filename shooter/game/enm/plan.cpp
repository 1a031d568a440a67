#include "shooter/game/enm/plan.h"

#include <algorithm>
#include <cstring>

namespace qn {
namespace {

std::int16_t i16_at(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}
std::uint16_t u16_at(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32_at(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::int32_t i32_at(const std::uint8_t* p) { return static_cast<std::int32_t>(u32_at(p)); }

// Copies n bytes at offset into out, zeros where the file has none.
void copy_zero_filled(std::span<const std::uint8_t> bytes, std::uint64_t offset, std::uint8_t* out,
                      std::size_t n) {
  std::memset(out, 0, n);
  if (offset >= bytes.size()) return;
  const std::size_t have = std::min<std::uint64_t>(n, bytes.size() - offset);
  std::memcpy(out, bytes.data() + offset, have);
}

// How many records of a table may be kept: those that start inside the file.
// A record starting at or past the end would read as all zeros; leaving it out
// keeps a bogus count from sizing an allocation.
std::uint64_t records_inside(std::uint64_t size, std::uint64_t start, std::uint64_t stride,
                             std::uint64_t count) {
  if (count == 0 || start >= size) return 0;
  return std::min(count, (size - start - 1) / stride + 1);
}

std::uint64_t count_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
  const std::int32_t v = i32_at(bytes.data() + offset);
  return v < 1 ? 0 : static_cast<std::uint64_t>(v);
}

void count_tag(std::array<std::uint32_t, 6>& tags, std::int32_t kind) {
  switch (kind) {
    case 0x2010001:
    case 0x2010002:
      ++tags[0];
      ++tags[2];
      break;
    case 0x2020001:
    case 0x2020002:
      ++tags[1];
      ++tags[2];
      break;
    case 0x4010001: ++tags[3]; break;
    case 0x4020001: ++tags[4]; break;
    case 0x4040001: ++tags[5]; break;
    default: break;
  }
}

}  // namespace

PartPiece parse_part_piece(std::span<const std::uint8_t, kPartPieceSize> rec) {
  const std::uint8_t* p = rec.data();
  PartPiece piece;
  piece.x = i16_at(p + 12);
  piece.y = i16_at(p + 14);
  piece.debris_kind = u16_at(p + 22);
  piece.picture_sheet = p[24];
  piece.picture_pattern = i16_at(p + 26);
  return piece;
}

PartDef parse_part_def(std::span<const std::uint8_t, kPartDefSize> rec) {
  const std::uint8_t* p = rec.data();
  PartDef d;
  d.path = i32_at(p + 0);
  d.flags = u32_at(p + 4);
  d.kind = i32_at(p + 8);
  d.x = i16_at(p + 12);
  d.y = i16_at(p + 14);
  d.angle_range = {i16_at(p + 18), i16_at(p + 20)};
  d.debris_kind = u16_at(p + 22);
  d.picture_sheet = p[24];
  d.picture_pattern = i16_at(p + 26);
  d.points = u32_at(p + 40);
  d.base_hit_points = i16_at(p + 44);
  d.alt_x = i16_at(p + 46);
  d.alt_y = i16_at(p + 48);
  d.alt_angle_range = {i16_at(p + 52), i16_at(p + 54)};
  d.children = i16_at(p + 56);
  d.group_children = i16_at(p + 58);
  d.group4_children = i16_at(p + 60);
  d.more_children = i16_at(p + 62);
  d.piece_count = i16_at(p + 64);
  d.first_piece = u32_at(p + 68);
  return d;
}

std::optional<Plan> decode_plan(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 16) return std::nullopt;
  const std::uint64_t size = bytes.size();
  const std::uint64_t main_count = count_at(bytes, 4);
  const std::uint64_t extra_count = count_at(bytes, 8);
  const std::uint64_t piece_count = count_at(bytes, 12);

  Plan plan;
  std::array<std::uint8_t, kPartDefSize> def{};
  std::array<std::uint8_t, kPartPieceSize> piece{};

  copy_zero_filled(bytes, 16, def.data(), def.size());
  plan.core = parse_part_def(def);

  // Offsets follow the declared counts (64-bit, so counts near 2^31 cannot
  // wrap); only the number of records kept is capped.
  const std::uint64_t piece_start = kPlanHeaderSize;
  const std::uint64_t pieces_kept = records_inside(size, piece_start, kPartPieceSize, piece_count);
  plan.pieces.reserve(pieces_kept);
  for (std::uint64_t i = 0; i < pieces_kept; ++i) {
    copy_zero_filled(bytes, piece_start + kPartPieceSize * i, piece.data(), piece.size());
    plan.pieces.push_back(parse_part_piece(piece));
  }

  // Extra elements sit at a 28-byte stride but are whole 72-byte definitions,
  // so neighbours overlap and the last ones run into the main table.
  const std::uint64_t extra_start = piece_start + kPartPieceSize * piece_count;
  const std::uint64_t extra_kept = records_inside(size, extra_start, kPartPieceSize, extra_count);
  plan.extra_parts.reserve(extra_kept);
  for (std::uint64_t i = 0; i < extra_kept; ++i) {
    copy_zero_filled(bytes, extra_start + kPartPieceSize * i, def.data(), def.size());
    plan.extra_parts.push_back(parse_part_def(def));
  }

  const std::uint64_t main_start = extra_start + kPartPieceSize * extra_count;
  const std::uint64_t main_kept = records_inside(size, main_start, kPartDefSize, main_count);
  plan.parts.reserve(main_kept);
  for (std::uint64_t k = 0; k < main_kept; ++k) {
    copy_zero_filled(bytes, main_start + kPartDefSize * k, def.data(), def.size());
    plan.parts.push_back(parse_part_def(def));
    count_tag(plan.tag_counts, plan.parts.back().kind);
  }
  return plan;
}

}  // namespace qn
