/*
 * Computes on the CPU, in floats, the picture a canvas should give, so that rendered pixels have
 * something to be compared with. ref_render takes the items in canvas order, maps each nearby
 * pixel centre into the item's local space, gets a premultiplied colour there from ref_sprite,
 * ref_line or the fill loop, and blends it into a float image that is rounded to 8 bits at the
 * end. All three shape kinds end in the same sum: signed crossings of a horizontal and a vertical
 * ray, gathered in a Cross and turned into coverage by crossings_coverage. winding_coverage stands
 * apart and counts point samples in double precision, sharing none of that arithmetic.
 */
#include "tests/engine/gfx/renderer/reference.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/gfx/scale/viewport.h"

namespace qn::test {

namespace {

constexpr float EPS16 = 1.0f / 65536.0f;

struct T4 {
  float x, y, z, w;
};
struct U4 {
  uint32_t x, y, z, w;
};

// A read past the end gives zeros instead of failing, as do band, ltex and ramp.
T4 curve(const ArtPack& p, uint32_t i) {
  T4 t{0, 0, 0, 0};
  if (size_t(i + 1) * 16 <= p.curves.bytes) std::memcpy(&t, p.curves.data + size_t(i) * 16, 16);
  return t;
}
// Entries are 8 bytes, so only x and y are filled. A band header holds a curve count in x and the
// start of its list in y; a list entry holds a curve index in x.
U4 band(const ArtPack& p, uint32_t i) {
  U4 t{0, 0, 0, 0};
  if (size_t(i + 1) * 8 <= p.bands.bytes) std::memcpy(&t, p.bands.data + size_t(i) * 8, 8);
  return t;
}
U4 ltex(const ArtPack& p, uint32_t index) {
  U4 t{0, 0, 0, 0};
  if (size_t(index + 1) * 16 <= p.layer_image.bytes) std::memcpy(&t, p.layer_image.data + size_t(index) * 16, 16);
  return t;
}
// A layer is eight texels in a row, so texel 3 of layer 2 is at index 19.
U4 layer_texel(const ArtPack& p, uint32_t layer, uint32_t k) { return ltex(p, layer * 8 + k); }
// Takes the bits as they are; a numeric conversion would turn stored floats into nonsense.
float f(uint32_t u) { return std::bit_cast<float>(u); }
T4 asf(U4 u) { return {f(u.x), f(u.y), f(u.z), f(u.w)}; }
float clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

// Tells from the signs of the three y values which roots count: bit 0 for the first, bit 1 for the
// second. The constant holds eight 2-bit answers. With only y1 above zero k is 1 and the answer 1;
// with only y2 above zero k is 2 and the answer 3, both roots. Zero counts as not positive, so two
// curves meeting on the ray judge their shared point alike.
uint32_t root_code(float y1, float y2, float y3) {
  uint32_t k = (y1 > 0 ? 1u : 0u) + (y2 > 0 ? 2u : 0u) + (y3 > 0 ? 4u : 0u);
  return (0x2E74u >> (2 * k)) & 3u;
}

// Returns the x of the curve where y is zero, first root then second, for y(t) = a*t*t - 2*b*t +
// p1. Callers skip curves whose root_code is 0, which includes those lying flat along the ray,
// where b.y would divide by zero.
std::pair<float, float> solve(P2 p1, P2 p2, P2 p3) {
  P2 a{p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y};
  P2 b{p1.x - p2.x, p1.y - p2.y};
  float t1, t2;
  if (std::fabs(a.y) < EPS16) {
    t1 = t2 = p1.y * 0.5f / b.y;
  } else {
    float d = std::sqrt(std::max(b.y * b.y - a.y * p1.y, 0.0f));
    // Adding terms of equal sign avoids losing digits to cancellation. The other root then follows
    // from the product of the roots, p1.y / a.y, and the sign of b.y tells which of the two is t1.
    float q = b.y >= 0 ? b.y + d : b.y - d;
    float nr = p1.y / q, fr = q / a.y;
    t1 = b.y >= 0 ? nr : fr;
    t2 = b.y >= 0 ? fr : nr;
  }
  return {(a.x * t1 - 2 * b.x) * t1 + p1.x, (a.x * t2 - 2 * b.x) * t2 + p1.x};
}

// Scales the local normal n so that after m0 it is half_px long, which keeps a stroke's width the
// same at any sprite scale. With n = (0, 1) and m0 doubling, the mapped length is 2, k is 0.5 / 2
// = 0.25, and the offset (0, 0.25) maps back to 0.5.
P2 stroke_offset(P2 n, const float m0[4], float half_px) {
  float lx = n.x * m0[0] + n.y * m0[2], ly = n.x * m0[1] + n.y * m0[3];
  float k = half_px / std::max(std::sqrt(lx * lx + ly * ly), EPS16);
  return {n.x * k, n.y * k};
}

// Signed crossing sums of the two rays, each with a weight that is 1 when a crossing lies on the
// pixel centre and 0 from half a pixel away.
struct Cross {
  float xcov = 0, xwgt = 0, ycov = 0, ywgt = 0;
};

// Averages the rays by weight, so the one with the nearer edge decides. Deep inside a shape both
// weights are 0 and the average is 0 too; the smaller of the two sums then stands in and gives 1.
// The absolute values make the outline's direction irrelevant.
float crossings_coverage(const Cross& c) {
  float blended = std::fabs(c.xcov * c.xwgt + c.ycov * c.ywgt) / std::max(c.xwgt + c.ywgt, EPS16);
  return clamp01(std::max(blended, std::min(std::fabs(c.xcov), std::fabs(c.ycov))));
}

// Linear filtering between texel centres of a 256-texel row, held at both ends. For t = 0.5, x is
// 127.5, so texels 127 and 128 are mixed half and half.
Rgba ramp(const ArtPack& p, uint32_t row, float t) {
  float x = clamp01(t) * 256 - 0.5f;
  float fl = std::floor(x);
  int i0 = static_cast<int>(std::min(std::max(fl, 0.0f), 255.0f));
  int i1 = std::min(i0 + 1, 255);
  float fr = x < 0 ? 0 : clamp01(x - fl);
  Rgba out{};
  for (int c = 0; c < 4; ++c) {
    auto texel = [&](int i) {
      size_t at = (size_t(row) * 256 + i) * 4 + c;
      return at < p.ramps.bytes ? p.ramps.data[at] / 255.0f : 0.0f;
    };
    float a = texel(i0), b = texel(i1);
    out[c] = a * (1 - fr) + b * fr;
  }
  return out;
}

// Kind 2 is radial, the distance from g.xy over the radius g.z. Other kinds project p on the line
// from g.xy to g.zw, 0 at its start and 1 at its end. The result may leave that range; ramp clamps
// it.
float ramp_t(uint32_t kind, T4 g, P2 p) {
  if (kind == 2) return std::hypot(p.x - g.x, p.y - g.y) / g.z;
  P2 d{g.z - g.x, g.w - g.y};
  return ((p.x - g.x) * d.x + (p.y - g.y) * d.y) / std::max(d.x * d.x + d.y * d.y, 0.000001f);
}

float mixf(float a, float b, float t) { return a * (1 - t) + b * t; }

// Gradient noise on a lattice that repeats every 256 units. A table entry's x picks the next entry
// and its y and z are the gradient, so the value is 0 at each lattice point.
float noise2(const ArtPack& p, uint32_t base, P2 v) {
  auto lat = [&](uint32_t i) { return ltex(p, base + (i & 255)); };
  P2 t{v.x + 4096, v.y + 4096};
  P2 ft{std::floor(t.x), std::floor(t.y)};
  uint32_t b0x = static_cast<uint32_t>(static_cast<int32_t>(ft.x)) & 255,
           b0y = static_cast<uint32_t>(static_cast<int32_t>(ft.y)) & 255;
  uint32_t b1x = (b0x + 1) & 255, b1y = (b0y + 1) & 255;
  P2 r0{t.x - ft.x, t.y - ft.y}, r1{r0.x - 1, r0.y - 1};
  uint32_t i = lat(b0x).x, j = lat(b1x).x;
  uint32_t b00 = lat(i + b0y).x, b10 = lat(j + b0y).x, b01 = lat(i + b1y).x, b11 = lat(j + b1y).x;
  P2 s{r0.x * r0.x * (3 - 2 * r0.x), r0.y * r0.y * (3 - 2 * r0.y)};
  auto g = [&](uint32_t n) {
    U4 l = lat(n);
    return P2{f(l.y), f(l.z)};
  };
  auto dot = [](P2 a, P2 b) { return a.x * b.x + a.y * b.y; };
  float a = mixf(dot(r0, g(b00)), dot({r1.x, r0.y}, g(b10)), s.x);
  float b = mixf(dot({r0.x, r1.y}, g(b01)), dot(r1, g(b11)), s.x);
  return mixf(a, b, s.y);
}

// Sums octaves of doubled frequency and halved strength, then moves the sum from around 0 to
// around 0.5. params.x is the base frequency and params.y the octave count, held to 0..32; with no
// octaves the result is 0.5.
float fractal(const ArtPack& p, uint32_t base, P2 pt, T4 params) {
  float sum = 0, ratio = 1;
  P2 v{pt.x * params.x, pt.y * params.x};
  int oct = static_cast<int>(std::min(std::max(params.y, 0.0f), 32.0f));
  for (int o = 0; o < oct; ++o) {
    sum += noise2(p, base, v) / ratio;
    v = {v.x * 2, v.y * 2};
    ratio *= 2;
  }
  return (sum + 1) / 2;
}

void load_curve(const ArtPack& p, uint32_t ci, P2 rc, bool stroke, const float m0[4], float half_px, P2& p1, P2& p2,
                P2& p3) {
  // Points come out relative to rc, so the rays start at the origin. A filled curve takes its
  // third point from the start of the next texel.
  T4 A = curve(p, ci), B = curve(p, ci + 1);
  if (!stroke) {
    p1 = {A.x - rc.x, A.y - rc.y};
    p2 = {A.z - rc.x, A.w - rc.y};
    p3 = {B.x - rc.x, B.y - rc.y};
  } else {
    // For a stroke, A holds the two end points and B their normals. Each end moves out along its
    // own normal, and the midpoint as p2 makes the edge straight.
    P2 oa = stroke_offset({B.x, B.y}, m0, half_px), ob = stroke_offset({B.z, B.w}, m0, half_px);
    p1 = {A.x + oa.x - rc.x, A.y + oa.y - rc.y};
    p3 = {A.z + ob.x - rc.x, A.w + ob.y - rc.y};
    p2 = {(p1.x + p3.x) * 0.5f, (p1.y + p3.y) * 0.5f};
  }
}

// One ray walk; swap takes the curve's points as (y, x).
void walk(const ArtPack& p, uint32_t start, uint32_t count, bool low, bool stroke, bool swap, P2 rc, float ppe,
          const float m0[4], float half_px, float& cov, float& wgt, uint32_t& visits) {
  const float sign = swap ? -1.0f : 1.0f;  // the vertical ray mirrors the plane
  for (uint32_t k = 0; k < count; ++k) {
    // The entry that ends the walk is counted as well.
    visits += 1;
    P2 p1, p2, p3;
    load_curve(p, band(p, start + k).x, rc, stroke, m0, half_px, p1, p2, p3);
    if (swap) {
      std::swap(p1.x, p1.y);
      std::swap(p2.x, p2.y);
      std::swap(p3.x, p3.y);
    }
    if (low) {
      // Ending here needs the list in order of smallest coordinate: once one curve lies wholly
      // more than half a pixel beyond the centre, so must the rest.
      if (std::min({p1.x, p2.x, p3.x}) * ppe > 0.5f) break;
    } else if (std::max({p1.x, p2.x, p3.x}) * ppe < -0.5f) {
      // Only fills rely on the list's order for ending early. A stroke passes over this one curve
      // and looks at the rest.
      if (stroke) continue;
      break;
    }
    uint32_t code = root_code(p1.y, p2.y, p3.y);
    if (code == 0) continue;
    auto [r1, r2] = solve(p1, p2, p3);
    r1 *= ppe;
    r2 *= ppe;
    if (code & 1) {
      // A crossing 0.2 pixels to the right adds 0.7 on the high ray, or takes away 0.3 on the low
      // one. The two always differ by 1, and over a closed outline these differences cancel, so
      // either ray gives the same sum.
      cov += sign * (low ? -clamp01(0.5f - r1) : clamp01(r1 + 0.5f));
      wgt = std::max(wgt, clamp01(1 - 2 * std::fabs(r1)));
    }
    if (code > 1) {
      cov += sign * (low ? clamp01(0.5f - r2) : -clamp01(r2 + 0.5f));
      wgt = std::max(wgt, clamp01(1 - 2 * std::fabs(r2)));
    }
  }
}

// The same crossings on the rightward and downward rays.
void cross_curve(Cross& c, P2 p1, P2 p2, P2 p3, P2 ppe) {
  uint32_t code = root_code(p1.y, p2.y, p3.y);
  if (code) {
    auto [r1, r2] = solve(p1, p2, p3);
    r1 *= ppe.x;
    r2 *= ppe.x;
    if (code & 1) c.xcov += clamp01(r1 + 0.5f), c.xwgt = std::max(c.xwgt, clamp01(1 - 2 * std::fabs(r1)));
    if (code > 1) c.xcov -= clamp01(r2 + 0.5f), c.xwgt = std::max(c.xwgt, clamp01(1 - 2 * std::fabs(r2)));
  }
  code = root_code(p1.x, p2.x, p3.x);
  if (code) {
    // Swapping x and y mirrors the plane, hence the opposite signs below. Without them the two
    // sums would cancel each other in crossings_coverage.
    auto [r1, r2] = solve({p1.y, p1.x}, {p2.y, p2.x}, {p3.y, p3.x});
    r1 *= ppe.y;
    r2 *= ppe.y;
    if (code & 1) c.ycov -= clamp01(r1 + 0.5f), c.ywgt = std::max(c.ywgt, clamp01(1 - 2 * std::fabs(r1)));
    if (code > 1) c.ycov += clamp01(r2 + 0.5f), c.ywgt = std::max(c.ywgt, clamp01(1 - 2 * std::fabs(r2)));
  }
}

// With the midpoint as control point the curve is a straight line, which solve handles in its
// linear branch.
void cross_edge(Cross& c, P2 a, P2 b, P2 ppe) { cross_curve(c, a, {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f}, b, ppe); }

// Crossings of the rectangle around a line segment, one logical unit wide whatever the transform's
// scale. The corners are taken round in one direction so that the four edges close, and a and b
// must differ, as their distance divides.
Cross cross_rect(P2 a, P2 b, P2 rc, const float m0[4], P2 ppe) {
  P2 d{b.x - a.x, b.y - a.y};
  float len = std::sqrt(d.x * d.x + d.y * d.y);
  P2 n{-d.y / len, d.x / len};
  P2 o = stroke_offset(n, m0, 0.5f);
  P2 al{a.x + o.x - rc.x, a.y + o.y - rc.y}, bl{b.x + o.x - rc.x, b.y + o.y - rc.y};
  P2 br{b.x - o.x - rc.x, b.y - o.y - rc.y}, ar{a.x - o.x - rc.x, a.y - o.y - rc.y};
  Cross c;
  cross_edge(c, al, bl, ppe);
  cross_edge(c, bl, br, ppe);
  cross_edge(c, br, ar, ppe);
  cross_edge(c, ar, al, ppe);
  return c;
}

// Signed sums add up, so the end edges of two segments that meet in a straight line run opposite
// ways and cancel, leaving no seam.
Cross add(const Cross& a, const Cross& b) {
  return {a.xcov + b.xcov, std::max(a.xwgt, b.xwgt), a.ycov + b.ycov, std::max(a.ywgt, b.ywgt)};
}

}  // namespace

// Returns straight, not premultiplied, colour; ref_sprite multiplies it by alpha and coverage.
Rgba ref_paint(const ArtPack& p, uint32_t layer, P2 pt) {
  uint32_t kf = layer_texel(p, layer, 1).w, kind = kf & 0xFF, flags = kf & 0xFF00;
  U4 t5 = layer_texel(p, layer, 5);
  Rgba c;
  if (kind == 0) {
    T4 col = asf(layer_texel(p, layer, 2));
    c = {col.x, col.y, col.z, col.w};
  } else {
    c = ramp(p, t5.x, ramp_t(kind, asf(layer_texel(p, layer, 3)), pt));
    if (flags & 0x100) {
      float stripe = ramp(p, t5.y, ramp_t(1, asf(layer_texel(p, layer, 4)), pt))[3];
      // The ramp's red is not a colour here but how strongly the second ramp's alpha cuts in,
      // which is why green serves for both red and green. With c[0] = 0.5, c[3] = 0.8 and stripe =
      // 0.2, alpha is 0.8 * (1 - 0.5 * 0.8) = 0.48.
      float alpha = c[3] * (1 - c[0] * (1 - stripe));
      c = {c[1], c[1], c[2], alpha};
    }
  }
  if (flags & 0x200) {
    T4 nz = asf(layer_texel(p, layer, 6));
    T4 t7 = asf(layer_texel(p, layer, 7));
    float fr = fractal(p, t5.w, {pt.x + t7.z, pt.y + t7.w}, nz);
    // Noise of 0.52 leaves the colour as it is. With nz.w = 0.5 and noise 0.72, k is 1.1. Alpha is
    // not touched.
    float k = 1 + nz.w * (clamp01(fr) - 0.52f);
    for (int i = 0; i < 3; ++i) c[i] = clamp01(c[i] * k);
  }
  return c;
}

float ref_coverage(const ArtPack& p, P2 rc, P2 ppe, uint32_t layer, const float m0[4], float half_px,
                   uint32_t& visits) {
  T4 bb = asf(layer_texel(p, layer, 0));
  P2 margin{0.5f / ppe.x, 0.5f / ppe.y};
  // A pixel centre up to half a device pixel outside the bounds can still be partly covered, so
  // only points beyond that leave early, without adding to visits.
  if (rc.x < bb.x - margin.x || rc.y < bb.y - margin.y || rc.x > bb.z + margin.x || rc.y > bb.w + margin.y) return 0;
  U4 t1 = layer_texel(p, layer, 1);
  bool stroke = (t1.w & 0x400) != 0;
  T4 t7 = asf(layer_texel(p, layer, 7));
  Cross c;
  // Picks the horizontal band: with bb.y = 10, rc.y = 14 and t7.y = 0.5 it is band 2. Clamping
  // gives points in the margin the outermost band.
  float hf = std::min(std::max(std::floor((rc.y - bb.y) * t7.y), 0.0f), float(std::max(t1.y, 1u) - 1));
  U4 hh = band(p, t1.x + static_cast<uint32_t>(hf));
  // In the left half of the box a fill looks left, using the second list, which follows the first
  // and has the same count. Strokes use the first list throughout.
  bool lowx = !stroke && rc.x < (bb.x + bb.z) / 2;
  walk(p, lowx ? hh.y + hh.x : hh.y, hh.x, lowx, stroke, false, rc, ppe.x, m0, half_px, c.xcov, c.xwgt, visits);
  float vf = std::min(std::max(std::floor((rc.x - bb.x) * t7.x), 0.0f), float(std::max(t1.z, 1u) - 1));
  // Headers of the vertical bands come after the t1.y horizontal ones.
  U4 vh = band(p, t1.x + t1.y + static_cast<uint32_t>(vf));
  bool lowy = !stroke && rc.y < (bb.y + bb.w) / 2;
  walk(p, lowy ? vh.y + vh.x : vh.y, vh.x, lowy, stroke, true, rc, ppe.y, m0, half_px, c.ycov, c.ywgt,
       visits);
  return crossings_coverage(c);
}

Rgba ref_sprite(const ArtPack& p, uint32_t first, uint32_t count, uint32_t compose, P2 rc, P2 ppe, const float m0[4],
                const Rgba& tint) {
  Rgba acc{0, 0, 0, 0};
  uint32_t visits = 0;
  for (uint32_t j = 0; j < count; ++j) {
    // Compose 1 keeps the largest value per channel, so order does not matter there. Otherwise
    // layers go from the last, topmost one down, each adding only what those above let through:
    // under alpha 0.5 an opaque layer adds half its colour.
    uint32_t i = compose == 1 ? j : count - 1 - j;
    float cov = ref_coverage(p, rc, ppe, first + i, m0, 0.5f, visits);
    if (cov <= 0) continue;
    Rgba c = ref_paint(p, first + i, rc);
    Rgba pm{c[0] * c[3] * cov, c[1] * c[3] * cov, c[2] * c[3] * cov, c[3] * cov};
    if (compose == 1) {
      for (int k = 0; k < 4; ++k) acc[k] = std::max(acc[k], pm[k]);
    } else {
      for (int k = 0; k < 4; ++k) acc[k] = acc[k] + pm[k] * (1 - acc[3]);
      if (acc[3] >= 1 - 1.0f / 2048) break;
    }
  }
  // acc is premultiplied already, so the colour channels need the tint's alpha as well as its
  // colour.
  return {acc[0] * tint[0] * tint[3], acc[1] * tint[1] * tint[3], acc[2] * tint[2] * tint[3], acc[3] * tint[3]};
}

// Where segments join, the pixel takes the coverage of the joined outline, and only one segment
// draws it. A segment gives way when a neighbour marked as first covers the pixel too; otherwise a
// translucent line would be blended twice at the joint.
Rgba ref_line(const Segment& s, P2 rc, P2 ppe, const float m0[4], const Rgba& tint) {
  P2 a{s.a.x, s.a.y}, b{s.b.x, s.b.y};
  Cross own = cross_rect(a, b, rc, m0, ppe);
  Cross total = own;
  bool drawn = crossings_coverage(own) > 0;
  if (s.has_nbr_a) {
    Cross nc = cross_rect({s.nbr_a.x, s.nbr_a.y}, a, rc, m0, ppe);
    total = add(total, nc);
    if (s.nbr_a_first && crossings_coverage(nc) > 0) drawn = false;
  }
  if (s.has_nbr_b) {
    Cross nc = cross_rect(b, {s.nbr_b.x, s.nbr_b.y}, rc, m0, ppe);
    total = add(total, nc);
    if (s.nbr_b_first && crossings_coverage(nc) > 0) drawn = false;
  }
  if (!drawn) return {0, 0, 0, 0};
  float cov = crossings_coverage(total);
  return {tint[0] * tint[3] * cov, tint[1] * tint[3] * cov, tint[2] * tint[3] * cov, tint[3] * cov};
}

namespace {

struct Mapping {
  float m0[4], m1[2];
  float inv[4];  // inverse of the linear part
  P2 ppe;        // device pixels per local unit as the shader's fwidth gives it
};

// The linear part must be invertible, as det divides; px is target pixels per logical unit.
Mapping mapping_of(const Transform& t, float px) {
  Mapping m;
  m.m0[0] = t.m[0], m.m0[1] = t.m[1], m.m0[2] = t.m[3], m.m0[3] = t.m[4];
  m.m1[0] = t.m[6], m.m1[1] = t.m[7];
  float det = m.m0[0] * m.m0[3] - m.m0[1] * m.m0[2];
  // Row vectors: l = (q - m1) * A^-1 with A = [[m00, m01], [m10, m11]].
  m.inv[0] = m.m0[3] / det, m.inv[1] = -m.m0[1] / det, m.inv[2] = -m.m0[2] / det, m.inv[3] = m.m0[0] / det;
  // Sums the absolute change of local x over one pixel step in x and one in y. A scale of 2 at px
  // = 1.5 gives 0.5 / 1.5, so ppe.x is 3; an unscaled sprite turned 45 degrees at px = 1 gives
  // about 0.71, not 1.
  float fx = (std::fabs(m.inv[0]) + std::fabs(m.inv[2])) / px;
  float fy = (std::fabs(m.inv[1]) + std::fabs(m.inv[3])) / px;
  m.ppe = {1 / std::max(fx, EPS16), 1 / std::max(fy, EPS16)};
  return m;
}

P2 to_local(const Mapping& m, P2 logical) {
  float ex = logical.x - m.m1[0], ey = logical.y - m.m1[1];
  return {ex * m.inv[0] + ey * m.inv[2], ex * m.inv[1] + ey * m.inv[3]};
}

// Colours are packed as 0xAARRGGBB and come out as straight RGBA from 0 to 1.
Rgba tint_of(uint32_t c) {
  return {((c >> 16) & 255) / 255.0f, ((c >> 8) & 255) / 255.0f, (c & 255) / 255.0f, (c >> 24) / 255.0f};
}

// Whether p, in target pixels, lies at most r beyond each edge line of the triangle s. The edges
// are moved out as whole lines, so a sharp corner reaches further than r.
bool in_grown(P2 p, const P2 s[3], float r, P2 origin, float px) {
  P2 q[3];
  for (int i = 0; i < 3; ++i) q[i] = {(s[i].x - origin.x) * px, (s[i].y - origin.y) * px};
  // The sign of the area turns the normals outward for either winding.
  float o = (q[1].x - q[0].x) * (q[2].y - q[0].y) - (q[1].y - q[0].y) * (q[2].x - q[0].x) > 0 ? 1.0f : -1.0f;
  for (int i = 0; i < 3; ++i) {
    P2 a = q[i], b = q[(i + 1) % 3];
    P2 e{b.x - a.x, b.y - a.y};
    float len = std::max(std::sqrt(e.x * e.x + e.y * e.y), 1e-12f);
    P2 n{e.y * o / len, -e.x * o / len};
    if ((p.x - a.x) * n.x + (p.y - a.y) * n.y > r) return false;
  }
  return true;
}

}  // namespace

std::vector<uint8_t> ref_render(const ArtPack& pack, const Canvas& canvas, uint32_t W, uint32_t H) {
  Viewport v = fit_view(canvas.size, W, H);
  const uint32_t cc = canvas.clear_color;
  std::vector<Rgba> img(size_t(W) * H, Rgba{((cc >> 16) & 255) / 255.0f, ((cc >> 8) & 255) / 255.0f,
                                             (cc & 255) / 255.0f, 1.0f});
  const uint32_t vx1 = v.x0 + v.width, vy1 = v.y0 + v.height;
  for (const DrawItem& item : canvas.items) {
    const ItemCommon& c = common(item);
    const Mapping m = mapping_of(c.transform, v.scale);
    const Rgba tint = tint_of(c.color);
    std::vector<Segment> segs;
    std::vector<FillTriangle> tris;
    std::vector<uint32_t> masks;
    const SpriteItem* sprite = std::get_if<SpriteItem>(&item);
    if (!sprite) {
      const auto& shape = std::get<ShapeItem>(item);
      if (is_fill_topology(shape.topology)) {
        tris = fill_triangles(shape.topology, shape.points);
        masks = fill_edge_flags(tris);
      } else {
        segs = line_segments(shape.topology, shape.points);
      }
    }
    // Only the pixels near the item can change: its local box (sprite bounds
    // or shape points) in target pixels, grown by three pixels.
    float box[4] = {1e30f, 1e30f, -1e30f, -1e30f};
    auto grow_box = [&](float lx, float ly) {
      auto q = c.transform.apply(lx, ly);
      const float X = (q[0] - v.origin.x) * v.scale, Y = (q[1] - v.origin.y) * v.scale;
      box[0] = std::min(box[0], X), box[1] = std::min(box[1], Y);
      box[2] = std::max(box[2], X), box[3] = std::max(box[3], Y);
    };
    if (sprite) {
      const float* b = pack.sprites[sprite->sprite].bounds;
      grow_box(b[0], b[1]), grow_box(b[2], b[1]), grow_box(b[0], b[3]), grow_box(b[2], b[3]);
    } else {
      for (const Vec2& q : std::get<ShapeItem>(item).points) grow_box(q.x, q.y);
    }
    // Bounds are lower inclusive and upper exclusive: a box from 10.4 to 20.2 visits pixels 7 to
    // 23.
    const auto lo = [](float f) { return static_cast<uint32_t>(std::max(std::floor(f) - 3, 0.0f)); };
    const uint32_t bx0 = lo(box[0]), by0 = lo(box[1]);
    const uint32_t bx1 = static_cast<uint32_t>(std::min(std::max(box[2] + 4, 0.0f), float(W)));
    const uint32_t by1 = static_cast<uint32_t>(std::min(std::max(box[3] + 4, 0.0f), float(H)));
    for (uint32_t y = by0; y < by1; ++y) {
      for (uint32_t x = bx0; x < bx1; ++x) {
        // Clip 1 keeps the item inside the fitted view; other items may also draw into the bars
        // around it.
        if (c.clip == 1 && (x < v.x0 || x >= vx1 || y < v.y0 || y >= vy1)) continue;
        const P2 pixel{x + 0.5f, y + 0.5f};
        const P2 logical{v.origin.x + pixel.x / v.scale, v.origin.y + pixel.y / v.scale};
        const P2 rc = to_local(m, logical);
        Rgba src{0, 0, 0, 0};
        if (sprite) {
          const SpriteRecord& s = pack.sprites[sprite->sprite];
          src = ref_sprite(pack, s.first_layer, s.layer_count, s.compose, rc, m.ppe, m.m0, tint);
        } else if (!segs.empty()) {
          for (const Segment& s : segs) {
            Rgba o = ref_line(s, rc, m.ppe, m.m0, tint);
            // Several segments of one shape blend one after the other.
            for (int k = 0; k < 4; ++k) src[k] = o[k] + src[k] * (c.blend == BlendMode::Normal ? 1 - o[3] : 1);
          }
        } else {
          for (size_t own = 0; own < tris.size(); ++own) {
            auto screen = [&](const FillTriangle& t, P2 out[3]) {
              const Vec2 pts[3] = {t.p0, t.p1, t.p2};
              for (int i = 0; i < 3; ++i) {
                auto q = c.transform.apply(pts[i].x, pts[i].y);
                out[i] = {q[0], q[1]};
              }
            };
            P2 s[3];
            screen(tris[own], s);
            // The first triangle whose grown form holds the pixel draws it, and later ones leave
            // it alone, so a translucent fill blends once per pixel. The reach of 0.75 is more
            // than half a pixel's diagonal, about 0.707, so a pixel that only touches the triangle
            // is included.
            bool drawn = in_grown(pixel, s, 0.75f, {v.origin.x, v.origin.y}, v.scale);
            for (size_t t = 0; t < own && drawn; ++t) {
              screen(tris[t], s);
              if (in_grown(pixel, s, 0.75f, {v.origin.x, v.origin.y}, v.scale)) drawn = false;
            }
            if (!drawn) continue;
            Cross cr;
            for (size_t t = 0; t < tris.size(); ++t) {
              const FillTriangle& tr = tris[t];
              P2 p0{tr.p0.x - rc.x, tr.p0.y - rc.y}, p1{tr.p1.x - rc.x, tr.p1.y - rc.y},
                  p2{tr.p2.x - rc.x, tr.p2.y - rc.y};
              auto mid = [&](Vec2 a, Vec2 b) { return P2{(a.x + b.x) * 0.5f - rc.x, (a.y + b.y) * 0.5f - rc.y}; };
              // Coverage comes from the edges of all triangles, not just the one drawing. Mask
              // bits 1, 2 and 4 leave out the edges p0-p1, p1-p2 and p2-p0.
              if (!(masks[t] & 1)) cross_curve(cr, p0, mid(tr.p0, tr.p1), p1, m.ppe);
              if (!(masks[t] & 2)) cross_curve(cr, p1, mid(tr.p1, tr.p2), p2, m.ppe);
              if (!(masks[t] & 4)) cross_curve(cr, p2, mid(tr.p2, tr.p0), p0, m.ppe);
            }
            float cov = crossings_coverage(cr);
            src = {tint[0] * tint[3] * cov, tint[1] * tint[3] * cov, tint[2] * tint[3] * cov, tint[3] * cov};
          }
        }
        Rgba& d = img[size_t(y) * W + x];
        // src is premultiplied, so Normal only scales down what lies beneath, while other modes
        // add to it in full.
        const float k = c.blend == BlendMode::Normal ? 1 - src[3] : 1;
        for (int i = 0; i < 4; ++i) d[i] = std::min(src[i] + d[i] * k, 1.0f);
      }
    }
  }
  // The fade comes after all items and covers the whole target, bars included.
  if ((canvas.fade_color >> 24) != 0) {
    Rgba fc = tint_of(canvas.fade_color);
    for (Rgba& d : img)
      for (int i = 0; i < 3; ++i) d[i] = fc[i] * fc[3] + d[i] * (1 - fc[3]);
  }
  std::vector<uint8_t> out(size_t(W) * H * 4);
  for (size_t i = 0; i < img.size(); ++i) {
    for (int k = 0; k < 3; ++k) out[i * 4 + k] = static_cast<uint8_t>(std::lround(clamp01(img[i][k]) * 255));
    out[i * 4 + 3] = 255;
  }
  return out;
}

// The share of n by n sample points in a square that lie inside the outline by the nonzero rule.
// With n = 4, eight samples inside out of 16 give 0.5.
float winding_coverage(const std::vector<QuadCurve>& curves, double x0, double y0, double size, int n) {
  int inside = 0;
  for (int sy = 0; sy < n; ++sy) {
    for (int sx = 0; sx < n; ++sx) {
      const double px = x0 + (sx + 0.5) * size / n, py = y0 + (sy + 0.5) * size / n;
      int wind = 0;
      for (const QuadCurve& c : curves) {
        // Crossings of the rightward ray y = py, x > px with the curve, by
        // solving the quadratic in double precision.
        const double a = c.p1.y - 2.0 * c.p2.y + c.p3.y, b = 2.0 * (c.p2.y - c.p1.y), k = c.p1.y - py;
        double ts[2];
        int nt = 0;
        // Nearly straight curves have at most one root, and those flat along the ray have none.
        // Here b is the slope at t = 0, unlike the halved and negated b in solve.
        if (std::fabs(a) < 1e-12) {
          if (std::fabs(b) > 1e-12) ts[nt++] = -k / b;
        } else {
          const double disc = b * b - 4 * a * k;
          if (disc >= 0) {
            const double sq = std::sqrt(disc);
            ts[nt++] = (-b - sq) / (2 * a);
            ts[nt++] = (-b + sq) / (2 * a);
          }
        }
        for (int i = 0; i < nt; ++i) {
          const double t = ts[i];
          // The end t = 1 is left out because the next curve starts there; counting both would
          // change the winding twice at one point.
          if (!(t >= 0 && t < 1)) continue;
          const double x = (1 - t) * (1 - t) * c.p1.x + 2 * t * (1 - t) * c.p2.x + t * t * c.p3.x;
          if (x <= px) continue;
          const double dy = 2 * a * t + b;  // direction of the crossing
          // A curve that only touches the ray has slope 0 there and does not change the winding.
          wind += dy > 0 ? 1 : (dy < 0 ? -1 : 0);
        }
      }
      inside += wind != 0;
    }
  }
  return static_cast<float>(inside) / static_cast<float>(n * n);
}

}  // namespace qn::test

