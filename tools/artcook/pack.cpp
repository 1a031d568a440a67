// Cuts the cooked sprites into bands, lays out ramps, lattices and the bitmap
// atlas, and writes the pack.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "tools/artcook/cook.h"
#include "tools/artview/raster.h"
#include "vector_art/slug/noise.h"

namespace qn::cook {
namespace {

// Clamping comes first, so values outside 0..1 cannot wrap in the cast; 0.5 becomes 127.5 and
// rounds to 128.
uint8_t u8(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

RampRow sample_ramp(const std::vector<Stop>& stops) {
  RampRow row;
  for (int i = 0; i < int(RAMP_W); ++i) {
    // Dividing by RAMP_W - 1 puts the first texel at offset 0 and the last at exactly 1. Stops are
    // expected in ascending offset order; no stops give transparent black.
    const float t = float(i) / float(RAMP_W - 1);
    float c[4] = {0, 0, 0, 0};
    if (!stops.empty()) {
      if (t <= stops.front().offset) {
        std::memcpy(c, stops.front().rgba, 16);
      } else if (t >= stops.back().offset) {
        std::memcpy(c, stops.back().rgba, 16);
      } else {
        for (size_t k = 0; k + 1 < stops.size(); ++k) {
          const Stop &a = stops[k], &b = stops[k + 1];
          if (t < a.offset || t > b.offset) continue;
          // Between stops at 0.2 and 0.6, t = 0.3 gives f = 0.25. Two stops at one offset would
          // divide by zero, so the later one is taken.
          float f = b.offset > a.offset ? (t - a.offset) / (b.offset - a.offset) : 1;
          for (int j = 0; j < 4; ++j) c[j] = a.rgba[j] + (b.rgba[j] - a.rgba[j]) * f;
          break;
        }
      }
    }
    row.texels[i] = Rgba8{u8(c[0]), u8(c[1]), u8(c[2]), u8(c[3])};
  }
  return row;
}

// Collects the shared tables of one pack. Calls go in a fixed order: add_layers for the sprites,
// then add_lattices once, then build_art_pack reads the fields.
struct Builder {
  CookTarget target;
  std::vector<LayerRecord> layers;
  std::vector<RampRow> ramps;
  std::vector<int32_t> lattice_seeds;
  std::vector<std::pair<size_t, int32_t>> noise_layers;  // layer index, seed

  uint32_t ramp_row(const std::vector<Stop>& stops) {
    // Rows are compared after sampling, so gradients with different stops share a row when their
    // texels come out equal.
    RampRow r = sample_ramp(stops);
    for (size_t i = 0; i < ramps.size(); ++i)
      if (std::memcmp(&ramps[i], &r, sizeof r) == 0) return uint32_t(i);
    ramps.push_back(r);
    return uint32_t(ramps.size() - 1);
  }

  // Appends a sprite's layers; returns the first layer and sets the bounds.
  uint32_t add_layers(const Sprite& s, float bounds[4]) {
    const uint32_t first = uint32_t(layers.size());
    bool any = false;
    for (const Layer& l : s.layers) {
      LayerGeometry g = build_bands(target, l.outline, l.half_width);
      LayerRecord r = plain_layer(g);
      const Paint& p = l.paint;
      r.kind_flags = p.kind;
      if (l.outline.kind == OutlineKind::Stroke) r.kind_flags |= FLAG_STROKE;
      if (p.kind == PAINT_SOLID) {
        std::memcpy(r.color, p.color, 16);
      } else {
        std::memcpy(r.geom, p.geom, 16);
        r.ramp_row = ramp_row(p.stops);
      }
      // A stripe on a solid paint is dropped; it needs a gradient to combine with.
      if (p.combine && p.kind != PAINT_SOLID) {
        r.kind_flags |= FLAG_COMBINE;
        std::memcpy(r.geom2, p.geom2, 16);
        r.stripe_row = ramp_row(p.stripe_stops);
      }
      if (p.noise) {
        r.kind_flags |= FLAG_NOISE;
        std::memcpy(r.noise, p.noise_params, 16);
        r.noise_origin[0] = p.noise_origin[0], r.noise_origin[1] = p.noise_origin[1];
        // layers.size() is the index r will have once it is pushed below; add_lattices fills in
        // the lattice base through it.
        noise_layers.push_back({layers.size(), int32_t(std::lround(p.noise_params[2]))});
      }
      if (!any) {
        std::memcpy(bounds, r.bbox, 16);
        any = true;
      } else {
        bounds[0] = std::min(bounds[0], r.bbox[0]);
        bounds[1] = std::min(bounds[1], r.bbox[1]);
        bounds[2] = std::max(bounds[2], r.bbox[2]);
        bounds[3] = std::max(bounds[3], r.bbox[3]);
      }
      layers.push_back(r);
    }
    // Without a layer no box was copied, so the bounds become an empty rectangle at the origin.
    if (!any) std::fill(bounds, bounds + 4, 0.0f);
    return first;
  }

  // Lattices after all sprite layers, one a seed.
  void add_lattices() {
    std::map<int32_t, uint32_t> base_of;
    for (auto& [li, seed] : noise_layers) {
      auto it = base_of.find(seed);
      if (it == base_of.end()) {
        uint32_t slot = uint32_t(layers.size());
        auto recs = noise_lattice_records(seed);
        layers.insert(layers.end(), recs.begin(), recs.end());
        // The base counts texels, not records, hence the factor. Layers are reached by index
        // because the insert above may move the vector's storage.
        it = base_of.emplace(seed, slot * LAYER_TEXELS).first;
      }
      layers[li].lattice_base = it->second;
    }
  }
};

// Renders a bitmap sprite's own layers through a pack of just that sprite.
Result<std::vector<Rgba8>> bake_bitmap(const Sprite& s) {
  // A private Builder keeps these layers, curves and ramps out of the final pack, which gets just
  // the pixels. The sprite is number 0 there and is drawn at one pixel per local unit.
  Builder b;
  Sprite copy = s;
  copy.bitmap = false;
  NamedSprite ns;
  ns.name = s.name;
  ns.record.first_layer = b.add_layers(copy, ns.record.bounds);
  ns.record.layer_count = uint32_t(copy.layers.size());
  ns.record.compose = s.compose;
  b.add_lattices();
  const AlignedBytes blob =
      aligned_copy(build_art_pack(b.target.curves, b.target.bands, b.layers, b.ramps, {}, std::vector<NamedSprite>{ns}));
  ParsedArtPack parsed = parse_art_pack(blob);
  if (!parsed) return make_error(s.name + ": " + parsed.error().display());
  RasterView v;
  v.x0 = s.bitmap_rect[0], v.y0 = s.bitmap_rect[1];
  v.width = int(s.bitmap_rect[2]), v.height = int(s.bitmap_rect[3]);
  v.scale = 1;
  v.subrows = 16;
  RasterImage img = raster_sprite(parsed.value(), 0, v);
  std::vector<Rgba8> px(size_t(v.width) * v.height);
  for (size_t i = 0; i < px.size(); ++i)
    px[i] = Rgba8{u8(img.rgba[4 * i]), u8(img.rgba[4 * i + 1]), u8(img.rgba[4 * i + 2]), u8(img.rgba[4 * i + 3])};
  return px;
}

}  // namespace

Result<AlignedBytes> build_pack(const std::vector<Sprite>& sprites) {
  std::set<std::string> names;
  for (const Sprite& s : sprites)
    if (!names.insert(s.name).second) return make_error("two sources for sprite " + s.name);

  Builder b;
  std::vector<NamedSprite> out;
  std::vector<Rgba8> atlas;  // 256 wide, grown by rows
  // Shelf packing: left to right, and a new shelf below the tallest bitmap when the row is full.
  // Starting at 1 and stepping by w + 1 leaves an empty texel around each bitmap. Three of 100 by
  // 40 land at (1, 1), (102, 1) and (1, 42).
  uint32_t shelf_x = 1, shelf_y = 1, shelf_h = 0;
  for (const Sprite& s : sprites) {
    NamedSprite ns;
    ns.name = s.name;
    SpriteRecord& r = ns.record;
    r.cell[0] = s.cell[0], r.cell[1] = s.cell[1];
    r.anchor[0] = s.anchor[0], r.anchor[1] = s.anchor[1];
    r.compose = s.compose;
    r.flags = s.mark ? SPRITE_FLAG_MARK : 0;
    if (s.bitmap) {
      auto px = bake_bitmap(s);
      if (!px) return make_error(px.error());
      // Truncated as in bake_bitmap, so w is the row stride of px.
      const uint32_t w = uint32_t(s.bitmap_rect[2]), h = uint32_t(s.bitmap_rect[3]);
      if (shelf_x + w + 1 > BITMAP_W) shelf_x = 1, shelf_y += shelf_h + 1, shelf_h = 0;
      const uint32_t x = shelf_x, y = shelf_y;
      shelf_x += w + 1;
      shelf_h = std::max(shelf_h, h);
      // Rows through y + h plus one empty border row.
      atlas.resize(std::max<size_t>(atlas.size(), size_t(y + h + 1) * BITMAP_W));
      for (uint32_t j = 0; j < h; ++j)
        for (uint32_t i = 0; i < w; ++i) atlas[size_t(y + j) * BITMAP_W + x + i] = (*px)[size_t(j) * w + i];
      r.flags |= SPRITE_FLAG_BITMAP;
      r.bitmap_pos[0] = uint16_t(x), r.bitmap_pos[1] = uint16_t(y);
      r.bitmap_size[0] = uint16_t(w), r.bitmap_size[1] = uint16_t(h);
      r.bounds[0] = s.bitmap_rect[0], r.bounds[1] = s.bitmap_rect[1];
      r.bounds[2] = s.bitmap_rect[0] + s.bitmap_rect[2], r.bounds[3] = s.bitmap_rect[1] + s.bitmap_rect[3];
    } else {
      r.first_layer = b.add_layers(s, r.bounds);
      r.layer_count = uint32_t(s.layers.size());
      // The index of an empty sprite could otherwise equal the layer count and point past the end.
      if (r.layer_count == 0) r.first_layer = 0;
    }
    out.push_back(std::move(ns));
  }
  b.add_lattices();
  return aligned_copy(build_art_pack(b.target.curves, b.target.bands, b.layers, b.ramps, atlas, out));
}

}  // namespace qn::cook
