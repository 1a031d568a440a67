#pragma once
// Line shapes to segments that know their neighbours, so the line shader can
// join them and let exactly one segment draw a shared pixel.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/gfx/canvas/vec2.h"
#include "vector_art/shape/topology.h"

namespace qn {

struct Segment {
  Vec2 nbr_a;              // far end of a segment touching a (zero when absent)
  uint32_t has_nbr_a = 0;  // 1 present, 0 absent
  Vec2 nbr_b;
  uint32_t has_nbr_b = 0;
  Vec2 a, b;
  uint8_t nbr_a_first = 0;  // the neighbour at a comes earlier in the list
  uint8_t nbr_b_first = 0;
};

// LineStrip and LineList only; other topologies give no segments.
std::vector<Segment> line_segments(Topology topology, std::span<const Vec2> points);

}  // namespace qn
