// render_frame: view fit, frame start, the build of instances and batches in
// push order, the buffer writes, the "frame" pass and the submission.
#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>

#include "engine/core/check.h"
#include "engine/gfx/fills/fills.h"
#include "engine/gfx/renderer/dynamic.h"
#include "engine/gfx/renderer/estimate.h"
#include "engine/gfx/renderer/renderer.h"

namespace qn {

namespace BufferUsage = gpu::BufferUsage;
namespace TextureUsage = gpu::TextureUsage;
using gpu::Buffer; using gpu::CommandEncoder; using gpu::RenderPass; using gpu::RenderPassDescriptor; using gpu::RenderPassTimestampWrites; using gpu::LoadOp; using gpu::TextureView; using gpu::Texture; using gpu::TextureDescriptor; using gpu::TextureFormat;

namespace {

using Clock = std::chrono::steady_clock;
double micros(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::micro>(b - a).count();
}

// Unpacks a color with alpha in the top byte, then red, green and blue: 0x80FF0000 gives 1, 0, 0
// and an alpha of 128/255, about 0.502. The color channels are not multiplied by alpha.
void tint_of(uint32_t c, float out[4]) {
  out[0] = static_cast<float>((c >> 16) & 255) / 255.0f;
  out[1] = static_cast<float>((c >> 8) & 255) / 255.0f;
  out[2] = static_cast<float>(c & 255) / 255.0f;
  out[3] = static_cast<float>(c >> 24) / 255.0f;
}

// Packs the six affine entries, the 2x2 part in m0 and the translation in m1; the other three
// entries of the matrix are dropped.
void transform_rows(const Transform& t, float m0[4], float m1[2]) {
  m0[0] = t.m[0];
  m0[1] = t.m[1];
  m0[2] = t.m[3];
  m0[3] = t.m[4];
  m1[0] = t.m[6];
  m1[1] = t.m[7];
}

// Extends the last batch when its state matches and the new range starts where it ends: [3, 5)
// followed by [5, 6) becomes [3, 6). Older batches are not searched, because joining one across
// another draw would change the blend order. Ranges index the list that belongs to the kind
// (instances, lines or fills), and the page counts as state for cached draws alone.
void add_batch(Renderer& r, BatchKind kind, uint16_t page, uint32_t first, uint32_t end, BlendMode blend,
               uint8_t clip, bool lean = false, bool draft = false) {
  if (!r.batches.empty()) {
    Batch& b = r.batches.back();
    if (b.kind == kind && b.blend == blend && b.clip == clip && (kind != BatchKind::Cached || b.page == page) &&
        b.lean == lean && b.draft == draft && b.end == first) {
      b.end = end;
      return;
    }
  }
  r.batches.push_back(Batch{kind, page, first, end, blend, clip, lean, draft});
}

// The four layer words are raw bits whose meaning depends on the batch kind: layer indices for
// Sprites, a pixel rectangle for Bitmaps, texel positions for Cached. Callers pass floats through
// bits() so that their pattern survives the integer field.
Instance quad(const float bounds[4], const Transform& t, uint32_t color, const uint32_t layers[4]) {
  Instance in{};
  std::memcpy(in.bounds, bounds, sizeof in.bounds);
  transform_rows(t, in.m0, in.m1);
  tint_of(color, in.tint);
  std::memcpy(in.layers, layers, sizeof in.layers);
  return in;
}

uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

// Reads the view that render_frame stores in the renderer before the build, so it must not be
// called earlier in the frame.
EstimateContext estimate_context(const Renderer& r) {
  return EstimateContext{r.frame_origin, r.frame_px, r.frame_width, r.frame_height};
}

// A cooked dynamic shape's layer visits, for est_visits_off.
void account_cooked(Renderer& r, const ShapeItem& item) {
  // The same key as in collect_dynamic_shapes, which lets analytic shapes through when the report
  // is on so that this lookup can find them.
  const uint64_t key = dynamic_key(item.topology, width_level(item.topology, item.transform), item.points);
  auto it = r.dynamic_map.find(key);
  // A shape that did not fit the dynamic region has no entry and adds nothing to the estimate.
  if (it == r.dynamic_map.end()) return;
  r.stats.est_visits_off += layer_sums(r, estimate_context(r), it->second.layer, 1, item.transform).visits;
}

void push_instance(Renderer& r, const Instance& in, BatchKind kind, const ItemCommon& c) {
  const uint32_t first = static_cast<uint32_t>(r.instances.size());
  r.instances.push_back(in);
  add_batch(r, kind, 0, first, first + 1, c.blend, c.clip);
}

// Draws a run-time shape as a one-layer sprite through its cooked entry. A shape with no entry is
// silently left out, which is how the ones that overflowed the region in cook_dynamic_shapes end
// up undrawn.
void draw_dynamic(Renderer& r, const ShapeItem& item, float s, float px) {
  if (!(s > 1e-6f)) return;
  const uint64_t key = dynamic_key(item.topology, width_level(item.topology, item.transform), item.points);
  auto it = r.dynamic_map.find(key);
  if (it == r.dynamic_map.end()) return;
  // One device pixel in local units along the more shrunken axis, so the quad has room for the
  // antialiased edge on both axes: px 4 and s 2 give 0.125.
  const float d = 1.0f / std::max(px * s, 1e-6f);
  const float* B = it->second.bounds;
  const float bounds[4] = {B[0] - d, B[1] - d, B[2] + d, B[3] + d};
  // The word order of an uncached sprite in build_sprite: first layer, layer count, compose, then
  // a float of one.
  const uint32_t layers[4] = {it->second.layer, 1, 0, bits(1.0f)};
  push_instance(r, quad(bounds, item.transform, item.color, layers), BatchKind::Sprites, item);
  if (r.perf_estimate) {
    const EstimateContext ec = estimate_context(r);
    const LayerSums ls = layer_sums(r, ec, it->second.layer, 1, item.transform);
    r.stats.est_quad_px += rect_estimate(ec, bounds, item.transform);
    r.stats.est_layer_px += ls.pixels;
    r.stats.est_slug_visits += ls.visits;
    r.stats.est_noise_px += ls.noise;
    r.stats.est_visits_off += ls.visits;
    // Key -1 gathers run-time shapes drawn with Slug and -2 those drawn analytically; sprites use
    // their own index. The pair holds the draw count and the layer visits.
    auto& d = r.draw_stats[-1];
    d.first += 1;
    d.second += ls.visits;
  }
}

// Triangles for the fill shader, their points in this frame's row of the
// curve texture; the caller checks that the row has room.
void push_fill_triangles(Renderer& r, std::span<const FillTriangle> tris, std::span<const uint32_t> masks,
                         const Transform& transform, uint32_t color, BlendMode blend, uint8_t clip) {
  const size_t n = tris.size();
  const size_t in_frame = r.fills.size();
  // cook_dynamic_shapes keeps its curves within the first row after the static ones, so the second
  // is free for this frame's triangles.
  const uint32_t fill_row = r.curves.static_rows + 1;
  // Counted in triangles, not texels: a triangle takes two texels, hence the division by 2. If
  // CURVE_W were 4096, row 10 would start at triangle 20480.
  const uint32_t base = fill_row * CURVE_W / 2 + static_cast<uint32_t>(in_frame);
  const uint32_t first = static_cast<uint32_t>(r.fills.size());
  for (size_t i = 0; i < n; ++i) {
    const FillTriangle& t = tris[i];
    r.fill_texels.push_back(CurveTexel{t.p0.x, t.p0.y, t.p1.x, t.p1.y});
    // The edge mask rides in the third component as a float value, not as a bit pattern.
    r.fill_texels.push_back(CurveTexel{t.p2.x, t.p2.y, static_cast<float>(masks[i]), 0.0f});
    FillIn f{};
    transform_rows(transform, f.m0, f.m1);
    tint_of(color, f.tint);
    // An instance carries its own triangle, the shape's first triangle and the shape's count, so
    // it can reach the other triangles of its shape.
    f.tris[0] = base + static_cast<uint32_t>(i);
    f.tris[1] = base;
    f.tris[2] = static_cast<uint32_t>(n);
    f.tris[3] = 0;
    r.fills.push_back(f);
  }
  add_batch(r, BatchKind::Fills, 0, first, first + static_cast<uint32_t>(n), blend, clip);
  if (r.perf_estimate) {
    Viewport view;
    view.origin = r.frame_origin;
    view.scale = r.frame_px;
    for (size_t i = 0; i < n; ++i) {
      const double T = fill_triangle_cost(tris[i], transform, view, r.frame_width, r.frame_height);
      r.stats.est_analytic_px += T;
      // Later triangles of a shape are charged more: with n = 2 the first costs 7 tests a pixel
      // and the second 8.
      r.stats.est_edge_tests += double(3 * n + i + 1) * T;
    }
  }
}

// Chooses between analytic drawing and the cooked Slug layer. Strokes become line segments; fills
// become triangles if the scale is usable, the shape is small enough and this frame's row has
// room. In the other cases draw_dynamic takes over, and it needs an entry made before the build
// started.
void build_shape(Renderer& r, const ShapeItem& item, float s, float px) {
  if (!r.analytic_shapes) return draw_dynamic(r, item, s, px);
  if (!is_fill_topology(item.topology)) {
    auto segs = line_segments(item.topology, item.points);
    if (r.perf_estimate) {
      account_cooked(r, item);
      r.draw_stats[-2].first += 1;
    }
    push_lines(r, segs, item.transform, item.color, item.blend, item.clip);
    return;
  }
  if (!(s > 1e-6f)) return draw_dynamic(r, item, s, px);
  auto tris = fill_triangles(item.topology, item.points);
  const size_t n = tris.size();
  // Tested before anything is pushed, so the fallback cannot leave half a shape in the lists;
  // push_fill_triangles relies on this check for its room.
  if (!(n <= MAX_SHAPE_TRIANGLES && r.fills.size() + n <= FILL_ROW_TRIANGLES)) return draw_dynamic(r, item, s, px);
  if (n == 0) return;
  auto masks = fill_edge_flags(tris);
  if (r.perf_estimate) {
    account_cooked(r, item);
    r.draw_stats[-2].first += 1;
  }
  push_fill_triangles(r, tris, masks, item.transform, item.color, item.blend, item.clip);
}

// A cached draw over the local rectangle q; exact: texel for pixel.
void push_cached(Renderer& r, const SpriteItem& item, const float q[4], const uint32_t layers[4], uint16_t page,
                 bool exact, bool draft = false) {
  const uint32_t first = static_cast<uint32_t>(r.instances.size());
  r.instances.push_back(quad(q, item.transform, item.color, layers));
  // For a Cached batch the lean flag carries exact, which later picks the pipeline in
  // paged_pipeline. Exact and scaled draws therefore never share a batch.
  add_batch(r, BatchKind::Cached, page, first, first + 1, item.blend, item.clip, exact, draft);
  if (r.perf_estimate) {
    const int32_t key = static_cast<int32_t>(item.sprite);
    const double C = rect_estimate(estimate_context(r), q, item.transform);
    r.stats.est_cached_px += C;
    r.draw_stats[key].first += 1;
    // Pixels are added to draw_pixels, but no visits to draw_stats, since the cached picture
    // replaces the layer work.
    r.draw_pixels[key] += C;
  }
}

// A sprite drawn from its shape's points instead of its cooked layers: the
// visits those layers would have cost, for est_visits_off.
void account_shape_sprite(Renderer& r, const SpriteItem& item) {
  // The visits go to est_visits_off alone: they are what the sprite would have cost with its
  // layers, not what this frame spends.
  if (!r.perf_estimate) return;
  const SpriteInfo& info = r.sprites[item.sprite];
  r.stats.est_visits_off +=
      layer_sums(r, estimate_context(r), info.first_layer, info.layer_count, item.transform).visits;
  r.draw_stats[static_cast<int32_t>(item.sprite)].first += 1;
}

// A fixed triangle shape over its own triangles, whatever its size and with
// no cache entry: the fill shader's picture is Slug's coverage of the same
// edges, at a few edge tests a pixel of the triangles alone.
bool build_fill_sprite(Renderer& r, const SpriteItem& item, float s, float px) {
  // A clip rectangle rules this path out because the triangles are pushed whole, with nothing to
  // cut them. The scale test is written with a negation so that NaN is refused too.
  if (!r.analytic_shapes || !r.cost_model.fill_shapes || item.clip_rect || !(px * s > 1e-6f)) return false;
  auto it = r.analytic_fills.find(item.sprite);
  if (it == r.analytic_fills.end()) return false;
  // Returning false here has pushed nothing yet, so build_sprite can go on with the bitmap, the
  // cache or Slug.
  if (r.fills.size() + it->second.triangles.size() > FILL_ROW_TRIANGLES) return false;
  account_shape_sprite(r, item);
  push_fill_triangles(r, it->second.triangles, it->second.masks, item.transform, item.color, item.blend, item.clip);
  return true;
}

// Tries the ways of drawing a sprite in a fixed order and stops at the first that applies:
// analytic lines, analytic triangles, bitmap, cached picture, then the layers themselves. The
// first two are skipped for an item with a clip rectangle. An index past the sprite table draws
// nothing.
void build_sprite(Renderer& r, const SpriteItem& item, float s, float px) {
  if (item.sprite >= r.sprites.size()) return;
  if (r.analytic_shapes && !item.clip_rect) {
    auto it = r.analytic.find(item.sprite);
    if (it != r.analytic.end()) {
      account_shape_sprite(r, item);
      push_lines(r, it->second, item.transform, item.color, item.blend, item.clip);
      return;
    }
  }
  if (build_fill_sprite(r, item, s, px)) return;
  const SpriteInfo& info = r.sprites[item.sprite];
  if (info.bitmap) {
    // The bitmap's position and size in pixels; its quad uses the bounds as they are, without the
    // one-pixel margin given to Slug quads.
    const uint32_t layers[4] = {info.bitmap->x, info.bitmap->y, info.bitmap->width, info.bitmap->height};
    push_instance(r, quad(info.bounds, item.transform, item.color, layers), BatchKind::Bitmaps, item);
    if (r.perf_estimate)
      r.draw_pixels[static_cast<int32_t>(item.sprite)] += rect_estimate(estimate_context(r), info.bounds, item.transform);
    return;
  }
  if (info.layer_count == 0) return;
  const float sp = px * s;
  if (!(sp > 1e-6f)) return;
  // As in draw_dynamic, one device pixel in local units; the test above keeps the divisor from
  // being zero or NaN.
  const float d = 1.0f / sp;
  float b[4] = {info.bounds[0] - d, info.bounds[1] - d, info.bounds[2] + d, info.bounds[3] + d};
  if (item.clip_rect) {
    const ClipRect& c = *item.clip_rect;
    // Clipping comes after the margin is added, so the margin cannot spill over the clip edge.
    // Bounds 0 to 10 with d = 0.5 become -0.5 to 10.5, and a clip of 2 to 20 leaves 2 to 10.5. An
    // empty result returns before the cache is asked for a picture.
    b[0] = std::max(b[0], c.x0);
    b[1] = std::max(b[1], c.y0);
    b[2] = std::min(b[2], c.x1);
    b[3] = std::min(b[3], c.y1);
    if (b[0] >= b[2] || b[1] >= b[3]) return;
  }
  LayerSums ls;
  double Q = 0;
  const int32_t key = static_cast<int32_t>(item.sprite);
  // Measured before the cache is consulted, because est_visits_off counts the layers whether or
  // not a cached picture replaces them. The layer sums use the layers' own boxes and take no
  // account of the clip rectangle.
  if (r.perf_estimate) {
    const EstimateContext ec = estimate_context(r);
    Q = rect_estimate(ec, b, item.transform);
    ls = layer_sums(r, ec, info.first_layer, info.layer_count, item.transform);
    r.stats.est_visits_off += ls.visits;
  }
  // An empty result is normal: the code then falls through and draws the layers directly this
  // frame.
  if (auto e = prepare_cached(r, item.sprite, info, item.transform, px)) {
    if (e->exact) {
      // Over the Slug quad, each pixel from the texel under it: the vertex
      // stage maps the local point through the drawn matrix onto the page.
      const uint32_t layers[4] = {bits(static_cast<float>(e->x) - e->origin[0]),
                                  bits(static_cast<float>(e->y) - e->origin[1]), 0,
                                  static_cast<uint32_t>(e->page) | CACHED_EXACT};
      return push_cached(r, item, b, layers, 0, true);
    }
    // Leaves out a one-texel rim so that filtering at the quad's edge stays within the entry.
    // Origin 10, width 34 and scale 2 give 10.5 to 26.5, which is 32 of the 34 texels.
    float q[4] = {e->origin[0] + 1 / e->scale, e->origin[1] + 1 / e->scale,
                  e->origin[0] + (e->width - 1) / e->scale, e->origin[1] + (e->height - 1) / e->scale};
    if (item.clip_rect) {
      const ClipRect& c = *item.clip_rect;
      q[0] = std::max(q[0], c.x0);
      q[1] = std::max(q[1], c.y0);
      q[2] = std::min(q[2], c.x1);
      q[3] = std::min(q[3], c.y1);
    }
    // With the pages bound together the instance names its page and one
    // batch runs across pages. A draft is drawn at about twice its scale,
    // where one bilinear fetch gives what four taps would.
    const bool together = r.cached_page_slots > 0;
    // The texel under the quad's corner, so it must be worked out after clipping has moved q. With
    // q[0] = 12, origin 10, scale 2 and an entry at x = 100 it is 104. The scale goes along so
    // that the other corners can be found from it.
    const uint32_t layers[4] = {bits((q[0] - e->origin[0]) * e->scale + e->x),
                                bits((q[1] - e->origin[1]) * e->scale + e->y), bits(e->scale),
                                together ? static_cast<uint32_t>(e->page) : 0u};
    return push_cached(r, item, q, layers, together ? 0 : static_cast<uint16_t>(e->page), false,
                       together && e->draft);
  }
  // Reached when no cached picture was used, so these visits are spent in this frame and count
  // under est_slug_visits as well.
  if (r.perf_estimate) {
    r.stats.est_quad_px += Q;
    r.stats.est_layer_px += ls.pixels;
    r.stats.est_slug_visits += ls.visits;
    r.stats.est_noise_px += ls.noise;
    auto& d = r.draw_stats[key];
    d.first += 1;
    d.second += ls.visits;
    r.draw_pixels[key] += Q;
  }
  const uint32_t layers[4] = {info.first_layer, info.layer_count, info.compose, bits(1.0f)};
  const uint32_t first = static_cast<uint32_t>(r.instances.size());
  r.instances.push_back(quad(b, item.transform, item.color, layers));
  // The lean pipeline is chosen if the cost model allows it, the sprite has no fancy paint and the
  // pipeline exists. The choice is part of the batch state, so lean and full sprites split
  // batches.
  add_batch(r, BatchKind::Sprites, 0, first, first + 1, item.blend, item.clip,
            r.cost_model.lean_pipeline && !info.fancy_paint && r.lean_pipelines[0].impl_ != nullptr);
}

float min_row_length(const Transform& t) {
  return std::min(std::hypot(t.m[0], t.m[1]), std::hypot(t.m[3], t.m[4]));
}

// Grows a buffer that holds three regions of capacity elements: 1000 items round up to 1024, for
// 3072 in all. Nothing is copied from the old buffer, so this must run before the frame's data is
// written. It also moves the region offsets, which are multiples of capacity.
template <class T>
void ensure_capacity(Renderer& r, Buffer& buffer, uint32_t& capacity, size_t count, const char* label) {
  if (count <= capacity) return;
  capacity = std::bit_ceil(static_cast<uint32_t>(count));
  buffer = r.device.create_buffer(
      {label, 3ull * capacity * sizeof(T), BufferUsage::VERTEX | BufferUsage::COPY_DST, false});
}

// Writes the list at the start of the current region: with capacity 1024 and region 2 that is
// element 2048. The draw calls compute the same offset, so neither value may change between here
// and the end of the frame.
template <class T>
void write_list(const Renderer& r, const Buffer& buffer, uint32_t capacity, const std::vector<T>& list) {
  if (list.empty()) return;
  r.queue.write_buffer(buffer, uint64_t(capacity) * r.region * sizeof(T),
                       {reinterpret_cast<const uint8_t*>(list.data()), list.size() * sizeof(T)});
}

}  // namespace

// Turns segments into line instances that share one transform and color, and puts them in a single
// batch. It serves both run-time strokes and sprites with an analytic form.
void push_lines(Renderer& r, std::span<const Segment> segments, const Transform& t, uint32_t color,
                BlendMode blend, uint8_t clip) {
  const uint32_t first = static_cast<uint32_t>(r.lines.size());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Segment& s : segments) {
    LineIn l{};
    l.seg[0] = s.a.x;
    l.seg[1] = s.a.y;
    l.seg[2] = s.b.x;
    l.seg[3] = s.b.y;
    // A missing neighbor is stored as NaN as well as being left out of the flags, so it cannot
    // pass for a real point at the origin.
    l.nbr[0] = s.has_nbr_a ? s.nbr_a.x : nan;
    l.nbr[1] = s.has_nbr_a ? s.nbr_a.y : nan;
    l.nbr[2] = s.has_nbr_b ? s.nbr_b.x : nan;
    l.nbr[3] = s.has_nbr_b ? s.nbr_b.y : nan;
    transform_rows(t, l.m0, l.m1);
    l.flags = (s.has_nbr_a ? LINE_HAS_NBR_A : 0) | (s.has_nbr_b ? LINE_HAS_NBR_B : 0) |
              (s.nbr_a_first ? LINE_NBR_A_FIRST : 0) | (s.nbr_b_first ? LINE_NBR_B_FIRST : 0);
    tint_of(color, l.tint);
    r.lines.push_back(l);
    if (r.perf_estimate) {
      const double S = segment_estimate(estimate_context(r), s.a, s.b, t);
      r.stats.est_analytic_px += S;
      // The bools add as 0 or 1: a lone segment costs 4 tests a pixel, one with both neighbors 12.
      r.stats.est_edge_tests += 4.0 * (1 + s.has_nbr_a + s.has_nbr_b) * S;
    }
  }
  const uint32_t end = static_cast<uint32_t>(r.lines.size());
  // An empty segment list adds no batch; an empty range would still cost a draw call.
  if (end > first) add_batch(r, BatchKind::Lines, 0, first, end, blend, clip);
}

void render_frame(Renderer& r, const Canvas& canvas, const TextureView& target, uint32_t TW, uint32_t TH,
                  uint32_t fit_w, uint32_t fit_h) {
  // 1. View fit: the letterbox of the fit size, moved to the target's size.
  const Viewport fv =
      refit_view(fit_view(canvas.size, fit_w, fit_h), std::max(fit_w, 1u), std::max(fit_h, 1u), TW, TH);
  // 2. Frame start.
  const auto t0 = Clock::now();
  // The per-frame lists and counters start empty, while dynamic_map and layer_costs stay, as they
  // describe data still held in the textures.
  r.stats = FrameStats{};
  r.stats.draws = static_cast<uint32_t>(canvas.items.size());
  r.draw_stats.clear();
  r.draw_pixels.clear();
  r.instances.clear();
  r.lines.clear();
  r.fills.clear();
  r.fill_texels.clear();
  r.batches.clear();
  r.raster_jobs.clear();
  // A positive per-pixel rate scales the budget with the target: 2 visits at 1920 by 1080 give
  // 4,147,200. Otherwise the fixed budget applies.
  r.raster_budget = r.cost_model.raster_visits_per_px > 0
                        ? r.cost_model.raster_visits_per_px * double(TW) * double(TH)
                        : r.cost_model.raster_budget;
  r.exact_budget = r.raster_budget;
  // The view must be stored before the build, since the cost estimates read it from the renderer.
  r.frame_origin = fv.origin;
  r.frame_px = fv.scale;
  r.frame_width = TW;
  r.frame_height = TH;
  SpriteCache& cache = r.sprite_cache;
  // Advanced before sprites are forgotten or drawn. In frame 10 an entry last seen in frame 9
  // survives the purge below, and one from frame 8 is dropped.
  cache.frame_counter += 1;
  // Sprites not drawn in the frame before cannot count as drawn again: once
  // there are many, forget them here, once a frame.
  if (cache.seen.size() > 4096)
    std::erase_if(cache.seen, [&](const auto& kv) { return kv.second.frame + 1 < cache.frame_counter; });
  // These count within one frame and are copied into the stats after the build.
  cache.hits = cache.rasterized = cache.deferred = cache.evictions = 0;
  // 3. GPU timer slot.
  if (r.timer) r.timer->begin_frame(r.device);
  // 4. and 5. Dynamic shapes.
  collect_dynamic_shapes(r, canvas);
  // Must finish before the build, where draw_dynamic and account_cooked look shapes up in
  // dynamic_map.
  cook_dynamic_shapes(r);
  r.stats.dynamic_us = micros(t0, Clock::now());
  // 6. Build, in push order.
  for (const DrawItem& item : canvas.items) {
    const ItemCommon& c = common(item);
    const float s = min_row_length(c.transform);
    if (const auto* sprite = std::get_if<SpriteItem>(&item)) {
      build_sprite(r, *sprite, s, fv.scale);
    } else {
      build_shape(r, std::get<ShapeItem>(item), s, fv.scale);
    }
  }
  // The raster jobs, by page (stable), after the frame's own instances.
  std::stable_sort(r.raster_jobs.begin(), r.raster_jobs.end(),
                   [](const RasterJob& a, const RasterJob& b) { return a.page < b.page; });
  // Raster jobs share the instance buffer but come after the drawn instances, so ranges already
  // stored in batches stay valid. Job i is instance job_base + i, which holds only because sorting
  // is done before the copy.
  const uint32_t job_base = static_cast<uint32_t>(r.instances.size());
  for (const RasterJob& j : r.raster_jobs) r.instances.push_back(j.instance);
  r.stats.hits = cache.hits;
  r.stats.rasterized = cache.rasterized;
  r.stats.deferred = cache.deferred;
  r.stats.evictions = cache.evictions;
  r.stats.pages = cache.page_count();
  r.stats.entries = cache.entry_count();
  const auto t6 = Clock::now();
  r.stats.build_us = micros(t0, t6);

  // 7. Buffer writes.
  ensure_capacity<Instance>(r, r.instance_buffer, r.instance_capacity, r.instances.size(), "instances");
  ensure_capacity<LineIn>(r, r.line_buffer, r.line_capacity, r.lines.size(), "line instances");
  ensure_capacity<FillIn>(r, r.fill_buffer, r.fill_capacity, r.fills.size(), "fill instances");
  // Steps through the three regions, 0, 1, 2 and back, so that this frame's writes leave alone the
  // data of the two frames before. It comes after any growth and before the first write, so all
  // offsets below agree.
  r.region = (r.region + 1) % 3;
  write_list(r, r.instance_buffer, r.instance_capacity, r.instances);
  write_list(r, r.line_buffer, r.line_capacity, r.lines);
  write_list(r, r.fill_buffer, r.fill_capacity, r.fills);
  // The points go up in one row at 16 bytes a texel. The callers' limit of FILL_ROW_TRIANGLES
  // bounds it to 4096 texels.
  if (!r.fills.empty()) {
    const uint32_t n = static_cast<uint32_t>(r.fill_texels.size());
    r.queue.write_texture(r.curves.texture, 0, r.curves.static_rows + 1,
                          {reinterpret_cast<const uint8_t*>(r.fill_texels.data()), n * sizeof(CurveTexel)}, n * 16, 1,
                          {n, 1, 1});
    r.stats.upload_bytes += 16ull * n;
  }
  // Maps view points to clip space by scale and offset: with origin 10 and extent 100, x = 10
  // lands on -1 and x = 110 on 1. The y scale is negative because clip space points up while the
  // view's y runs down.
  ViewUniform view{{2 / fv.extent.x, -2 / fv.extent.y},
                   {-1 - 2 * fv.origin.x / fv.extent.x, 1 + 2 * fv.origin.y / fv.extent.y},
                   r.time,
                   fv.scale,
                   {fv.origin.x, fv.origin.y}};
  {
    uint8_t bytes[sizeof view];
    std::memcpy(bytes, &view, sizeof view);
    r.queue.write_buffer(r.view_buffer, 0, bytes);
  }
  // A fade with zero alpha is skipped, and so is any fade while visits are being counted, as it
  // would draw over the counts.
  const bool fade = (canvas.fade_color >> 24) != 0 && !r.count_visits;
  if (fade) {
    float rgba[4];
    tint_of(canvas.fade_color, rgba);
    r.fade.set_color(r.queue, rgba);
  }
  r.stats.instances = static_cast<uint32_t>(r.instances.size());
  // The sizes in bytes of a line instance, an instance and the view uniform, written out by hand:
  // they must follow any change to those structs.
  r.stats.upload_bytes += 76ull * r.lines.size() + 72ull * r.instances.size() + 32;
  const auto t7 = Clock::now();
  r.stats.upload_us = micros(t6, t7);

  // 8. The sprite cache raster passes, one per run of jobs on one page.
  CommandEncoder enc = r.device.create_command_encoder("frame");
  const bool timed = r.timer && r.timer->pending;
  const uint64_t instance_offset = uint64_t(r.instance_capacity) * r.region * sizeof(Instance);
  // Takes a run of jobs on one page at a time, which the sort has made as long as possible: pages
  // 0, 0, 2 give two passes.
  for (size_t i = 0; i < r.raster_jobs.size();) {
    size_t j = i;
    while (j < r.raster_jobs.size() && r.raster_jobs[j].page == r.raster_jobs[i].page) ++j;
    const bool any_lean = std::any_of(r.raster_jobs.begin() + static_cast<std::ptrdiff_t>(i),
                                      r.raster_jobs.begin() + static_cast<std::ptrdiff_t>(j),
                                      [](const RasterJob& job) { return job.lean; });
    // Checked before the page is used as an index for the pass's view.
    QN_CHECK(r.raster_jobs[i].page < cache.pages.size(), "raster job page out of range");
    RenderPassDescriptor rd;
    rd.label = "sprite cache";
    rd.view = cache.pages[r.raster_jobs[i].page].view;
    // The page's present contents are loaded, not cleared, because other entries on it are still
    // in use.
    rd.load = LoadOp::Load;
    // The first raster pass writes the start time and the "frame" pass the end, so the interval
    // spans both. A slot owns two queries: slot 1 uses 2 and 3.
    if (timed && i == 0) rd.timestamp_writes = RenderPassTimestampWrites{r.timer->query_set, 2 * r.timer->slot, {}};
    RenderPass raster = enc.begin_render_pass(rd);
    raster.set_bind_group(0, r.cache_group);
    raster.set_vertex_buffer(0, r.instance_buffer, instance_offset);
    // Without lean jobs the whole run is one draw; otherwise the pipeline has to change inside the
    // pass.
    if (!any_lean) {
      raster.set_pipeline(r.raster_pipeline);
      raster.draw(4, static_cast<uint32_t>(j - i), 0, job_base + static_cast<uint32_t>(i));
      r.stats.draw_calls += 1;
    } else {
      // Runs of lean and full jobs, in job order (entries never overlap).
      for (size_t a = i; a < j;) {
        size_t b = a;
        while (b < j && r.raster_jobs[b].lean == r.raster_jobs[a].lean) ++b;
        raster.set_pipeline(r.raster_jobs[a].lean ? r.lean_raster_pipeline : r.raster_pipeline);
        raster.draw(4, static_cast<uint32_t>(b - a), 0, job_base + static_cast<uint32_t>(a));
        r.stats.draw_calls += 1;
        a = b;
      }
    }
    raster.end();
    i = j;
  }
  // 9. The "frame" pass.
  RenderPassDescriptor rp;
  rp.label = "frame";
  rp.view = target;
  rp.load = LoadOp::Clear;
  const uint32_t cc = canvas.clear_color;
  // The clear color's own alpha byte is ignored and the target starts opaque.
  rp.clear_value = {((cc >> 16) & 255) / 255.0, ((cc >> 8) & 255) / 255.0, (cc & 255) / 255.0, 1.0};
  if (timed) {
    rp.timestamp_writes = RenderPassTimestampWrites{r.timer->query_set, std::nullopt, 2 * r.timer->slot + 1};
    // With no raster pass to write the start time, this pass writes both ends.
    if (r.raster_jobs.empty()) rp.timestamp_writes->beginning_of_pass_write_index = 2 * r.timer->slot;
  }
  RenderPass pass = enc.begin_render_pass(rp);
  pass.set_bind_group(0, r.slug_group);
  uint32_t vx = fv.x0, vy = fv.y0, vw = fv.width, vh = fv.height;
  // The scissor then covers the whole target instead of the letterboxed view; the view transform
  // is not changed.
  if (canvas.full_window) {
    vx = vy = 0;
    vw = TW;
    vh = TH;
  }
  // Keep the rectangle inside the target whatever the fit gave.
  vx = std::min(vx, std::max(TW, 1u) - 1);
  vy = std::min(vy, std::max(TH, 1u) - 1);
  // Width and height are clamped after the corner, because the room left depends on it. On a
  // target 100 wide, x = 120 becomes 99 and leaves a width of 1. A zero-sized target is treated as
  // one pixel, so the rectangle is never empty.
  vw = std::min(std::max(vw, 1u), std::max(TW, 1u) - vx);
  vh = std::min(std::max(vh, 1u), std::max(TH, 1u) - vy);
  const Batch* prev = nullptr;
  for (const Batch& b : r.batches) {
    r.stats.draw_calls += 1;
    // Counts state changes for the stats; the pipeline itself is set again for each batch below.
    if (!prev || prev->kind != b.kind || prev->blend != b.blend || prev->lean != b.lean || prev->draft != b.draft ||
        (b.kind == BatchKind::Cached && prev->kind == BatchKind::Cached && prev->page != b.page))
      r.stats.pipelines += 1;
    // The scissor stays in force between draws, so it is set when the clip value changes. A value
    // of 1 means the view rectangle, others the full target.
    if (!prev || prev->clip != b.clip) {
      if (b.clip == 1) {
        pass.set_scissor_rect(vx, vy, vw, vh);
      } else {
        pass.set_scissor_rect(0, 0, std::max(TW, 1u), std::max(TH, 1u));
      }
    }
    if (b.kind == BatchKind::Cached && r.cached_page_slots > 0)
      pass.set_pipeline(paged_pipeline(r, b.blend, b.lean, b.draft));
    else
      pass.set_pipeline(b.lean ? r.lean_pipelines[static_cast<int>(b.blend)]
                               : r.pipeline_table[static_cast<int>(b.kind)][static_cast<int>(b.blend)]);
    // With the pages bound together one group serves all cached batches; otherwise the batch's
    // page picks its own group.
    if (b.kind == BatchKind::Cached) {
      QN_CHECK(b.page < r.sprite_cache.pages.size(), "cached batch page out of range");
      pass.set_bind_group(1, r.cached_page_slots > 0 ? r.sprite_cache.pages_group
                                                     : r.sprite_cache.pages[b.page].bind_group);
    }
    // Each kind reads its own list, at this frame's region of that list's buffer.
    switch (b.kind) {
      case BatchKind::Lines:
        pass.set_vertex_buffer(0, r.line_buffer, uint64_t(r.line_capacity) * r.region * sizeof(LineIn));
        break;
      case BatchKind::Fills:
        pass.set_vertex_buffer(0, r.fill_buffer, uint64_t(r.fill_capacity) * r.region * sizeof(FillIn));
        break;
      default:
        pass.set_vertex_buffer(0, r.instance_buffer, uint64_t(r.instance_capacity) * r.region * sizeof(Instance));
        break;
    }
    // A fill instance is a triangle of 3 vertices; the other kinds draw a quad of 4. The first
    // instance counts from the region's start.
    pass.draw(b.kind == BatchKind::Fills ? 3 : 4, b.end - b.first, 0, b.first);
    prev = &b;
  }
  // 10. The fade.
  if (fade) r.fade.draw(pass, TW, TH);
  pass.end();
  // 11. Timestamps.
  if (r.timer) r.timer->resolve(enc);
  // 12. Submission.
  r.queue.submit(enc.finish());
  // Requested after submission, once the commands that resolve the queries have been handed to the
  // queue.
  if (r.timer) r.timer->request_map();
  r.stats.submit_us = micros(t7, Clock::now());
}

}  // namespace qn
