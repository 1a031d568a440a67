// The per-layer costs, the per-sprite table, analytic eligibility and the
// registered analytic line shapes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/gfx/renderer/renderer.h"

namespace qn {

LayerCost layer_cost(const LayerRecord& layer, std::span<const uint8_t> band_image) {
  LayerCost c;
  const uint64_t n = band_image.size() / 8;
  const uint64_t base = layer.band_base, h = layer.hbands, v = layer.vbands;
  if (n < base + h + v) return c;
  auto count_at = [&](uint64_t i) {
    uint32_t x;
    std::memcpy(&x, band_image.data() + i * 8, 4);
    return x;
  };
  uint64_t hs = 0, vs = 0;
  for (uint64_t i = 0; i < h; ++i) hs += count_at(base + i);
  for (uint64_t i = 0; i < v; ++i) vs += count_at(base + h + i);
  const float hmean = h ? static_cast<float>(hs) / static_cast<float>(h) : 0.0f;
  const float vmean = v ? static_cast<float>(vs) / static_cast<float>(v) : 0.0f;
  c.cost = hmean + vmean;
  c.curves = static_cast<float>(hs);
  std::memcpy(c.bbox, layer.bbox, sizeof c.bbox);
  c.noise = (layer.kind_flags & FLAG_NOISE) != 0;
  c.stroke = (layer.kind_flags & FLAG_STROKE) != 0;
  c.fancy_paint = (layer.kind_flags & (FLAG_COMBINE | FLAG_NOISE)) != 0;
  return c;
}

std::vector<LayerCost> build_layer_costs(const ArtPack& pack) {
  std::vector<LayerCost> out;
  out.reserve(pack.layer_slots);
  std::span<const uint8_t> bands{pack.bands.data, pack.bands.bytes};
  for (uint32_t i = 0; i < pack.layer_slots; ++i) out.push_back(layer_cost(pack.layers[i], bands));
  return out;
}

namespace {
float extent_of(float lo, float hi) {
  const float e = hi - lo;
  return e > 0 ? e : 0.0f;  // negative or NaN counts as 0
}
}  // namespace

CostModel parts_cost_model() { return CostModel{}; }

CostModel cpu_cost_model() {
  // Measured on Mesa llvmpipe (qn-render --bench-table): a Slug sprite costs
  // several times its cached quad even at one curve visit a pixel, because
  // the rasteriser runs the whole paint and band walk for every pixel of the
  // quad, while a cached quad is four bilinear fetches; so every filled
  // vector sprite is cached whatever its cost. What holds the cache back is
  // the picture. Strokes are a pixel wide at any scale and would thin out in
  // a page drawn at twice the scale; glyphs, and sprites whose curves come
  // closer than four pixels apart on screen (menu text on a panel, tiny
  // parts), differ from their Slug drawing past the renderer tests'
  // tolerance. Those keep Slug, except that what the GPU rule caches stays
  // cached down to half that spacing, as it was. Taps at 0.3 pixel bring the cached edges
  // closest to Slug's. A raster pass runs alone on the rasteriser and a
  // page region spans few of its tiles, so a curve visit there costs several
  // times one on the screen: new sprites are drawn from quick drafts and the
  // entries fill at a quarter visit a target pixel a frame (a battle's within
  // a dozen frames). Memory is cheap beside the rasteriser's time.
  CostModel m;
  m.name = "cpu";
  m.min_cacheable_cost = 0;
  m.min_detail_px = 4;
  m.cached_tap_px = 0.3f;
  m.cache_bytes = 128ull << 20;
  m.raster_visits_per_px = 0.25;
  m.lean_pipeline = true;
  m.page_slots = 8;  // 128 MiB of 2048 x 2048 pages
  m.drafts = true;
  m.spread_rows = true;
  m.exact_entries = true;
  m.fill_shapes = true;
  return m;
}

bool cacheable_under(const SpriteInfo& info, const CostModel& model) {
  return info.measured && (model.strokes || !info.stroke) && info.cost >= model.min_cacheable_cost &&
         (model.fonts || !info.font);
}

CostModel cost_model_for(gpu::DeviceType type) {
  return type == gpu::DeviceType::Cpu ? cpu_cost_model() : parts_cost_model();
}

std::vector<SpriteInfo> build_sprite_table(const ArtPack& pack, std::span<const LayerCost> costs,
                                           const CostModel& model) {
  std::vector<SpriteInfo> out;
  out.reserve(pack.sprite_count);
  for (uint32_t id = 0; id < pack.sprite_count; ++id) {
    const SpriteRecord& s = pack.sprites[id];
    SpriteInfo info;
    const bool is_bitmap = (s.flags & SPRITE_FLAG_BITMAP) != 0;
    if (is_bitmap) info.bitmap = BitmapRect{s.bitmap_pos[0], s.bitmap_pos[1], s.bitmap_size[0], s.bitmap_size[1]};
    std::memcpy(info.bounds, s.bounds, sizeof info.bounds);
    info.first_layer = s.first_layer;
    info.layer_count = s.layer_count;
    info.compose = s.compose;
    const uint64_t end = uint64_t(s.first_layer) + s.layer_count;
    const float area = extent_of(s.bounds[0], s.bounds[2]) * extent_of(s.bounds[1], s.bounds[3]);
    if (end > 0xFFFFFFFFull || end > costs.size() || s.layer_count == 0 || !(area > 0)) {
      out.push_back(info);
      continue;
    }
    double sum = 0, curves = 0;
    bool stroke = false;
    for (uint64_t i = s.first_layer; i < end; ++i) {
      const LayerCost& l = costs[i];
      const float la = extent_of(l.bbox[0], l.bbox[2]) * extent_of(l.bbox[1], l.bbox[3]);
      sum += static_cast<double>(l.cost) * static_cast<double>(la);
      stroke = stroke || l.stroke;
      curves += l.curves;
      info.fancy_paint = info.fancy_paint || l.fancy_paint;
    }
    info.cost = static_cast<float>(sum / static_cast<double>(area));
    info.detail = static_cast<float>(std::sqrt(static_cast<double>(area) / std::max(curves, 1.0)));
    const std::string_view name = sprite_name(pack, s);
    info.font = name.size() >= 5 && name.substr(0, 5) == "font/";
    info.stroke = stroke;
    info.measured = !is_bitmap;
    info.cacheable = cacheable_under(info, model);
    out.push_back(info);
  }
  return out;
}

std::vector<uint8_t> build_analytic_ok(const ArtPack& pack) {
  std::vector<uint8_t> out(pack.sprite_count, 0);
  for (uint32_t id = 0; id < pack.sprite_count; ++id) {
    const SpriteRecord& s = pack.sprites[id];
    if (s.layer_count != 1 || (s.flags & SPRITE_FLAG_BITMAP) || s.first_layer >= pack.layer_slots) continue;
    const LayerRecord& l = pack.layers[s.first_layer];
    if (l.kind_flags != FLAG_STROKE && l.kind_flags != PAINT_SOLID) continue;
    if (l.color[0] == 1.0f && l.color[1] == 1.0f && l.color[2] == 1.0f && l.color[3] == 1.0f)
      out[id] = l.kind_flags == FLAG_STROKE ? ANALYTIC_STROKE : ANALYTIC_FILL;
  }
  return out;
}

void register_analytic_shape(Renderer& r, uint32_t sprite_id, Topology topology, std::span<const Vec2> points) {
  if (sprite_id >= r.analytic_ok.size()) return;
  if (is_fill_topology(topology)) {
    if (r.analytic_ok[sprite_id] != ANALYTIC_FILL) return;
    std::vector<FillTriangle> tris = fill_triangles(topology, points);
    if (tris.empty() || tris.size() > MAX_SHAPE_TRIANGLES) return;
    std::vector<uint32_t> masks = fill_edge_flags(tris);
    r.analytic_fills[sprite_id] = AnalyticFill{std::move(tris), std::move(masks)};
    return;
  }
  std::vector<Segment> segs = line_segments(topology, points);
  if (r.analytic_ok[sprite_id] == ANALYTIC_STROKE && !segs.empty()) r.analytic[sprite_id] = std::move(segs);
}

bool has_analytic(const Renderer& r, uint32_t sprite_id) { return r.analytic.count(sprite_id) != 0; }

bool has_analytic_fill(const Renderer& r, uint32_t sprite_id) { return r.analytic_fills.count(sprite_id) != 0; }

std::vector<LayerCost> sprite_layers(const Renderer& r, uint32_t sprite_id) {
  std::vector<LayerCost> out;
  if (sprite_id >= r.sprites.size()) return out;
  const SpriteInfo& s = r.sprites[sprite_id];
  for (uint64_t i = s.first_layer; i < uint64_t(s.first_layer) + s.layer_count; ++i)
    if (i < r.layer_costs.size()) out.push_back(r.layer_costs[i]);
  return out;
}

double visible_pixels(const float rect[4], const PixelContext& c) {
  const float a0 = std::max(rect[2] - rect[0], 0.0f) * std::max(rect[3] - rect[1], 0.0f);
  const double a = static_cast<double>(a0) * c.area_scale;
  if (!(a > 0)) return 0;
  float lox = INFINITY, loy = INFINITY, hix = -INFINITY, hiy = -INFINITY;
  const float xs[2] = {rect[0], rect[2]}, ys[2] = {rect[1], rect[3]};
  for (float x : xs) {
    for (float y : ys) {
      auto q = c.t.apply(x, y);
      const float px = (q[0] - c.origin.x) * c.px, py = (q[1] - c.origin.y) * c.px;
      lox = std::min(lox, px);
      hix = std::max(hix, px);
      loy = std::min(loy, py);
      hiy = std::max(hiy, py);
    }
  }
  const double A = static_cast<double>(hix - lox) * static_cast<double>(hiy - loy);
  if (!(A > 0)) return 0;
  const double w = std::max(0.0, std::min<double>(hix, c.width) - std::max<double>(lox, 0));
  const double h = std::max(0.0, std::min<double>(hiy, c.height) - std::max<double>(loy, 0));
  return a * (w * h) / A;
}

}  // namespace qn
