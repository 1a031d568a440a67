#pragma once
// Outlines and the Slug band builder: curve texels, sorted band lists and the
// layer geometry a LayerRecord carries.
//
// Curve texels (two per curve, never split across a 4096-texel row):
//   fill:   A = (p1.x, p1.y, p2.x, p2.y)  B = (p3.x, p3.y, 0, 0)
//   stroke: A = (a.x, a.y, b.x, b.y)      B = (na.x, na.y, nb.x, nb.y)
// Band texels from band_base: hbands headers, vbands headers (count, first),
// then per band its list sorted by box max (largest first) and, for fills,
// a second list sorted by box min (smallest first); entries are (ci, 0).
#include <cstdint>
#include <vector>

#include "vector_art/lib/art_pack.h"

namespace qn {

struct OutlinePoint {
  float x = 0, y = 0;
};

struct QuadCurve {
  OutlinePoint p1, p2, p3;  // p2 is the control point
};

// Centre points a, b and signed unit normals; drawn from a + na h to b + nb h.
struct StrokeEdge {
  OutlinePoint a, b, na, nb;
};

enum class OutlineKind : uint32_t { Fill = 0, Stroke = 1 };

struct Outline {
  OutlineKind kind = OutlineKind::Fill;
  std::vector<QuadCurve> curves;  // fill
  std::vector<StrokeEdge> edges;  // stroke
};

// Where the builder appends: texel arrays and the image index of their first
// element.
struct CookTarget {
  std::vector<CurveTexel> curves;
  uint32_t curve_base = 0;
  std::vector<BandTexel> bands;
  uint32_t band_base = 0;
};

struct LayerGeometry {
  float bbox[4] = {0, 0, 0, 0};
  float band_scale[2] = {0, 0};
  uint32_t band_base = 0;
  uint32_t hbands = 0;
  uint32_t vbands = 0;
};

// Appends the outline's curve and band texels; w (stroke half width in local
// units for banding) is read for strokes only.
LayerGeometry build_bands(CookTarget& target, const Outline& outline, float half_width);

// A LayerRecord with only the geometry set (paint fields zero).
LayerRecord plain_layer(const LayerGeometry& geometry);

}  // namespace qn
