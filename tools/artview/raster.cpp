/*
 * Renders cooked sprites into float images on the CPU. For a vector sprite, each layer's band
 * lists give its curves, which become line segments, then a coverage value per pixel; the layer's
 * paint is evaluated where coverage is above zero and composed in record order. A bitmap sprite
 * bypasses these steps and samples its atlas at pixel centres. Paint stays in straight alpha until
 * composition, where it is multiplied by alpha and coverage.
 */
#include "tools/artview/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace qn {
namespace {

struct Seg {
  float x0, y0, x1, y1;
};

float bits_f(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// The index is widened to size_t before multiplying: in 32 bits, i = 2^28 would make i * 16 wrap
// to 0 and pass the check. memcpy reads the texel whatever the alignment of the pack's bytes.
CurveTexel curve_texel(const ArtPack& p, uint32_t i) {
  CurveTexel t;
  QN_CHECK(size_t(i) * 16 + 16 <= p.curves.bytes, "curve index out of range");
  std::memcpy(&t, p.curves.data + size_t(i) * 16, 16);
  return t;
}

BandTexel band_texel(const ArtPack& p, uint32_t i) {
  BandTexel t;
  QN_CHECK(size_t(i) * 8 + 8 <= p.bands.bytes, "band index out of range");
  std::memcpy(&t, p.bands.data + size_t(i) * 8, 8);
  return t;
}

LayerTexel layer_texel(const ArtPack& p, uint32_t i) {
  LayerTexel t;
  QN_CHECK(size_t(i) * 16 + 16 <= p.layer_image.bytes, "layer texel out of range");
  std::memcpy(&t, p.layer_image.data + size_t(i) * 16, 16);
  return t;
}

// Every curve the layer's band lists name.
std::set<uint32_t> layer_curves(const ArtPack& p, const LayerRecord& l) {
  // A band's header holds the length of its list in x and the list's start in y. A curve may be
  // listed by several bands; the set keeps it once, as a repeat would count its crossings twice in
  // the winding.
  std::set<uint32_t> out;
  for (uint32_t b = 0; b < l.hbands + l.vbands; ++b) {
    BandTexel h = band_texel(p, l.band_base + b);
    for (uint32_t k = 0; k < h.x; ++k) out.insert(band_texel(p, h.y + k).x);
  }
  return out;
}

// Flattens a quadratic curve into 12 chords. Each chord starts at the exact end of the one before,
// so no gap opens for a sample row to slip through.
void add_quad(std::vector<Seg>& segs, float ax, float ay, float bx, float by, float cx, float cy) {
  const int n = 12;
  float px = ax, py = ay;
  for (int i = 1; i <= n; ++i) {
    float t = float(i) / n, u = 1 - t;
    float x = u * u * ax + 2 * u * t * bx + t * t * cx;
    float y = u * u * ay + 2 * u * t * by + t * t * cy;
    segs.push_back({px, py, x, y});
    px = x, py = y;
  }
}

std::vector<Seg> layer_segments(const ArtPack& p, const LayerRecord& l, float half_local) {
  std::vector<Seg> segs;
  const bool stroke = (l.kind_flags & FLAG_STROKE) != 0;
  for (uint32_t ci : layer_curves(p, l)) {
    CurveTexel a = curve_texel(p, ci), b = curve_texel(p, ci + 1);
    if (stroke) {
      // A stroke's second texel holds an offset vector for each end, scaled here by half the line
      // width. A fill's second texel holds only the curve's end point.
      float x0 = a.x + b.x * half_local, y0 = a.y + b.y * half_local;
      float x1 = a.z + b.z * half_local, y1 = a.w + b.w * half_local;
      segs.push_back({x0, y0, x1, y1});
    } else {
      add_quad(segs, a.x, a.y, a.z, a.w, b.x, b.y);
    }
  }
  return segs;
}

// Coverage of one layer over the view: rows of subsamples, exact x spans.
std::vector<float> coverage(const std::vector<Seg>& segs, const RasterView& v) {
  std::vector<float> cov(size_t(v.width) * v.height, 0.0f);
  std::vector<std::pair<float, int>> xs;
  const float w = 1.0f / v.subrows;
  for (int row = 0; row < v.height * v.subrows; ++row) {
    const float sy = v.y0 + (row + 0.5f) / v.subrows / v.scale;
    xs.clear();
    for (const Seg& s : segs) {
      // The half-open test counts a vertex shared by two segments once when the outline passes
      // through it. It also drops horizontal segments, so the division below never sees a zero
      // height.
      if ((s.y0 <= sy) == (s.y1 <= sy)) continue;
      float t = (sy - s.y0) / (s.y1 - s.y0);
      float x = s.x0 + t * (s.x1 - s.x0);
      xs.push_back({(x - v.x0) * v.scale, s.y1 > s.y0 ? 1 : -1});
    }
    if (xs.empty()) continue;
    std::sort(xs.begin(), xs.end());
    float* line = &cov[size_t(row / v.subrows) * v.width];
    int wind = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      wind += xs[i].second;
      if (wind == 0) continue;
      // Clipping to the image comes after the winding update, so crossings left of the image still
      // count. A span from 1.25 to 3.5 adds 0.75, 1 and 0.5 of w to pixels 1, 2 and 3.
      float a = std::max(xs[i].first, 0.0f), b = std::min(xs[i + 1].first, float(v.width));
      if (a >= b) continue;
      // A span reaching the right edge has b equal to the width; capping ib keeps the write inside
      // the row, and b - ib is then a full 1.
      int ia = int(a), ib = std::min(int(b), v.width - 1);
      if (ia == ib) {
        line[ia] += (b - a) * w;
        continue;
      }
      line[ia] += (ia + 1 - a) * w;
      for (int k = ia + 1; k < ib; ++k) line[k] += w;
      line[ib] += (b - ib) * w;
    }
  }
  // Spans of one subrow don't overlap, so a pixel's sum passes 1 only by rounding.
  for (float& c : cov) c = std::min(c, 1.0f);
  return cov;
}

Rgba8 ramp_texel(const ArtPack& p, uint32_t row, int i) {
  Rgba8 t;
  size_t at = (size_t(row) * RAMP_W + size_t(i)) * 4;
  QN_CHECK(at + 4 <= p.ramps.bytes, "ramp row out of range");
  std::memcpy(&t, p.ramps.data + at, 4);
  return t;
}

void ramp(const ArtPack& p, uint32_t row, float t, float out[4]) {
  // Texel centres lie at half steps: t = 0.5 gives x = 127.5, an even mix of texels 127 and 128.
  // Below the first centre f is forced to 0, since the fraction of -0.5 would blend in texel 1.
  float x = std::clamp(t, 0.0f, 1.0f) * 256 - 0.5f;
  int i0 = std::clamp(int(std::floor(x)), 0, 255), i1 = std::min(i0 + 1, 255);
  float f = x < 0 ? 0 : std::clamp(x - std::floor(x), 0.0f, 1.0f);
  Rgba8 a = ramp_texel(p, row, i0), b = ramp_texel(p, row, i1);
  const uint8_t* pa = &a.r;
  const uint8_t* pb = &b.r;
  for (int c = 0; c < 4; ++c) out[c] = (pa[c] / 255.0f) * (1 - f) + (pb[c] / 255.0f) * f;
}

float ramp_t(uint32_t kind, const float* g, float px, float py) {
  if (kind == PAINT_RADIAL) return std::hypot(px - g[0], py - g[1]) / g[2];
  // Projects the point on the axis from (g[0], g[1]) to (g[2], g[3]): for (0,0) to (10,0), the
  // point (5,3) gives 50 / 100 = 0.5. The floor on the squared length avoids dividing by zero when
  // both ends coincide.
  float dx = g[2] - g[0], dy = g[3] - g[1];
  return ((px - g[0]) * dx + (py - g[1]) * dy) / std::max(dx * dx + dy * dy, 0.000001f);
}

float noise2(const ArtPack& p, uint32_t base, float vx, float vy) {
  auto lat = [&](uint32_t i) { return layer_texel(p, base + (i & 255)); };
  // Gradient noise on a lattice that repeats every 256 cells. 4096 is a multiple of 256, so the
  // shift doesn't change which lattice entries are used.
  float tx = vx + 4096, ty = vy + 4096;
  int b0x = int(std::floor(tx)) & 255, b1x = (b0x + 1) & 255;
  int b0y = int(std::floor(ty)) & 255, b1y = (b0y + 1) & 255;
  float r0x = tx - std::floor(tx), r0y = ty - std::floor(ty), r1x = r0x - 1, r1y = r0y - 1;
  uint32_t i = lat(b0x).x, j = lat(b1x).x;
  // x holds the permutation and y, z the gradient as float bits. The sums can pass 255; lat wraps
  // them.
  uint32_t b00 = lat(i + b0y).x, b10 = lat(j + b0y).x, b01 = lat(i + b1y).x, b11 = lat(j + b1y).x;
  float sx = r0x * r0x * (3 - 2 * r0x), sy = r0y * r0y * (3 - 2 * r0y);
  auto dot = [&](uint32_t n, float x, float y) {
    LayerTexel t = lat(n);
    return x * bits_f(t.y) + y * bits_f(t.z);
  };
  float a = dot(b00, r0x, r0y) + sx * (dot(b10, r1x, r0y) - dot(b00, r0x, r0y));
  float b = dot(b01, r0x, r1y) + sx * (dot(b11, r1x, r1y) - dot(b01, r0x, r1y));
  return a + sy * (b - a);
}

}  // namespace

void paint_layer(const ArtPack& p, const LayerRecord& l, float px, float py, float c[4]) {
  const uint32_t kind = l.kind_flags & 0xFF, flags = l.kind_flags & 0xFF00;
  if (kind == PAINT_SOLID) {
    std::memcpy(c, l.color, 16);
  } else {
    ramp(p, l.ramp_row, ramp_t(kind, l.geom, px, py), c);
    if (flags & FLAG_COMBINE) {
      float s[4];
      ramp(p, l.stripe_row, ramp_t(PAINT_LINEAR, l.geom2, px, py), s);
      // The first ramp's red is a weight for the stripe, not a colour, so alpha must be worked out
      // before green replaces it. With c[3] = 0.8, weight 1 and stripe alpha 0.25, alpha becomes
      // 0.2; weight 0 leaves it at 0.8.
      float alpha = c[3] * (1 - c[0] * (1 - s[3]));
      c[0] = c[1], c[1] = c[1], c[2] = c[2], c[3] = alpha;
    }
  }
  if (flags & FLAG_NOISE) {
    float sum = 0, ratio = 1, vx = (px + l.noise_origin[0]) * l.noise[0], vy = (py + l.noise_origin[1]) * l.noise[0];
    // Each octave doubles the frequency and halves the weight.
    for (int o = 0; o < int(l.noise[1]); ++o) {
      sum += noise2(p, l.lattice_base, vx, vy) / ratio;
      vx *= 2, vy *= 2, ratio *= 2;
    }
    float f = (sum + 1) / 2;
    // Noise at 0.52 leaves the colour as it is; with noise[3] = 0.5, a value of 1 brightens it by
    // 1.24. Alpha is not touched.
    float k = 1 + l.noise[3] * (std::clamp(f, 0.0f, 1.0f) - 0.52f);
    for (int i = 0; i < 3; ++i) c[i] = std::clamp(c[i] * k, 0.0f, 1.0f);
  }
}

RasterImage raster_sprite(const ArtPack& p, uint32_t id, const RasterView& v) {
  RasterImage img;
  img.width = v.width, img.height = v.height;
  img.rgba.assign(size_t(v.width) * v.height * 4, 0.0f);
  const SpriteRecord& s = p.sprite(id);
  if (s.flags & SPRITE_FLAG_BITMAP) {
    for (int y = 0; y < v.height; ++y)
      for (int x = 0; x < v.width; ++x) {
        float lx = v.x0 + (x + 0.5f) / v.scale, ly = v.y0 + (y + 0.5f) / v.scale;
        // One bitmap texel covers one local unit, counted from the bounds' minimum corner. floor
        // keeps points just outside that corner negative, where a plain cast would round them to
        // texel 0.
        int tx = int(std::floor(lx - s.bounds[0])), ty = int(std::floor(ly - s.bounds[1]));
        if (tx < 0 || ty < 0 || tx >= s.bitmap_size[0] || ty >= s.bitmap_size[1]) continue;
        size_t at = ((size_t(s.bitmap_pos[1]) + ty) * BITMAP_W + s.bitmap_pos[0] + tx) * 4;
        if (at + 4 > p.bitmaps.bytes) continue;
        for (int c = 0; c < 4; ++c) img.rgba[(size_t(y) * v.width + x) * 4 + c] = p.bitmaps.data[at + c] / 255.0f;
      }
    return img;
  }
  // Converts the width to local units, so strokes keep their pixel width at any scale: 2 px at
  // scale 4 gives 0.25.
  const float half_local = v.line_width_px * 0.5f / v.scale;
  for (uint32_t j = 0; j < s.layer_count; ++j) {
    QN_CHECK(s.first_layer + j < p.layer_slots, "layer out of range");
    const LayerRecord& l = p.layers[s.first_layer + j];
    std::vector<float> cov = coverage(layer_segments(p, l, half_local), v);
    for (int y = 0; y < v.height; ++y)
      for (int x = 0; x < v.width; ++x) {
        float cv = cov[size_t(y) * v.width + x];
        if (cv <= 0) continue;
        float c[4];
        paint_layer(p, l, v.x0 + (x + 0.5f) / v.scale, v.y0 + (y + 0.5f) / v.scale, c);
        float a = c[3] * cv;
        float pm[4] = {c[0] * a, c[1] * a, c[2] * a, a};
        float* o = &img.rgba[(size_t(y) * v.width + x) * 4];
        // Max takes the larger value per channel, so layer order doesn't matter there; the other
        // branch is source-over, where later layers cover earlier ones.
        if (s.compose == COMPOSE_MAX) {
          for (int k = 0; k < 4; ++k) o[k] = std::max(o[k], pm[k]);
        } else {
          for (int k = 0; k < 4; ++k) o[k] = pm[k] + o[k] * (1 - a);
        }
      }
  }
  return img;
}

void blit_over(RasterImage& dst, const RasterImage& src, int ox, int oy) {
  for (int y = 0; y < src.height; ++y)
    for (int x = 0; x < src.width; ++x) {
      int dx = x + ox, dy = y + oy;
      // Offsets may be negative or run past the edge; only the overlap is drawn.
      if (dx < 0 || dy < 0 || dx >= dst.width || dy >= dst.height) continue;
      const float* s = &src.rgba[(size_t(y) * src.width + x) * 4];
      float* d = &dst.rgba[(size_t(dy) * dst.width + dx) * 4];
      for (int k = 0; k < 4; ++k) d[k] = s[k] + d[k] * (1 - s[3]);
    }
}

}  // namespace qn
