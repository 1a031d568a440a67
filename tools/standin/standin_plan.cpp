#include "tools/standin/standin_plan.h"

#include <array>
#include <cstring>

namespace qn {
namespace {

constexpr std::int32_t kSub1 = 0x2010001;
constexpr std::int32_t kSub1b = 0x2010002;
constexpr std::int32_t kSub2 = 0x2020001;
constexpr std::int32_t kSub2b = 0x2020002;
constexpr std::int32_t kGroup1 = 0x4010001;
constexpr std::int32_t kGroup2 = 0x4020001;
constexpr std::int32_t kGroup4 = 0x4040001;
constexpr std::int32_t kFixedLeaf = 0x8000001;
constexpr std::int32_t kCoreKind = 0x1000001;

// Definition flags.
constexpr std::uint32_t kAllTypes = 0x7F0000;  // special types 0..6
constexpr std::uint32_t kAims = 0x10;
constexpr std::uint32_t kSwings = 0x20;
constexpr std::uint32_t kHardens = 0x100;
constexpr std::uint32_t kTrails = 0x200;  // trail emitters when behind the moving core

struct Def {
  std::int32_t path;
  std::uint32_t flags;
  std::int32_t kind;
  std::int16_t x, y;  // as a structure, relative to the parent
  std::int16_t angle_lo, angle_hi;
  std::uint16_t debris;
  std::int16_t pattern;  // enm0 picture of the grown structure
  std::uint32_t points;
  std::int16_t hit_points;
  std::int16_t leaf_x, leaf_y;  // as a leaf that may still grow
  std::int16_t children, group_children, group4_children, more_children;
  std::int16_t piece_count;
  std::uint32_t first_piece;
};

struct Piece {
  std::int16_t x, y;
  std::uint16_t debris;
  std::int16_t pattern;
};

struct Leaf {
  std::int32_t path;
  std::uint32_t flags;
  std::int16_t x, y;
  std::int16_t angle_lo, angle_hi;
};

// Path p's child at position j is p * 8 + j.
constexpr Def kCore = {0, 0, kCoreKind, -82, -14, 384, 640, 2, 3, 8000, 90, -60, 52, 0, 0, 0, 0, 0, 0};

constexpr Def kParts[] = {
    // Top level: one part of each subtype per flank, out on the wing's edge;
    // both carry weapon groups.
    {1, kAllTypes | kAims | kTrails, kSub1, -40, -22, 320, 704, 1, 16, 3000, 50, -36, -22, 2, 1, 1, 0, 2, 0},
    {2, kAllTypes | kTrails, kSub2, -32, 32, 352, 736, 1, 18, 3000, 50, -28, 30, 2, 1, 1, 0, 2, 2},
    // Depth 2.
    {8, 0x0B0000, kSub1b, -26, -10, 320, 640, 2, 17, 2000, 36, -24, -8, 2, 1, 1, 0, 1, 4},
    {9, 0x550000 | kHardens | kAims, kSub1, -6, -30, 256, 576, 2, 19, 2500, 44, -8, -26, 2, 1, 1, 0, 1, 5},
    {16, 0x260000, kSub2b, -28, 8, 384, 768, 2, 16, 2000, 36, -24, 10, 2, 1, 1, 0, 1, 6},
    {17, 0x6C0000 | kSwings, kSub2, -10, 30, 448, 832, 3, 19, 2500, 44, -8, 28, 1, 1, 1, 1, 1, 7},
    // Weapon group 1 (under subtype-1 parts), group 2 (under subtype 2) and
    // group 4 (under both); each grows one fixed leaf.
    {10, kAllTypes, kGroup1, -16, -2, 320, 704, 1, 20, 1500, 28, -14, 0, 1, 0, 0, 0, 0, 0},
    {66, 0x0F0000, kGroup1, -14, 4, 320, 704, 1, 20, 1500, 28, -12, 4, 1, 0, 0, 0, 0, 0},
    {74, 0x710000, kGroup1, 4, -16, 256, 640, 1, 20, 1500, 28, 4, -14, 1, 0, 0, 0, 0, 0},
    {18, kAllTypes, kGroup2, -8, 12, 384, 768, 1, 21, 1500, 28, -8, 10, 1, 0, 0, 0, 0, 0},
    {130, 0x3C0000, kGroup2, -16, 16, 384, 768, 1, 21, 1500, 28, -14, 14, 1, 0, 0, 0, 0, 0},
    {138, 0x670000, kGroup2, 2, 18, 448, 832, 1, 21, 1500, 28, 2, 16, 1, 0, 0, 0, 0, 0},
    {11, kAllTypes | kAims, kGroup4, -36, 2, 256, 768, 3, 22, 1800, 32, -34, 0, 1, 0, 0, 0, 0, 0},
    {19, kAllTypes, kGroup4, -30, 36, 320, 832, 3, 22, 1800, 32, -28, 34, 1, 0, 0, 0, 0, 0},
    {67, 0x1E0000, kGroup4, -34, -4, 256, 704, 3, 23, 1800, 32, -32, -4, 1, 0, 0, 0, 0, 0},
    {75, 0x630000, kGroup4, -2, -38, 192, 576, 3, 23, 1800, 32, -2, -36, 1, 0, 0, 0, 0, 0},
    {131, 0x4B0000, kGroup4, -36, 14, 320, 768, 3, 24, 1800, 32, -34, 14, 1, 0, 0, 0, 0, 0},
    {139, 0x2D0000, kGroup4, -4, 40, 448, 896, 3, 24, 1800, 32, -4, 38, 1, 0, 0, 0, 0, 0},
};

// Fixed leaves that end every branch; the extra table holds them.
constexpr Leaf kLeaves[] = {
    {64, kAllTypes, -18, -6, 320, 640},   {65, kAllTypes, -8, -18, 256, 640},
    {72, kAllTypes, -12, -14, 256, 576},  {73, kAllTypes, 6, -20, 192, 576},
    {128, kAllTypes, -18, 4, 384, 704},   {129, kAllTypes, -8, 16, 384, 768},
    {136, kAllTypes, -12, 14, 448, 768},  {137, kAllTypes, 6, 18, 448, 832},
    {80, 0x0F0000, -12, 0, 320, 704},     {528, 0x0F0000, -10, 2, 320, 704},
    {592, 0x710000, 2, -12, 256, 640},    {144, 0x3C0000, -6, 10, 384, 768},
    {1040, 0x3C0000, -12, 10, 384, 768},  {1104, 0x670000, 2, 14, 448, 832},
    {88, kAllTypes, -12, 0, 256, 768},    {152, kAllTypes, -10, 12, 320, 832},
    {536, 0x1E0000, -12, -2, 256, 704},   {600, 0x630000, 0, -12, 192, 576},
    {1048, 0x4B0000, -12, 4, 320, 768},   {1112, 0x2D0000, 0, 12, 448, 896},
};

// Pieces sit on their structure's rim, so the tinted plate stays visible
// between the untinted fittings.
constexpr Piece kPieces[] = {
    {-14, -14, 0, 20}, {14, 14, 0, 21}, {-18, 0, 0, 22}, {18, 0, 0, 22},
    {0, -18, 0, 23},   {0, 18, 0, 23},  {-16, 12, 0, 25}, {16, 12, 0, 25},
};

void put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void puti16(std::uint8_t* p, std::int16_t v) { put16(p, static_cast<std::uint16_t>(v)); }

// The 28-byte head that definitions and pieces share.
void write_head(std::uint8_t* p, std::int32_t path, std::uint32_t flags, std::int32_t kind, std::int16_t x,
                std::int16_t y, std::int16_t lo, std::int16_t hi, std::uint16_t debris, std::int16_t pattern) {
  put32(p + 0, static_cast<std::uint32_t>(path));
  put32(p + 4, flags);
  put32(p + 8, static_cast<std::uint32_t>(kind));
  puti16(p + 12, x);
  puti16(p + 14, y);
  puti16(p + 18, lo);
  puti16(p + 20, hi);
  put16(p + 22, debris);
  p[24] = 0;  // enm0
  puti16(p + 26, pattern);
}

void write_def(std::uint8_t* p, const Def& d) {
  write_head(p, d.path, d.flags, d.kind, d.x, d.y, d.angle_lo, d.angle_hi, d.debris, d.pattern);
  put32(p + 40, d.points);
  puti16(p + 44, d.hit_points);
  puti16(p + 46, d.leaf_x);
  puti16(p + 48, d.leaf_y);
  puti16(p + 52, d.angle_lo);
  puti16(p + 54, d.angle_hi);
  puti16(p + 56, d.children);
  puti16(p + 58, d.group_children);
  puti16(p + 60, d.group4_children);
  puti16(p + 62, d.more_children);
  puti16(p + 64, d.piece_count);
  put32(p + 68, d.first_piece);
}

}  // namespace

std::vector<std::uint8_t> standin_plan_dat() {
  constexpr std::size_t n_main = std::size(kParts);
  constexpr std::size_t n_extra = std::size(kLeaves);
  constexpr std::size_t n_pieces = std::size(kPieces);
  std::vector<std::uint8_t> out(88 + 28 * (n_pieces + n_extra) + 72 * n_main, 0);
  std::uint8_t* p = out.data();
  put32(p + 0, 0x4E414C50);  // "PLAN"; not read
  put32(p + 4, static_cast<std::uint32_t>(n_main));
  put32(p + 8, static_cast<std::uint32_t>(n_extra));
  put32(p + 12, static_cast<std::uint32_t>(n_pieces));
  write_def(p + 16, kCore);
  std::size_t at = 88;
  for (const Piece& pc : kPieces) {
    write_head(p + at, 0, 0, 0, pc.x, pc.y, 0, 0, pc.debris, pc.pattern);
    at += 28;
  }
  // Extra elements are read as whole definitions overlapping the next
  // records; fixed leaves only use the 28-byte head.
  for (const Leaf& l : kLeaves) {
    write_head(p + at, l.path, l.flags, kFixedLeaf, l.x, l.y, l.angle_lo, l.angle_hi, 1, -1);
    at += 28;
  }
  for (const Def& d : kParts) {
    write_def(p + at, d);
    at += 72;
  }
  return out;
}

}  // namespace qn
