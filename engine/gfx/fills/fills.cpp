/*
 * Turns triangle shapes into data for the fill shader. fill_triangles unpacks a shape's outline
 * into triangles, and fill_edge_flags takes such a list and marks the edges two triangles share.
 * fill_triangle_cost stands apart and estimates the pixel work of one triangle in a given view.
 */
#include "engine/gfx/fills/fills.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "vector_art/shape/outline.h"

namespace qn {

std::vector<FillTriangle> fill_triangles(Topology topology, std::span<const Vec2> points) {
  std::vector<FillTriangle> out;
  if (!is_fill_topology(topology)) return out;
  static_assert(sizeof(Vec2) == 2 * sizeof(float));
  Outline o = shape_to_outline(topology, reinterpret_cast<const float*>(points.data()), points.size());
  if (o.kind != OutlineKind::Fill) return out;
  // Three curves make one triangle, each giving a corner as its p1. A leftover group is skipped: 7
  // curves yield 2 triangles.
  for (size_t i = 0; i + 3 <= o.curves.size(); i += 3) {
    auto p = [&](size_t k) { return Vec2{o.curves[i + k].p1.x, o.curves[i + k].p1.y}; };
    out.push_back(FillTriangle{p(0), p(1), p(2)});
  }
  return out;
}

namespace {
// Compares bits, not values, so 0.0 and -0.0 differ.
bool same(Vec2 a, Vec2 b) {
  return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
         std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y);
}
}  // namespace

std::vector<uint32_t> fill_edge_flags(std::span<const FillTriangle> tris) {
  std::vector<uint32_t> masks(tris.size(), 0);
  for (size_t j = 0; j < tris.size(); ++j) {
    const Vec2 pj[3] = {tris[j].p0, tris[j].p1, tris[j].p2};
    for (int i = 0; i < 3; ++i) {
      // Neighbours wound the same way run along a shared edge in opposite directions. In ABC and
      // ACD, C->A sets bit 2 of the first mask and A->C bit 0 of the second.
      const Vec2 from = pj[i], to = pj[(i + 1) % 3];
      for (size_t k = 0; k < tris.size() && !(masks[j] & (1u << i)); ++k) {
        if (k == j) continue;
        const Vec2 pk[3] = {tris[k].p0, tris[k].p1, tris[k].p2};
        for (int e = 0; e < 3; ++e) {
          if (same(pk[e], to) && same(pk[(e + 1) % 3], from)) {
            masks[j] |= 1u << i;
            break;
          }
        }
      }
    }
  }
  return masks;
}

double fill_triangle_cost(const FillTriangle& tri, const Transform& t, const Viewport& view, uint32_t width,
                          uint32_t height) {
  const Vec2 q0 = view.to_pixels(t, tri.p0), q1 = view.to_pixels(t, tri.p1), q2 = view.to_pixels(t, tri.p2);
  const float lox = std::min({q0.x, q1.x, q2.x}), hix = std::max({q0.x, q1.x, q2.x});
  const float loy = std::min({q0.y, q1.y, q2.y}), hiy = std::max({q0.y, q1.y, q2.y});
  // The floor keeps a flat bounding box from dividing by zero.
  const float area = std::max((hix - lox) * (hiy - loy), 1e-6f);
  const float w = std::max(std::min(hix, static_cast<float>(width)) - std::max(lox, 0.0f), 0.0f);
  const float h = std::max(std::min(hiy, static_cast<float>(height)) - std::max(loy, 0.0f), 0.0f);
  const double fraction = std::min(static_cast<double>(w) * h / area, 1.0);
  auto len = [](Vec2 a, Vec2 b) { return std::hypot(b.x - a.x, b.y - a.y); };
  const double perimeter = len(q0, q1) + len(q1, q2) + len(q2, q0);
  const double tri_area =
      std::fabs((q1.x - q0.x) * (q2.y - q0.y) - (q1.y - q0.y) * (q2.x - q0.x)) / 2.0;
  // A 30-40-50 right triangle fully in view costs 1.25 * 120 + 600 = 750; with half its box off
  // screen, 375.
  return fraction * (1.25 * perimeter + tri_area);
}

}  // namespace qn
