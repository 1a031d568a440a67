#pragma once
// A small art pack that the tests cook themselves: one sprite for each paint
// and outline kind the shader knows.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vector_art/lib/aligned_bytes.h"
#include "vector_art/lib/art_pack.h"
#include "vector_art/slug/bands.h"

namespace qn::test {

struct TestPack {
  AlignedBytes storage;  // the parsed pack points into it
  size_t size = 0;
  ArtPack pack;
  // The fill outlines of every layer, for the independent rasterizer.
  std::vector<std::vector<QuadCurve>> layer_curves;
  uint32_t id(const std::string& name) const;
};

// Sprites: "bitmap" (4x4 bitmap), "combine" (linear base with a stripe),
// "disc" (radius 8 from eight arcs, solid), "linear", "noise" (solid with
// fractal noise), "radial", "square" (0..10, solid red), "stroke" (one
// white stroked segment: analytic-eligible), "two_layers" (blue square over
// a green one, compose over), "two_max" (the same layers, compose max).
const TestPack& test_pack();

std::vector<QuadCurve> square_curves(float x0, float y0, float x1, float y1);
std::vector<QuadCurve> disc_curves(float cx, float cy, float r);

}  // namespace qn::test
