/*
 * Finds the run-time shapes a frame must draw with Slug and cooks them into the rows just past the
 * static data. collect_dynamic_shapes gathers the distinct shapes by key, then cook_dynamic_shapes
 * rebuilds the whole region if even one key is absent from dynamic_map. The drawing code later
 * recomputes dynamic_key from the same topology, level and points to find its layer, so both sides
 * must hash alike.
 */
#include "engine/gfx/renderer/dynamic.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"
#include "engine/gfx/fills/fills.h"
#include "engine/gfx/renderer/renderer.h"
#include "vector_art/shape/outline.h"
#include "vector_art/slug/bands.h"

namespace qn {

namespace {
float min_row(const Transform& t) { return std::min(std::hypot(t.m[0], t.m[1]), std::hypot(t.m[3], t.m[4])); }
}  // namespace

// Rounds a stroke's scale down to a power of two so that small zoom changes reuse one cooked
// shape: a scale of 3 has log2 1.58 and gives level 1, 0.3 gives -2. A fill has no width, so it
// needs no level. Zero scale gives minus infinity, clamped to -16; NaN must return before the
// integer cast.
int32_t width_level(Topology topology, const Transform& t) {
  if (is_fill_topology(topology)) return 0;
  const float s = min_row(t);
  const float l = std::floor(std::log2(s));
  if (std::isnan(l)) return 0;
  return static_cast<int32_t>(std::clamp(l, -16.0f, 16.0f));
}

// Points enter by bit pattern, so 0.0 and -0.0 make different keys. The item's color is left out:
// equal shapes in different colors share an entry.
uint64_t dynamic_key(Topology topology, int32_t level, std::span<const Vec2> points) {
  uint64_t h = 0xcbf29ce484222325ull;
  auto word = [&](uint32_t w) { h = (h ^ uint64_t(w)) * 0x100000001b3ull; };
  word(static_cast<uint32_t>(topology));
  word(static_cast<uint32_t>(level));
  for (const Vec2& p : points) {
    word(std::bit_cast<uint32_t>(p.x));
    word(std::bit_cast<uint32_t>(p.y));
  }
  return h;
}

void collect_dynamic_shapes(Renderer& r, const Canvas& canvas) {
  r.dynamic_shapes.clear();
  size_t fill_count = 0;
  for (const DrawItem& item : canvas.items) {
    const auto* shape = std::get_if<ShapeItem>(&item);
    if (!shape) continue;
    const float s = min_row(shape->transform);
    if (r.analytic_shapes) {
      if (!is_fill_topology(shape->topology)) {
        // With the cost report on, a shape drawn analytically is collected too, since its estimate
        // needs the cooked layer's cost.
        if (!r.perf_estimate) continue;
      } else if (s > 1e-6f) {
        const size_t n = fill_triangles(shape->topology, shape->points).size();
        if (n <= 16 && fill_count + n <= FILL_ROW_TRIANGLES) {
          fill_count += n;
          if (!r.perf_estimate) continue;
        }
      }
    }
    if (!(s > 1e-6f)) continue;
    const int32_t level = width_level(shape->topology, shape->transform);
    const uint64_t key = dynamic_key(shape->topology, level, shape->points);
    bool known = false;
    for (const auto& d : r.dynamic_shapes) known = known || d.key == key;
    // Keeps a pointer to the item's points, so the canvas must stay unchanged until cooking is
    // done.
    if (!known) r.dynamic_shapes.push_back(DynamicShape{&shape->points, key, shape->topology, level});
  }
}

void cook_dynamic_shapes(Renderer& r) {
  if (r.dynamic_shapes.empty()) return;
  uint32_t missing = 0;
  for (const auto& d : r.dynamic_shapes) missing += r.dynamic_map.count(d.key) ? 0 : 1;
  if (missing == 0) return;
  r.stats.dynamic_rebuilt += missing;
  // The rows are refilled from their start, so old entries would point at overwritten data.
  r.dynamic_map.clear();

  const uint32_t curve_row = r.curves.static_rows, band_row = r.bands.static_rows, layer_row = r.layers.static_rows;
  CookTarget target;
  target.curve_base = curve_row * CURVE_W;
  target.band_base = band_row * BAND_W;
  std::vector<LayerRecord> layers;
  std::vector<std::pair<uint32_t, LayerCost>> costs;
  for (const DynamicShape& d : r.dynamic_shapes) {
    const uint32_t n = static_cast<uint32_t>(layers.size());
    static_assert(sizeof(Vec2) == 2 * sizeof(float));
    Outline outline =
        shape_to_outline(d.topology, reinterpret_cast<const float*>(d.points->data()), d.points->size());
    const bool stroke = outline.kind == OutlineKind::Stroke;
    const size_t curves_before = target.curves.size(), bands_before = target.bands.size();
    // Level 1 gives a width of 0.5, which at scale 3 comes out 1.5 units wide; the 0.001 floor
    // caps the width at 1000.
    const float w = stroke ? 1.0f / std::max(std::exp2(static_cast<float>(d.level)), 0.001f) : 0.0f;
    LayerGeometry g = build_bands(target, outline, w);
    if (target.curves.size() > CURVE_W || target.bands.size() > 2 * BAND_W || n >= LAYERS_PER_ROW) {
      // Takes back the partly added shape; it and those after it get no map entry, and
      // draw_dynamic skips them.
      target.curves.resize(curves_before);
      target.bands.resize(bands_before);
      if (!r.dynamic_overflow_logged) log_warn("gfx: the dynamic shapes do not fit their region; some are not drawn");
      r.dynamic_overflow_logged = true;
      break;
    }
    LayerRecord layer = plain_layer(g);
    layer.color[0] = layer.color[1] = layer.color[2] = layer.color[3] = 1.0f;
    if (stroke) layer.kind_flags = FLAG_STROKE;
    const uint32_t index = layer_row * LAYERS_PER_ROW + n;
    layers.push_back(layer);
    LayerCost cost;
    std::memcpy(cost.bbox, g.bbox, sizeof cost.bbox);
    uint64_t hs = 0, vs = 0;
    const size_t hdr = g.band_base - target.band_base;
    for (uint32_t i = 0; i < g.hbands; ++i) hs += target.bands[hdr + i].x;
    for (uint32_t i = 0; i < g.vbands; ++i) vs += target.bands[hdr + g.hbands + i].x;
    // The mean of the band headers' x in each direction, added up: horizontal 2, 2, 4, 0 and
    // vertical 3, 1 give 2 + 2 = 4 visits a pixel.
    cost.cost = static_cast<float>(hs) / static_cast<float>(g.hbands) + static_cast<float>(vs) / static_cast<float>(g.vbands);
    cost.stroke = stroke;
    costs.emplace_back(index, cost);
    DynamicEntry e;
    e.layer = index;
    std::memcpy(e.bounds, g.bbox, sizeof e.bounds);
    r.dynamic_map[d.key] = e;
  }
  auto as_bytes = [](const auto& v) {
    return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(v.data()), v.size() * sizeof(v[0]));
  };
  write_rows(r.queue, r.curves.texture, curve_row, CURVE_ROW_BYTES, as_bytes(target.curves));
  write_rows(r.queue, r.bands.texture, band_row, BAND_ROW_BYTES, as_bytes(target.bands));
  write_rows(r.queue, r.layers.texture, layer_row, LAYER_ROW_BYTES, as_bytes(layers));
  auto rows = [](size_t n, size_t per) { return (n + per - 1) / per; };
  r.stats.upload_bytes += rows(target.curves.size(), CURVE_W) * CURVE_ROW_BYTES +
                          rows(target.bands.size(), BAND_W) * BAND_ROW_BYTES +
                          rows(layers.size(), LAYERS_PER_ROW) * LAYER_ROW_BYTES;
  for (auto& [index, cost] : costs) {
    if (index >= r.layer_costs.size()) r.layer_costs.resize(index + 1);
    r.layer_costs[index] = cost;
  }
}

}  // namespace qn
