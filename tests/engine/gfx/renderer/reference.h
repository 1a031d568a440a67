#pragma once
// A CPU reference of the fragment formulas (Slug coverage and paints, the
// line and fill coverage), written from the formulas in plain C++ floats, and
// a compositor that turns a canvas into the picture the GPU should make.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/fills/fills.h"
#include "engine/gfx/lines/lines.h"
#include "vector_art/lib/art_pack.h"
#include "vector_art/slug/bands.h"

namespace qn::test {

struct P2 {
  float x = 0, y = 0;
};
using Rgba = std::array<float, 4>;  // premultiplied unless said otherwise

// Straight colour of a layer at local point p.
Rgba ref_paint(const ArtPack& pack, uint32_t layer, P2 p);
// Coverage of one layer; visits counts band entries examined.
float ref_coverage(const ArtPack& pack, P2 rc, P2 ppe, uint32_t layer, const float m0[4], float half_px,
                   uint32_t& visits);
// A Slug sprite pixel, premultiplied and tinted (tint straight).
Rgba ref_sprite(const ArtPack& pack, uint32_t first, uint32_t count, uint32_t compose, P2 rc, P2 ppe,
                const float m0[4], const Rgba& tint);
// One segment of a line shape with its neighbours.
Rgba ref_line(const Segment& s, P2 rc, P2 ppe, const float m0[4], const Rgba& tint);

// The picture of a canvas drawn into a target of width x height (the logical
// size fitted as the renderer fits it), as RGBA8 with alpha 255. Sprites of
// the pack, line shapes and small fill shapes; blend modes as the pipelines.
std::vector<uint8_t> ref_render(const ArtPack& pack, const Canvas& canvas, uint32_t width, uint32_t height);

// Independent check: supersampled non-zero winding of fill curves (n x n
// samples a pixel), the coverage of one pixel whose local-unit square is
// [x, x + size) x [y, y + size).
float winding_coverage(const std::vector<QuadCurve>& curves, double x, double y, double size, int n);

}  // namespace qn::test
