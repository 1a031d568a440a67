#pragma once
// How a shape's point list forms primitives.
#include <cstdint>

namespace qn {

enum class Topology : uint32_t {
  TriangleStrip = 0,
  TriangleFan = 1,
  TriangleList = 2,
  LineStrip = 3,
  LineList = 4,
};

inline bool is_fill_topology(Topology t) { return static_cast<uint32_t>(t) <= 2; }

}  // namespace qn
