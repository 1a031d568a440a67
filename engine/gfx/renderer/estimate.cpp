/*
 * Estimates on the CPU how many device pixels a draw covers and how much work its layers cost
 * there. Local geometry goes through the item's transform and then the view held in
 * EstimateContext; layer_sums builds on rect_estimate and the per-layer costs stored in the
 * renderer.
 */
#include "engine/gfx/renderer/estimate.h"

#include <algorithm>
#include <cmath>

#include "engine/gfx/renderer/renderer.h"

namespace qn {

double rect_estimate(const EstimateContext& c, const float rect[4], const Transform& t) {
  PixelContext p;
  p.area_scale = std::fabs(static_cast<double>(t.m[0]) * t.m[4] - static_cast<double>(t.m[1]) * t.m[3]) * c.px * c.px;
  p.t = t;
  p.origin = c.origin;
  p.px = c.px;
  p.width = c.width;
  p.height = c.height;
  return visible_pixels(rect, p);
}

namespace {
Vec2 device(const EstimateContext& c, const Transform& t, Vec2 p) {
  auto q = t.apply(p.x, p.y);
  return {(q[0] - c.origin.x) * c.px, (q[1] - c.origin.y) * c.px};
}
}  // namespace

double segment_estimate(const EstimateContext& c, Vec2 a, Vec2 b, const Transform& t) {
  const Vec2 p = device(c, t, a), q = device(c, t, b);
  // Liang-Barsky clip of p + s (q - p), s in [0, 1], to the target.
  double s0 = 0, s1 = 1;
  const double dx = q.x - p.x, dy = q.y - p.y;
  // A positive den lowers the exit s1, a negative one raises the entry s0. For x from -50 to 150
  // on a width of 100 they become 0.75 and 0.25, leaving half the length.
  auto clip = [&](double num, double den) {
    if (den == 0) return num >= 0;
    const double s = num / den;
    if (den > 0) {
      s1 = std::min(s1, s);
    } else {
      s0 = std::max(s0, s);
    }
    return s0 <= s1;
  };
  if (!clip(c.width - p.x, dx) || !clip(p.x, -dx) || !clip(c.height - p.y, dy) || !clip(p.y, -dy)) return 0;
  const double L = (s1 - s0) * std::hypot(dx, dy);
  if (!(s1 >= s0)) return 0;
  // The line shader's quad: the stroke and LINE_REACH each side.
  constexpr double kLineReachPx = 0.875;
  return (L + 2 * kLineReachPx) * (c.px + 2 * kLineReachPx);
}

LayerSums layer_sums(const Renderer& r, const EstimateContext& c, uint32_t first, uint32_t count, const Transform& t) {
  LayerSums s;
  // The index is 64 bits wide so that first + count cannot wrap; layers with no stored cost add
  // nothing.
  for (uint64_t i = first; i < uint64_t(first) + count; ++i) {
    if (i >= r.layer_costs.size()) continue;
    const LayerCost& l = r.layer_costs[i];
    const double px = rect_estimate(c, l.bbox, t);
    s.pixels += px;
    s.visits += l.cost * px;
    if (l.noise) s.noise += px;
  }
  return s;
}

}  // namespace qn
