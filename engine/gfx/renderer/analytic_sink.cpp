/*
 * Adapts a renderer to the outline callback: each call copies the points' x and y into a fresh
 * vector and registers that under the sprite id.
 */
#include "engine/gfx/renderer/analytic_sink.h"

#include <vector>

#include "engine/gfx/renderer/renderer.h"

namespace qn {

AnalyticShapeCallback analytic_shape_sink(Renderer& renderer) {
  return [&renderer](uint32_t sprite_id, Topology topology, std::span<const OutlinePoint> points) {
    std::vector<Vec2> v;
    v.reserve(points.size());
    for (const OutlinePoint& p : points) v.push_back({p.x, p.y});
    register_analytic_shape(renderer, sprite_id, topology, v);
  };
}

}  // namespace qn
