/*
 * Builds one in-memory art pack that renderer tests share, covering solid, gradient, stroked,
 * noisy, layered and bitmap sprites. Geometry helpers produce closed outlines of quadratic curves,
 * which are banded into a common target while layer records, ramps and sprites collect in parallel
 * lists. Those lists are then serialised and parsed back, so tests see a pack that has been
 * through the real format. Sprites refer to layers, and layers to ramps, by hard-coded position,
 * so the order of the pushes is part of the data.
 */
#include "tests/engine/gfx/renderer/test_pack.h"

#include <cmath>
#include <cstring>

#include "vector_art/shape/outline.h"
#include "vector_art/slug/noise.h"

namespace qn::test {

// Each side is a quadratic whose control point is the midpoint of its ends, which makes the curve
// exactly straight. The modulo joins the last corner back to the first, so the contour closes.
std::vector<QuadCurve> square_curves(float x0, float y0, float x1, float y1) {
  const OutlinePoint p[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  std::vector<QuadCurve> out;
  for (int i = 0; i < 4; ++i) {
    OutlinePoint a = p[i], b = p[(i + 1) % 4];
    out.push_back({a, {(a.x + b.x) / 2, (a.y + b.y) / 2}, b});
  }
  return out;
}

// Approximates the circle with eight 45-degree arcs. Each control point sits where the tangents at
// the arc's ends meet, at radius r / cos(22.5°), so neighbouring arcs join smoothly. For r = 8
// that is about 8.66, and the middle of each arc lies near 8.025, slightly outside the true
// circle.
std::vector<QuadCurve> disc_curves(float cx, float cy, float r) {
  std::vector<QuadCurve> out;
  const double step = 3.14159265358979 / 4;
  for (int i = 0; i < 8; ++i) {
    const double a = i * step, b = (i + 1) * step, m = (a + b) / 2, rc = r / std::cos(step / 2);
    out.push_back({{cx + float(r * std::cos(a)), cy + float(r * std::sin(a))},
                   {cx + float(rc * std::cos(m)), cy + float(rc * std::sin(m))},
                   {cx + float(r * std::cos(b)), cy + float(r * std::sin(b))}});
  }
  return out;
}

// Looks the sprite up by name and returns its index in the pack, so tests need not depend on the
// order of the sprites. An unknown name trips the check.
uint32_t TestPack::id(const std::string& name) const {
  auto f = find_sprite(pack, name);
  QN_CHECK(f.found, "test sprite missing");
  return f.index;
}

namespace {

RampRow ramp_between(Rgba8 a, Rgba8 b) {
  RampRow row;
  for (int i = 0; i < 256; ++i) {
    // The subtraction happens in int, so falling channels work too. Dividing by 255 makes texel 0
    // exactly a and texel 255 exactly b.
    auto lerp = [&](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * (i / 255.0))); };
    row.texels[i] = {lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b), lerp(a.a, b.a)};
  }
  return row;
}

TestPack make_pack() {
  TestPack tp;
  CookTarget target;
  std::vector<LayerRecord> layers;
  std::vector<NamedSprite> sprites;
  std::vector<RampRow> ramps;
  // A row's position here is the number that layers store in ramp_row and stripe_row, so new rows
  // belong at the end.
  ramps.push_back(ramp_between({0, 0, 0, 255}, {255, 255, 255, 255}));    // 0: black to white
  ramps.push_back(ramp_between({255, 255, 0, 255}, {0, 0, 255, 128}));    // 1: yellow to half blue
  ramps.push_back(ramp_between({255, 200, 120, 255}, {128, 60, 200, 255}));  // 2: combine base
  RampRow stripes;
  // Alternates every 32 texels, starting transparent: 0..31 have alpha 0, 32..63 have 255, and the
  // row ends opaque at 224..255.
  for (int i = 0; i < 256; ++i) stripes.texels[i] = {0, 0, 0, static_cast<uint8_t>((i / 32) % 2 ? 255 : 0)};
  ramps.push_back(stripes);  // 3: stripe alpha

  // Records the source curves in tp.layer_curves as a side effect, so each call must be matched by
  // one push to layers, in the same order, or the two lists drift apart.
  auto fill_layer = [&](const std::vector<QuadCurve>& curves) {
    Outline o;
    o.kind = OutlineKind::Fill;
    o.curves = curves;
    LayerGeometry g = build_bands(target, o, 0);
    tp.layer_curves.push_back(curves);
    return plain_layer(g);
  };
  // Reads the layers' boxes at once, so they must already be pushed. Two sprites may name the same
  // range.
  auto add_sprite = [&](const std::string& name, uint32_t first, uint32_t count, uint32_t compose) {
    NamedSprite s;
    s.name = name;
    s.record.first_layer = first;
    s.record.layer_count = count;
    s.record.compose = compose;
    // Starts inside out so that the first layer's box replaces every value. The result is the
    // union of the boxes in the range.
    float b[4] = {1e30f, 1e30f, -1e30f, -1e30f};
    for (uint32_t i = first; i < first + count; ++i) {
      b[0] = std::min(b[0], layers[i].bbox[0]);
      b[1] = std::min(b[1], layers[i].bbox[1]);
      b[2] = std::max(b[2], layers[i].bbox[2]);
      b[3] = std::max(b[3], layers[i].bbox[3]);
    }
    std::memcpy(s.record.bounds, b, sizeof b);
    sprites.push_back(s);
  };
  auto solid = [](LayerRecord l, float r, float g, float b, float a) {
    l.color[0] = r, l.color[1] = g, l.color[2] = b, l.color[3] = a;
    return l;
  };

  // square: solid red 0..10.
  layers.push_back(solid(fill_layer(square_curves(0, 0, 10, 10)), 1, 0, 0, 1));
  add_sprite("square", 0, 1, 0);
  // disc.
  layers.push_back(solid(fill_layer(disc_curves(0, 0, 8)), 1, 1, 1, 1));
  add_sprite("disc", 1, 1, 0);
  // linear: 0..32 square, black to white along x.
  {
    LayerRecord l = fill_layer(square_curves(0, 0, 32, 32));
    l.kind_flags = PAINT_LINEAR;
    l.ramp_row = 0;
    l.geom[0] = 0, l.geom[1] = 0, l.geom[2] = 32, l.geom[3] = 0;
    layers.push_back(l);
    add_sprite("linear", 2, 1, 0);
  }
  // radial: centre (16, 16), radius 16.
  {
    LayerRecord l = fill_layer(square_curves(0, 0, 32, 32));
    l.kind_flags = PAINT_RADIAL;
    l.ramp_row = 1;
    l.geom[0] = 16, l.geom[1] = 16, l.geom[2] = 16, l.geom[3] = 0;
    layers.push_back(l);
    add_sprite("radial", 3, 1, 0);
  }
  // combine: linear base ramp 2 with stripes of ramp 3 along a diagonal.
  {
    // The base gradient runs down y from 0 to 32, while geom2 carries the stripe axis from (0, 0)
    // to (32, 32).
    LayerRecord l = fill_layer(square_curves(0, 0, 32, 32));
    l.kind_flags = PAINT_LINEAR | FLAG_COMBINE;
    l.ramp_row = 2;
    l.stripe_row = 3;
    l.geom[0] = 0, l.geom[1] = 0, l.geom[2] = 0, l.geom[3] = 32;
    l.geom2[0] = 0, l.geom2[1] = 0, l.geom2[2] = 32, l.geom2[3] = 32;
    layers.push_back(l);
    add_sprite("combine", 4, 1, 0);
  }
  // two_layers / two_max: green square below, half-transparent blue above.
  layers.push_back(solid(fill_layer(square_curves(0, 0, 16, 16)), 0, 1, 0, 1));
  layers.push_back(solid(fill_layer(square_curves(4, 4, 12, 12)), 0, 0, 1, 0.5f));
  add_sprite("two_layers", 5, 2, 0);
  // Reuses layers 5 and 6 with a different compose value, so any difference from two_layers comes
  // from composition alone.
  add_sprite("two_max", 5, 2, 1);
  // stroke: one white segment (0,0)-(20,0) drawn at width 1.
  {
    const float pts[4] = {0, 0, 20, 0};
    Outline o = shape_to_outline(Topology::LineStrip, pts, 2);
    LayerGeometry g = build_bands(target, o, 1.0f);
    LayerRecord l = solid(plain_layer(g), 1, 1, 1, 1);
    l.kind_flags = FLAG_STROKE;
    layers.push_back(l);
    // Strokes bypass fill_layer, so an empty entry keeps layer_curves in step with layers.
    tp.layer_curves.push_back({});
    add_sprite("stroke", 7, 1, 0);
  }
  // noise: solid grey square with fractal noise from a lattice of seed 7.
  const uint32_t lattice_slot = static_cast<uint32_t>(layers.size()) + 1;
  {
    LayerRecord l = solid(fill_layer(square_curves(0, 0, 32, 32)), 0.6f, 0.5f, 0.4f, 1);
    l.kind_flags = PAINT_SOLID | FLAG_NOISE;
    l.lattice_base = lattice_slot * LAYER_TEXELS;
    l.noise[0] = 0.045f, l.noise[1] = 3, l.noise[2] = 7, l.noise[3] = 2.6f;
    l.noise_origin[0] = 32, l.noise_origin[1] = 32;
    layers.push_back(l);
    add_sprite("noise", 8, 1, 0);
  }
  for (const LayerRecord& rec : noise_lattice_records(7)) layers.push_back(rec);
  // Lattice records have no outline, so they get empty curve lists and every layer index stays
  // valid in layer_curves.
  tp.layer_curves.resize(layers.size());
  // bitmap: 4x4 premultiplied texels at (1, 1), quarters of four colours.
  std::vector<Rgba8> bitmap(256 * 8);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      bitmap[(1 + y) * 256 + 1 + x] = (x < 2) == (y < 2) ? Rgba8{255, 0, 0, 255} : Rgba8{0, 0, 128, 128};
  {
    // Has no layers to take a box from, so its bounds are set by hand to the 4x4 texel size.
    NamedSprite s;
    s.name = "bitmap";
    s.record.flags = SPRITE_FLAG_BITMAP;
    s.record.bitmap_pos[0] = 1, s.record.bitmap_pos[1] = 1;
    s.record.bitmap_size[0] = 4, s.record.bitmap_size[1] = 4;
    s.record.bounds[0] = 0, s.record.bounds[1] = 0, s.record.bounds[2] = 4, s.record.bounds[3] = 4;
    sprites.push_back(s);
  }
  tp.storage = aligned_copy(build_art_pack(target.curves, target.bands, layers, ramps, bitmap, sprites));
  tp.size = tp.storage.size();
  // Parses the bytes already held in tp rather than a temporary, so the pack and its storage stay
  // together.
  auto parsed = parse_art_pack(tp.storage);
  QN_CHECK(parsed.ok(), "test pack parses");
  tp.pack = parsed.value();
  return tp;
}

}  // namespace

const TestPack& test_pack() {
  // Built on the first call and kept until the program exits, so every caller shares the same
  // pack.
  static TestPack tp = make_pack();
  return tp;
}

}  // namespace qn::test
