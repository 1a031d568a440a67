#pragma once
// The ten built-in shapes as plain geometry; the pack holds each one cooked
// as the sprite "shape/<name>".
#include <array>
#include <cstdint>
#include <span>

#include "vector_art/shape/topology.h"
#include "vector_art/slug/bands.h"

namespace qn {

struct ShapeDef {
  const char* name;
  std::span<const OutlinePoint> points;
  float width;        // a line shape's sprite is stroked at half width 1 / width
  uint32_t topology;  // a Topology value
};

inline constexpr size_t SHAPE_COUNT = 10;

// The table in its fixed order: hexagon, menu_cursor, title_line, weapon_bar,
// backdrop, name_cursor, char_cursor, shockwave, grid_line, screen.
const std::array<ShapeDef, SHAPE_COUNT>& shape_defs();

}  // namespace qn
