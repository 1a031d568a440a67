#pragma once
// Canvas shapes to Slug outlines: triangles to closed fills of straight
// quadratic curves, line segments to the four edges of their stroke rectangle.
#include <cstddef>

#include "vector_art/shape/topology.h"
#include "vector_art/slug/bands.h"

namespace qn {

// points: point_count pairs of f32. Never fails; too few points give an
// empty outline of the topology's kind.
Outline shape_to_outline(Topology topology, const float* points, size_t point_count);

}  // namespace qn
