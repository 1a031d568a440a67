#pragma once
// Triangle shapes to fill triangles for the fill shader: the triangles, the
// edges shared inside one shape, and a triangle's pixel cost.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/gfx/canvas/transform.h"
#include "engine/gfx/canvas/vec2.h"
#include "engine/gfx/scale/viewport.h"
#include "vector_art/shape/topology.h"

namespace qn {

struct FillTriangle {
  Vec2 p0, p1, p2;  // positively oriented: cross(p1 - p0, p2 - p0) > 0
};

// A shape of more triangles than this is cooked for Slug instead: the fill
// shader tests each pixel against every earlier triangle of its shape.
inline constexpr size_t MAX_SHAPE_TRIANGLES = 16;

// A fixed shape's triangles with their shared-edge masks, ready to draw.
struct AnalyticFill {
  std::vector<FillTriangle> triangles;
  std::vector<uint32_t> masks;
};

// Triangle topologies only; zero-area triangles are dropped.
std::vector<FillTriangle> fill_triangles(Topology topology, std::span<const Vec2> points);

// Bit i of a triangle's mask: its edge i (p0->p1, p1->p2, p2->p0) occurs
// reversed in another triangle of the list (bit-exact points).
std::vector<uint32_t> fill_edge_flags(std::span<const FillTriangle> triangles);

double fill_triangle_cost(const FillTriangle& tri, const Transform& t, const Viewport& view, uint32_t width,
                          uint32_t height);

}  // namespace qn
