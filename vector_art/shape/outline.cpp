/*
 * Walks a point list by its topology and appends primitives to one outline: three curves for a
 * triangle, four edges for a segment. Triangles are turned to a common direction, and strokes keep
 * centre points and normals so that the width can be applied later. Degenerate primitives and
 * leftover points add nothing.
 */
#include "vector_art/shape/outline.h"

#include <cmath>

namespace qn {
namespace {

OutlinePoint pt(const float* p, size_t i) { return {p[2 * i], p[2 * i + 1]}; }
OutlinePoint mid(OutlinePoint a, OutlinePoint b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

void add_triangle(Outline& out, OutlinePoint l, OutlinePoint g, OutlinePoint h) {
  const float cross = (g.x - l.x) * (h.y - l.y) - (g.y - l.y) * (h.x - l.x);
  if (cross == 0) return;  // degenerate; a NaN cross is kept
  OutlinePoint o = g, t = h;
  // Swapping gives a positive cross: (0,0), (0,2), (2,0) has -4 and becomes (0,0), (2,0), (0,2).
  // Strips need this, as their triangles alternate direction.
  if (cross < 0) o = h, t = g;
  // A control point at the midpoint makes the quadratic a straight line.
  out.curves.push_back({l, mid(l, o), o});
  out.curves.push_back({o, mid(o, t), t});
  out.curves.push_back({t, mid(t, l), l});
}

void add_segment(Outline& out, OutlinePoint a, OutlinePoint b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float len2 = dx * dx + dy * dy;
  if (len2 == 0) return;  // a NaN length is kept
  const float len = std::sqrt(len2);
  const OutlinePoint n{-dy / len, dx / len};
  const OutlinePoint m{-n.x, -n.y};
  // With half width h, the segment (0,0) to (4,0) gives the loop (0,h), (4,h), (4,-h), (0,-h). The
  // two caps keep one centre point and change just the normal.
  out.edges.push_back({a, b, n, n});
  out.edges.push_back({b, b, n, m});
  out.edges.push_back({b, a, m, m});
  out.edges.push_back({a, a, m, n});
}

}  // namespace

Outline shape_to_outline(Topology topology, const float* p, size_t n) {
  Outline out;
  switch (topology) {
    case Topology::TriangleStrip:
      out.kind = OutlineKind::Fill;
      // Written as i + 2 < n because n - 2 would wrap for fewer than two points.
      for (size_t i = 0; i + 2 < n; ++i) add_triangle(out, pt(p, i), pt(p, i + 1), pt(p, i + 2));
      break;
    case Topology::TriangleFan:
      out.kind = OutlineKind::Fill;
      for (size_t i = 1; i + 1 < n; ++i) add_triangle(out, pt(p, 0), pt(p, i), pt(p, i + 1));
      break;
    case Topology::TriangleList:
      out.kind = OutlineKind::Fill;
      for (size_t i = 0; i < n / 3; ++i) add_triangle(out, pt(p, 3 * i), pt(p, 3 * i + 1), pt(p, 3 * i + 2));
      break;
    case Topology::LineStrip:
      out.kind = OutlineKind::Stroke;
      for (size_t i = 0; i + 1 < n; ++i) add_segment(out, pt(p, i), pt(p, i + 1));
      break;
    case Topology::LineList:
      out.kind = OutlineKind::Stroke;
      for (size_t i = 0; i < n / 2; ++i) add_segment(out, pt(p, 2 * i), pt(p, 2 * i + 1));
      break;
  }
  return out;
}

}  // namespace qn
