#pragma once
// The boss plan: part definitions read from the data file's plan.dat.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qn {

// One 28-byte piece record: a decoration of a structure.
struct PartPiece {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::uint16_t debris_kind = 0;
  std::uint8_t picture_sheet = 0;
  std::int16_t picture_pattern = 0;
};

// One 72-byte part definition.
struct PartDef {
  std::int32_t path = 0;
  std::uint32_t flags = 0;
  std::int32_t kind = 0;
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::array<std::int16_t, 2> angle_range{};
  std::uint16_t debris_kind = 0;
  std::uint8_t picture_sheet = 0;
  std::int16_t picture_pattern = 0;
  std::uint32_t points = 0;
  std::int16_t base_hit_points = 0;
  std::int16_t alt_x = 0;
  std::int16_t alt_y = 0;
  std::array<std::int16_t, 2> alt_angle_range{};
  std::int16_t children = 0;
  std::int16_t group_children = 0;
  std::int16_t group4_children = 0;
  std::int16_t more_children = 0;
  std::int16_t piece_count = 0;
  std::uint32_t first_piece = 0;
};

inline constexpr std::size_t kPartDefSize = 72;
inline constexpr std::size_t kPartPieceSize = 28;
inline constexpr std::size_t kPlanHeaderSize = 88;  // 16 bytes of counts plus the core

struct Plan {
  std::vector<PartDef> parts;
  std::vector<PartDef> extra_parts;
  std::vector<PartPiece> pieces;
  PartDef core;
  // Over the main table only: [0] kind 0x2010001/0x2010002, [1] kind
  // 0x2020001/0x2020002, [2] their sum, [3] 0x4010001, [4] 0x4020001,
  // [5] 0x4040001.
  std::array<std::uint32_t, 6> tag_counts{};
};

// Parses one definition from 72 bytes (the caller zero-fills past the end).
PartDef parse_part_def(std::span<const std::uint8_t, kPartDefSize> rec);
PartPiece parse_part_piece(std::span<const std::uint8_t, kPartPieceSize> rec);

// Decodes plan.dat. None when the data is shorter than 16 bytes; anything
// else decodes, bytes past the end reading as zeros.
std::optional<Plan> decode_plan(std::span<const std::uint8_t> bytes);

}  // namespace qn
