#include "vector_art/slug/bands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "vector_art/shape/outline.h"

namespace qn {
namespace {

QuadCurve line(float x0, float y0, float x1, float y1) {
  return {{x0, y0}, {(x0 + x1) / 2, (y0 + y1) / 2}, {x1, y1}};
}

Outline square(float x0, float y0, float x1, float y1) {
  Outline o;
  o.curves = {line(x0, y0, x1, y0), line(x1, y0, x1, y1), line(x1, y1, x0, y1), line(x0, y1, x0, y0)};
  return o;
}

// A disc of radius r from n quadratic arcs (control points on the tangents).
Outline disc(float cx, float cy, float r, int n) {
  Outline o;
  const double step = 2 * M_PI / n;
  for (int i = 0; i < n; ++i) {
    double a0 = i * step, a1 = (i + 1) * step, am = (a0 + a1) / 2, rc = r / std::cos(step / 2);
    o.curves.push_back({{float(cx + r * std::cos(a0)), float(cy + r * std::sin(a0))},
                        {float(cx + rc * std::cos(am)), float(cy + rc * std::sin(am))},
                        {float(cx + r * std::cos(a1)), float(cy + r * std::sin(a1))}});
  }
  return o;
}

struct CurveBox {
  float min_x, min_y, max_x, max_y;
};

// Reads a curve's box back from its texels (fills only).
CurveBox fill_box(const CookTarget& t, uint32_t ci) {
  const CurveTexel& a = t.curves.at(ci - t.curve_base);
  const CurveTexel& b = t.curves.at(ci + 1 - t.curve_base);
  return {std::min({a.x, a.z, b.x}), std::min({a.y, a.w, b.y}), std::max({a.x, a.z, b.x}),
          std::max({a.y, a.w, b.y})};
}

// Checks the band texels of a fill layer: headers, list bounds, both sort
// orders, and that every curve is in the bands its grown box overlaps.
void check_fill_layer(const CookTarget& t, const LayerGeometry& g, size_t curve_count) {
  ASSERT_GE(g.hbands, 1u);
  ASSERT_LE(g.hbands, 32u);
  ASSERT_GE(g.vbands, 1u);
  ASSERT_LE(g.vbands, 32u);
  const uint32_t bands = g.hbands + g.vbands;
  uint32_t expect_first = g.band_base + bands;
  std::set<uint32_t> seen;
  for (uint32_t b = 0; b < bands; ++b) {
    const BandTexel h = t.bands.at(g.band_base - t.band_base + b);
    const bool horizontal = b < g.hbands;
    EXPECT_EQ(h.y, expect_first) << "band " << b;
    expect_first += 2 * h.x;
    for (uint32_t k = 0; k < h.x; ++k) {
      const BandTexel e1 = t.bands.at(h.y - t.band_base + k);
      const BandTexel e2 = t.bands.at(h.y - t.band_base + h.x + k);
      EXPECT_EQ(e1.y, 0u);
      EXPECT_EQ(e2.y, 0u);
      seen.insert(e1.x);
      if (k > 0) {
        const CurveBox p1 = fill_box(t, t.bands.at(h.y - t.band_base + k - 1).x), c1 = fill_box(t, e1.x);
        const CurveBox p2 = fill_box(t, t.bands.at(h.y - t.band_base + h.x + k - 1).x), c2 = fill_box(t, e2.x);
        if (horizontal) {
          EXPECT_GE(p1.max_x, c1.max_x);
          EXPECT_LE(p2.min_x, c2.min_x);
        } else {
          EXPECT_GE(p1.max_y, c1.max_y);
          EXPECT_LE(p2.min_y, c2.min_y);
        }
      }
    }
  }
  EXPECT_EQ(expect_first, t.band_base + t.bands.size());
  EXPECT_EQ(seen.size(), curve_count);  // every curve lands somewhere
}

TEST(BuildBands, Square) {
  CookTarget t;
  LayerGeometry g = build_bands(t, square(-8, -4, 8, 4), 0);
  EXPECT_EQ(g.bbox[0], -8);
  EXPECT_EQ(g.bbox[1], -4);
  EXPECT_EQ(g.bbox[2], 8);
  EXPECT_EQ(g.bbox[3], 4);
  // n = 4, r = 2: both directions capped at 2 bands.
  EXPECT_EQ(g.hbands, 2u);
  EXPECT_EQ(g.vbands, 2u);
  EXPECT_FLOAT_EQ(g.band_scale[0], 2.0f / 16);
  EXPECT_FLOAT_EQ(g.band_scale[1], 2.0f / 8);
  ASSERT_EQ(t.curves.size(), 8u);
  EXPECT_EQ(t.curves[0].x, -8);
  EXPECT_EQ(t.curves[0].z, 0);  // control point x
  EXPECT_EQ(t.curves[1].x, 8);
  EXPECT_EQ(t.curves[1].z, 0);
  EXPECT_EQ(t.curves[1].w, 0);
  check_fill_layer(t, g, 4);
  // Horizontal band 0: the two vertical sides only (the top edge is flat),
  // right side first (larger max x); second list left side first.
  const BandTexel h0 = t.bands[0];
  ASSERT_EQ(h0.x, 2u);
  EXPECT_EQ(t.bands[h0.y].x, 2u);      // curve 1 (x = 8) at ci 2
  EXPECT_EQ(t.bands[h0.y + 1].x, 6u);  // curve 3 (x = -8) at ci 6
  EXPECT_EQ(t.bands[h0.y + 2].x, 6u);
  EXPECT_EQ(t.bands[h0.y + 3].x, 2u);
}

TEST(BuildBands, Disc) {
  CookTarget t;
  t.curve_base = 100;
  t.band_base = 50;
  t.bands.resize(3);  // earlier layers' texels
  Outline o = disc(0, 0, 30, 64);
  LayerGeometry g = build_bands(t, o, 0);
  EXPECT_EQ(g.band_base, 53u);
  // 64 curves: r = 8; 60 units wide gives 30 wanted: capped at 8.
  EXPECT_EQ(g.hbands, 8u);
  EXPECT_EQ(g.vbands, 8u);
  EXPECT_NEAR(g.bbox[0], -30.4, 0.5);
  EXPECT_EQ(t.curves.size(), 128u);
  check_fill_layer(t, g, 64);
}

TEST(BuildBands, StrokeHasOnlyFirstLists) {
  const float pts[] = {0, 0, 10, 0, 10, 10};
  Outline o = shape_to_outline(Topology::LineStrip, pts, 3);
  ASSERT_EQ(o.edges.size(), 8u);
  CookTarget t;
  LayerGeometry g = build_bands(t, o, 1.0f);
  // Box over the centre points and the offset ends at w = 1.
  // No caps past the ends: the rectangles stop at the centre points.
  EXPECT_EQ(g.bbox[0], 0);
  EXPECT_EQ(g.bbox[1], -1);
  EXPECT_EQ(g.bbox[2], 11);
  EXPECT_EQ(g.bbox[3], 10);
  EXPECT_EQ(g.hbands, 3u);  // r = 3, 12 / 2 = 6
  EXPECT_EQ(g.vbands, 3u);
  // Stroke texels: centre points then normals.
  EXPECT_EQ(t.curves[0].x, 0);
  EXPECT_EQ(t.curves[0].z, 10);
  EXPECT_EQ(t.curves[1].y, 1);  // na = (0, 1)
  uint32_t expect_first = g.band_base + 6, total = 0;
  for (uint32_t b = 0; b < 6; ++b) {
    EXPECT_EQ(t.bands[b].y, expect_first);
    expect_first += t.bands[b].x;  // count entries, not twice count
    total += t.bands[b].x;
  }
  EXPECT_EQ(t.bands.size(), 6u + total);
  // Every edge that is not axis-parallel in y shows up in some horizontal band.
  for (uint32_t b = 0; b < 3; ++b)
    for (uint32_t k = 1; k < t.bands[b].x; ++k) {
      auto maxx = [&](uint32_t ci) {
        const CurveTexel& a = t.curves[ci];
        const CurveTexel& n = t.curves[ci + 1];
        return std::max({a.x, a.z, a.x + n.x, a.z + n.z});
      };
      EXPECT_GE(maxx(t.bands[t.bands[b].y + k - 1].x), maxx(t.bands[t.bands[b].y + k].x));
    }
}

TEST(BuildBands, EmptyOutline) {
  CookTarget t;
  t.band_base = 10;
  LayerGeometry g = build_bands(t, Outline{}, 0);
  for (float v : g.bbox) EXPECT_EQ(v, 0);
  EXPECT_EQ(g.hbands, 1u);
  EXPECT_EQ(g.vbands, 1u);
  EXPECT_FLOAT_EQ(g.band_scale[0], 1 / 0.001f);
  ASSERT_EQ(t.bands.size(), 2u);
  EXPECT_EQ(t.bands[0].x, 0u);
  EXPECT_EQ(t.bands[0].y, 12u);
  EXPECT_EQ(t.bands[1].y, 12u);
  EXPECT_TRUE(t.curves.empty());
}

TEST(BuildBands, BandCountsFollowSizeAndCurveCount) {
  const float tri[] = {0, 0, 100, 0, 50, 10};
  CookTarget t;
  LayerGeometry g = build_bands(t, shape_to_outline(Topology::TriangleList, tri, 3), 0);
  EXPECT_EQ(g.hbands, 2u);
  EXPECT_EQ(g.vbands, 2u);

  Outline many;
  for (int i = 0; i < 2000; ++i) {
    float x = float(i % 50) * 8, y = float(i / 50) * 7.5f;
    many.curves.push_back(line(x, y, x + 1, y + 1));
  }
  many.curves.push_back(line(0, 0, 400, 300));
  many.curves.pop_back();
  many.curves.push_back(line(399, 299, 400, 300));  // box 400 x 300
  CookTarget t2;
  LayerGeometry g2 = build_bands(t2, many, 0);
  EXPECT_EQ(g2.hbands, 32u);
  EXPECT_EQ(g2.vbands, 32u);
}

TEST(BuildBands, PairsNeverSplitAcrossRows) {
  Outline two;
  two.curves = {line(0, 0, 1, 1), line(1, 1, 2, 0)};
  CookTarget a;
  a.curve_base = 4094;
  build_bands(a, two, 0);
  ASSERT_EQ(a.curves.size(), 4u);  // 4094-4095, then 4096-4097: no pad needed
  EXPECT_EQ(a.bands.back().x, 4096u);
  CookTarget b;
  b.curve_base = 4095;
  build_bands(b, two, 0);
  EXPECT_EQ(b.curves[0].x, 0);  // zero pad texel
  EXPECT_EQ(b.curves[0].w, 0);
  EXPECT_EQ(b.curves[1].x, 0);  // first curve's p1
  EXPECT_EQ(b.curves[3].x, 1);  // second curve's p1 right after
  // The lists name ci 4096 and 4098.
  std::set<uint32_t> cis;
  for (size_t i = 2; i < b.bands.size(); ++i) cis.insert(b.bands[i].x);
  EXPECT_EQ(cis, (std::set<uint32_t>{4096, 4098}));
}

TEST(BuildBands, AxisParallelCurvesSkipParallelBands) {
  Outline o;
  o.curves = {line(0, 0, 20, 0), line(20, 0, 20, 20), line(20, 20, 0, 20), line(0, 20, 0, 0),
              line(2, 10, 6, 10)};
  CookTarget t;
  LayerGeometry g = build_bands(t, o, 0);
  ASSERT_EQ(g.hbands, 3u);
  ASSERT_EQ(g.vbands, 3u);
  const uint32_t flat_ci = 8;
  for (uint32_t b = 0; b < 6; ++b) {
    bool has = false;
    for (uint32_t k = 0; k < t.bands[b].x; ++k) has |= t.bands[t.bands[b].y + k].x == flat_ci;
    // Horizontal bands never hold it; vertical bands do where x 1..7 reaches
    // (band width 20/3: bands 0 and 1).
    EXPECT_EQ(has, b == 3 || b == 4) << b;
  }
}

TEST(BuildBands, EqualKeysKeepInputOrder) {
  Outline o;
  o.curves = {line(0, 0, 10, 5), line(0, 5, 10, 10), line(10, 10, 0, 0)};
  CookTarget t;
  LayerGeometry g = build_bands(t, o, 0);
  ASSERT_EQ(g.hbands, 2u);
  const BandTexel h = t.bands[0];
  ASSERT_EQ(h.x, 3u);
  EXPECT_EQ(t.bands[h.y].x, 0u);
  EXPECT_EQ(t.bands[h.y + 1].x, 2u);
  EXPECT_EQ(t.bands[h.y + 2].x, 4u);
}

TEST(PlainLayer, CopiesGeometryOnly) {
  LayerGeometry g;
  g.bbox[0] = -1, g.bbox[1] = -2, g.bbox[2] = 3, g.bbox[3] = 4;
  g.band_base = 77, g.hbands = 3, g.vbands = 4, g.band_scale[0] = 0.5f, g.band_scale[1] = 2;
  LayerRecord r = plain_layer(g);
  EXPECT_EQ(r.bbox[2], 3);
  EXPECT_EQ(r.band_base, 77u);
  EXPECT_EQ(r.hbands, 3u);
  EXPECT_EQ(r.vbands, 4u);
  EXPECT_EQ(r.kind_flags, 0u);
  EXPECT_EQ(r.color[3], 0);
  EXPECT_EQ(r.band_scale[1], 2);
  EXPECT_EQ(r.noise_origin[0], 0);
}

}  // namespace
}  // namespace qn
