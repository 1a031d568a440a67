#pragma once
// The frame cost estimate of the perf report: pixels and fragment work of
// each draw, as drawn and as it would cost drawn with Slug.
#include <cstdint>

#include "engine/gfx/canvas/transform.h"
#include "engine/gfx/canvas/vec2.h"

namespace qn {

struct Renderer;

struct EstimateContext {
  Vec2 origin;
  float px = 1;
  uint32_t width = 0, height = 0;
};

// Device pixels a local rectangle covers on the target.
double rect_estimate(const EstimateContext& c, const float rect[4], const Transform& t);
// A segment: its visible length L in device pixels, (L + 3) x (px + 3).
double segment_estimate(const EstimateContext& c, Vec2 a, Vec2 b, const Transform& t);

struct LayerSums {
  double pixels = 0, visits = 0, noise = 0;
};
LayerSums layer_sums(const Renderer& r, const EstimateContext& c, uint32_t first, uint32_t count, const Transform& t);

}  // namespace qn
