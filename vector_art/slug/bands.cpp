/*
 * Converts an outline into curve texels and per-band lists of the curves that may matter there,
 * appended to the target's arrays. Curves are first reduced to records with a bounding box; the
 * boxes give the layer's bounds, the band counts and the bands each curve enters. Curve indices
 * must be assigned before the lists are written, because list entries refer to them. Indices
 * include the target's bases, so several layers can share one pair of images.
 */
#include "vector_art/slug/bands.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qn {
namespace {

struct CurveRecord {
  CurveTexel a, b;
  OutlinePoint p1, p2, p3;  // the drawn curve
  float box[4];             // min x, min y, max x, max y
  uint32_t ci = 0;
};

// f32 total order as a signed integer key: -0 before +0, NaNs beyond the
// infinities by their sign bit.
int32_t total_order_key(float f) {
  int32_t k;
  std::memcpy(&k, &f, 4);
  // For a negative float this flips all bits but the sign, so larger magnitudes order lower: -0
  // becomes -1, just below +0 at 0. Plain float comparison would break the sort's ordering rules
  // on NaN.
  return k ^ int32_t(uint32_t(k >> 31) >> 1);
}

OutlinePoint add_scaled(OutlinePoint p, OutlinePoint n, float s) { return {p.x + n.x * s, p.y + n.y * s}; }

void grow(float box[4], OutlinePoint p) {
  box[0] = std::min(box[0], p.x);
  box[1] = std::min(box[1], p.y);
  box[2] = std::max(box[2], p.x);
  box[3] = std::max(box[3], p.y);
}

void start_box(float box[4], OutlinePoint p) {
  box[0] = box[2] = p.x;
  box[1] = box[3] = p.y;
}

std::vector<CurveRecord> make_records(const Outline& outline, float w) {
  std::vector<CurveRecord> out;
  if (outline.kind == OutlineKind::Fill) {
    out.reserve(outline.curves.size());
    for (const QuadCurve& c : outline.curves) {
      CurveRecord r;
      r.a = {c.p1.x, c.p1.y, c.p2.x, c.p2.y};
      r.b = {c.p3.x, c.p3.y, 0, 0};
      r.p1 = c.p1, r.p2 = c.p2, r.p3 = c.p3;
      start_box(r.box, c.p1);
      grow(r.box, c.p2);
      grow(r.box, c.p3);
      out.push_back(r);
    }
  } else {
    out.reserve(outline.edges.size());
    for (const StrokeEdge& e : outline.edges) {
      CurveRecord r;
      r.a = {e.a.x, e.a.y, e.b.x, e.b.y};
      r.b = {e.na.x, e.na.y, e.nb.x, e.nb.y};
      // The width is applied just for the box and the band tests; the texels keep the centre
      // points and normals.
      r.p1 = add_scaled(e.a, e.na, w);
      r.p3 = add_scaled(e.b, e.nb, w);
      r.p2 = {(r.p1.x + r.p3.x) / 2, (r.p1.y + r.p3.y) / 2};
      start_box(r.box, e.a);
      grow(r.box, e.b);
      grow(r.box, r.p1);
      grow(r.box, r.p3);
      out.push_back(r);
    }
  }
  return out;
}

// Aims at bands about two units wide, limited by r and by 32: extent 10 with r = 3 wants 5 and
// gets 3. The result is at least 1, also for a NaN extent or r = 0.
uint32_t band_count(float extent, uint32_t r) {
  float half = std::ceil(extent / 2);
  uint32_t c = half >= 1 ? (half >= 64 ? 64u : uint32_t(half)) : 1u;
  c = std::min(c, r);
  if (c == 0) return 1;
  return std::min(c, 32u);
}

// floor((v - origin) * scale) clamped to 0 .. n-1, clamped in float first.
uint32_t band_index(float v, float origin, float scale, uint32_t n) {
  float f = std::floor((v - origin) * scale);
  // The negated test also sends NaN to band 0. Clamping comes before the cast because converting
  // an out-of-range float to an integer is undefined.
  if (!(f >= 0)) return 0;
  if (f >= float(n - 1)) return n - 1;
  return uint32_t(f);
}

bool all_equal(float a, float b, float c) { return a == b && b == c; }

}  // namespace

LayerGeometry build_bands(CookTarget& target, const Outline& outline, float half_width) {
  std::vector<CurveRecord> recs = make_records(outline, half_width);
  const bool fill = outline.kind == OutlineKind::Fill;

  LayerGeometry g;
  if (!recs.empty()) {
    std::memcpy(g.bbox, recs[0].box, sizeof g.bbox);
    for (const CurveRecord& r : recs) {
      g.bbox[0] = std::min(g.bbox[0], r.box[0]);
      g.bbox[1] = std::min(g.bbox[1], r.box[1]);
      g.bbox[2] = std::max(g.bbox[2], r.box[2]);
      g.bbox[3] = std::max(g.bbox[3], r.box[3]);
    }
  }

  for (CurveRecord& r : recs) {
    uint32_t i = target.curve_base + uint32_t(target.curves.size());
    // A curve's two texels must share a row, so at index 4095 a blank texel is added and the curve
    // starts at 4096.
    if (i % CURVE_W == CURVE_W - 1) {
      target.curves.push_back(CurveTexel{});
      ++i;
    }
    r.ci = i;
    target.curves.push_back(r.a);
    target.curves.push_back(r.b);
  }

  const uint32_t n = uint32_t(recs.size());
  const uint32_t root = n == 0 ? 0 : uint32_t(std::ceil(std::sqrt(double(n))));
  // The lower limit keeps the scales finite when the outline is flat or empty.
  const float ex = std::max(g.bbox[2] - g.bbox[0], 0.001f);
  const float ey = std::max(g.bbox[3] - g.bbox[1], 0.001f);
  g.hbands = band_count(ey, root);
  g.vbands = band_count(ex, root);
  g.band_scale[0] = float(g.vbands) / ex;
  g.band_scale[1] = float(g.hbands) / ey;

  // Band lists, horizontal bands first, then vertical ones, in one flat
  // array: count each band's members, then place them in input order.
  const uint32_t nb = g.hbands + g.vbands;
  std::vector<uint32_t> range(size_t(n) * 4);  // per record: h lo, h hi, v lo, v hi (hi < lo: none)
  std::vector<uint32_t> count(nb + 1, 0);
  for (uint32_t k = 0; k < n; ++k) {
    const CurveRecord& r = recs[k];
    uint32_t* q = &range[size_t(k) * 4];
    // Low 1 and high 0 form an empty range, so the loops here and in the placing pass skip it.
    q[0] = 1, q[1] = 0, q[2] = 1, q[3] = 0;
    // A curve of constant y runs parallel to the horizontal bands and stays out of their lists;
    // constant x does the same for vertical ones.
    if (!all_equal(r.p1.y, r.p2.y, r.p3.y)) {
      // The box is widened by one unit on both sides. With origin 0 and scale 0.5, y from 3 to 5
      // covers bands 1 to 3.
      q[0] = band_index(r.box[1] - 1, g.bbox[1], g.band_scale[1], g.hbands);
      q[1] = band_index(r.box[3] + 1, g.bbox[1], g.band_scale[1], g.hbands);
      for (uint32_t b = q[0]; b <= q[1]; ++b) ++count[b];
    }
    if (!all_equal(r.p1.x, r.p2.x, r.p3.x)) {
      q[2] = band_index(r.box[0] - 1, g.bbox[0], g.band_scale[0], g.vbands);
      q[3] = band_index(r.box[2] + 1, g.bbox[0], g.band_scale[0], g.vbands);
      for (uint32_t b = q[2]; b <= q[3]; ++b) ++count[g.hbands + b];
    }
  }
  std::vector<uint32_t> start(nb + 1, 0);
  // Running sums give each band's slice of members: counts 2, 0, 3 give starts 0, 2, 2, 5.
  for (uint32_t b = 0; b < nb; ++b) start[b + 1] = start[b] + count[b];
  std::vector<uint32_t> members(start[nb]);
  std::vector<uint32_t> fill_at(start.begin(), start.end() - 1);
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t* q = &range[size_t(k) * 4];
    for (uint32_t b = q[0]; b <= q[1]; ++b) members[fill_at[b]++] = k;
    for (uint32_t b = q[2]; b <= q[3]; ++b) members[fill_at[g.hbands + b]++] = k;
  }

  // Headers, then each band's first list (box max, largest first) and, for
  // fills, its second list (box min, smallest first). Both sorts are stable.
  g.band_base = target.band_base + uint32_t(target.bands.size());
  // Lists begin after all headers. A fill's second list has no header of its own: it starts at
  // first + count.
  uint32_t first = g.band_base + nb;
  for (uint32_t b = 0; b < nb; ++b) {
    target.bands.push_back(BandTexel{count[b], first});
    first += fill ? 2 * count[b] : count[b];
  }
  std::vector<uint32_t> second;
  for (uint32_t b = 0; b < nb; ++b) {
    // Horizontal bands sort by x and vertical ones by y, the direction along the band.
    const int axis = b < g.hbands ? 0 : 1;
    auto lo = members.begin() + start[b], hi = members.begin() + start[b + 1];
    std::stable_sort(lo, hi, [&](uint32_t i, uint32_t j) {
      return total_order_key(recs[i].box[2 + axis]) > total_order_key(recs[j].box[2 + axis]);
    });
    for (auto it = lo; it != hi; ++it) target.bands.push_back(BandTexel{recs[*it].ci, 0});
    if (fill) {
      // Copied after the first sort, so curves with equal minimum keep their largest-maximum-first
      // order.
      second.assign(lo, hi);
      std::stable_sort(second.begin(), second.end(), [&](uint32_t i, uint32_t j) {
        return total_order_key(recs[i].box[axis]) < total_order_key(recs[j].box[axis]);
      });
      for (uint32_t k : second) target.bands.push_back(BandTexel{recs[k].ci, 0});
    }
  }
  return g;
}

LayerRecord plain_layer(const LayerGeometry& geometry) {
  LayerRecord r;
  std::memcpy(r.bbox, geometry.bbox, sizeof r.bbox);
  r.band_base = geometry.band_base;
  r.hbands = geometry.hbands;
  r.vbands = geometry.vbands;
  r.band_scale[0] = geometry.band_scale[0];
  r.band_scale[1] = geometry.band_scale[1];
  return r;
}

}  // namespace qn
