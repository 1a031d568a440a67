#pragma once
// What the art module's register_analytic_shapes hands its line shapes to:
// the renderer's register_analytic_shape. Right after making a renderer,
// the program and the tools call
//   register_analytic_shapes(pack, analytic_shape_sink(renderer));
// whether analytic shapes are on or off (the flag decides at draw time).
#include <cstdint>
#include <functional>
#include <span>

#include "vector_art/shape/topology.h"
#include "vector_art/slug/bands.h"

namespace qn {

struct Renderer;

using AnalyticShapeCallback =
    std::function<void(uint32_t sprite_id, Topology topology, std::span<const OutlinePoint> points)>;

// The renderer must outlive the returned callback.
AnalyticShapeCallback analytic_shape_sink(Renderer& renderer);

}  // namespace qn
