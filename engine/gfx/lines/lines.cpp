/*
 * Builds line segments in two passes: the points become segments without the zero-length ones,
 * then each end looks through the whole list for a segment that touches it. The second pass needs
 * the finished list, since "first" compares positions in it. Its work grows with the square of the
 * segment count.
 */
#include "engine/gfx/lines/lines.h"

#include <bit>

namespace qn {

namespace {

// Compares bits, not values: 0.0 and -0.0 do not match.
bool same_bits(Vec2 p, Vec2 q) {
  return std::bit_cast<uint32_t>(p.x) == std::bit_cast<uint32_t>(q.x) &&
         std::bit_cast<uint32_t>(p.y) == std::bit_cast<uint32_t>(q.y);
}

// The first other segment with an endpoint bit-equal to p: its other end.
bool find_neighbour(const std::vector<Segment>& segs, size_t j, Vec2 p, Vec2& far, bool& first) {
  for (size_t k = 0; k < segs.size(); ++k) {
    if (k == j) continue;
    if (same_bits(segs[k].a, p)) {
      far = segs[k].b;
    } else if (same_bits(segs[k].b, p)) {
      far = segs[k].a;
    } else {
      continue;
    }
    first = k < j;
    return true;
  }
  return false;
}

}  // namespace

std::vector<Segment> line_segments(Topology topology, std::span<const Vec2> points) {
  std::vector<Segment> segs;
  auto add = [&](Vec2 a, Vec2 b) {
    if (a.x == b.x && a.y == b.y) return;  // zero length
    Segment s;
    s.a = a;
    s.b = b;
    segs.push_back(s);
  };
  const size_t n = points.size();
  if (topology == Topology::LineStrip) {
    for (size_t i = 0; i + 1 < n; ++i) add(points[i], points[i + 1]);
  } else if (topology == Topology::LineList) {
    // An odd last point is dropped: five points give segments 0-1 and 2-3.
    for (size_t i = 0; i + 1 < n; i += 2) add(points[i], points[i + 1]);
  } else {
    return segs;
  }
  for (size_t j = 0; j < segs.size(); ++j) {
    Vec2 far;
    bool first = false;
    if (find_neighbour(segs, j, segs[j].a, far, first)) {
      segs[j].nbr_a = far;
      segs[j].has_nbr_a = 1;
      segs[j].nbr_a_first = first;
    }
    if (find_neighbour(segs, j, segs[j].b, far, first)) {
      segs[j].nbr_b = far;
      segs[j].has_nbr_b = 1;
      segs[j].nbr_b_first = first;
    }
  }
  return segs;
}

}  // namespace qn
