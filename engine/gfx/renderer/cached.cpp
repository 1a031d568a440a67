// The sprite cache decision for one Slug sprite draw, and its raster jobs.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/gfx/renderer/renderer.h"

namespace qn {

namespace {

// Curve visits to rasterize one row of an entry.
double raster_row_cost(const SpriteInfo& info, const CacheEntry& e) {
  return std::max(static_cast<double>(info.cost), 1.0) * e.width;
}

// Queues rows r0 to r1 of an entry.
void queue_band(Renderer& r, const CacheEntry& e, const SpriteInfo& info, uint32_t r0, uint32_t r1) {
  const double c = raster_row_cost(info, e);
  r.stats.atlas_texels += double(r1 - r0) * e.width;
  r.stats.atlas_visits += c * (r1 - r0);
  RasterJob job;
  job.page = e.page;
  job.lean = r.cost_model.lean_pipeline && !info.fancy_paint && r.lean_raster_pipeline.impl_ != nullptr;
  Instance& in = job.instance;
  in.bounds[0] = e.origin[0];
  in.bounds[1] = e.origin[1] + r0 / e.scale;
  in.bounds[2] = e.origin[0] + e.width / e.scale;
  in.bounds[3] = e.origin[1] + r1 / e.scale;
  in.m0[0] = e.scale, in.m0[1] = 0, in.m0[2] = 0, in.m0[3] = e.scale;
  in.m1[0] = e.x - e.origin[0] * e.scale;
  in.m1[1] = e.y - e.origin[1] * e.scale;
  in.tint[0] = in.tint[1] = in.tint[2] = in.tint[3] = 1;
  in.layers[0] = info.first_layer;
  in.layers[1] = info.layer_count;
  in.layers[2] = info.compose;
  in.layers[3] = std::bit_cast<uint32_t>(1.0f);
  r.raster_jobs.push_back(job);
}

// An entry fills as bands of this many rows side by side, the same rows of
// every band each frame (rows_done is the rows done in each band). With
// spread rows a band is 64 rows, so that a frame's raster work spreads over
// many of the rasteriser's tiles instead of a few in one row of them;
// otherwise, and for drafts, the whole entry is one band.
uint32_t band_rows(const Renderer& r, const CacheEntry& e, bool draft) {
  return r.cost_model.spread_rows && !draft ? std::min(64u, e.height) : e.height;
}

uint32_t band_count(const CacheEntry& e, uint32_t band) { return band ? (e.height + band - 1) / band : 0; }

// Queues the next n rows of every band of an entry and marks them done.
void raster_rows(Renderer& r, const CacheKey& key, CacheEntry& e, const SpriteInfo& info, uint32_t n, uint32_t band) {
  for (uint32_t b = 0; b < band_count(e, band); ++b) {
    const uint32_t r0 = b * band + e.rows_done, r1 = std::min(r0 + n, e.height);
    if (r0 < r1) queue_band(r, e, info, r0, r1);
  }
  r.sprite_cache.rasterized += 1;
  e.rows_done += n;
  r.sprite_cache.set_rows_done(key, e.rows_done);
}

// The draft key of a sprite drawn at s device pixels a local unit: four
// buckets below the drawn scale (0.41 to 0.51 of it), five for a draft
// larger than a rasteriser tile (64 texels): the few large drafts carry
// much of the raster work of a frame that meets many sprites.
CacheKey draft_key(const Renderer& r, uint32_t sprite, float s) {
  int32_t k = cache_bucket(s) - 4;
  const float* b = r.sprites[sprite].bounds;
  const float side = std::max(std::max(b[2] - b[0], b[3] - b[1]), 0.0f);
  if (entry_texels(bucket_scale(k), side, true) > 64) k -= 1;
  return CacheKey{sprite, k, true};
}

// The sprite's complete draft for a drawing one bucket larger, which is as
// sharp or sharper here: a frame that meets a sprite at several sizes makes
// fewer drafts.
std::optional<CacheEntry> larger_draft(Renderer& r, CacheKey dk) {
  dk.bucket += 1;
  std::optional<CacheEntry> d = r.sprite_cache.lookup(dk);
  if (!d || d->rows_done < d->height) return std::nullopt;
  return d;
}

// The sprite's draft, rasterized whole (outside the budget) if it is new,
// or none when there is no room for it.
std::optional<CacheEntry> make_draft(Renderer& r, uint32_t sprite, const SpriteInfo& info, float s) {
  // Well below the drawn scale: a draft is seen for a few frames only, and
  // its raster is on the frame's critical path (a raster pass runs alone
  // and a page region spans few of the rasteriser's tiles). A fifth bucket
  // down for every draft blurs them past the likeness their test asks for.
  const CacheKey dk = draft_key(r, sprite, s);
  std::optional<CacheEntry> draft = r.sprite_cache.lookup(dk);
  if (!draft) {
    if (std::optional<CacheEntry> up = larger_draft(r, dk)) return up;
    draft = r.sprite_cache.allocate(dk, info.bounds);
  }
  if (draft && draft->rows_done < draft->height) {
    raster_rows(r, dk, *draft, info, draft->height - draft->rows_done, draft->height);
    r.raster_budget -= raster_row_cost(info, *draft) * draft->height;
  }
  return draft;
}

// The fraction of a pixel past a pixel edge when it lies on a quarter of a
// pixel (within 1/64, a step of at most 4 in 255 at an edge), else none.
std::optional<float> quarter_phase(float device) {
  const float f = device - std::floor(device);
  const float q = std::round(f * 4);
  if (!(std::abs(f - q / 4) <= 1.0f / 64)) return std::nullopt;
  return q >= 4 ? 0.0f : q / 4;
}

// The drawn 2x2 part times px, in the order of an instance's m0.
void drawn_matrix(const Transform& t, float px, float m[4]) {
  m[0] = t.m[0] * px;
  m[1] = t.m[1] * px;
  m[2] = t.m[3] * px;
  m[3] = t.m[4] * px;
}

// Queues the whole of an exact entry: the quad of the Slug draw (bounds
// grown by `margin` local units) through the drawn matrix, placed on the
// entry. Texels of the entry outside it are never drawn from.
void queue_exact(Renderer& r, const CacheEntry& e, const SpriteInfo& info, const float m[4], float margin,
                 float px) {
  r.stats.atlas_texels += double(e.width) * e.height;
  r.stats.atlas_visits += raster_row_cost(info, e) * e.height;
  RasterJob job;
  job.page = e.page;
  job.lean = r.cost_model.lean_pipeline && !info.fancy_paint && r.lean_raster_pipeline.impl_ != nullptr;
  Instance& in = job.instance;
  in.bounds[0] = info.bounds[0] - margin;
  in.bounds[1] = info.bounds[1] - margin;
  in.bounds[2] = info.bounds[2] + margin;
  in.bounds[3] = info.bounds[3] + margin;
  std::memcpy(in.m0, m, sizeof in.m0);
  in.m1[0] = static_cast<float>(e.x) - e.origin[0];
  in.m1[1] = static_cast<float>(e.y) - e.origin[1];
  in.tint[0] = in.tint[1] = in.tint[2] = in.tint[3] = 1;
  in.layers[0] = info.first_layer;
  in.layers[1] = info.layer_count;
  in.layers[2] = info.compose;
  // Strokes are half a logical pixel wide through the drawn matrix; the
  // raster's matrix holds px as well.
  in.layers[3] = std::bit_cast<uint32_t>(px);
  r.raster_jobs.push_back(job);
}

// The sprite's draft for this drawing, if one is complete.
std::optional<CacheEntry> ready_draft(Renderer& r, uint32_t sprite, const Transform& t, float px) {
  const float s = max_scale(t.m[0], t.m[1], t.m[3], t.m[4]) * px;
  if (!r.cost_model.drafts || !(s > 0.001f)) return std::nullopt;
  const CacheKey dk = draft_key(r, sprite, s);
  std::optional<CacheEntry> d = r.sprite_cache.lookup(dk);
  if (!d) return larger_draft(r, dk);
  if (d->rows_done < d->height) return std::nullopt;
  return d;
}

// A turned or gliding sprite gets its exact entry only when seen again; the
// frame that first meets it draws it from its draft, which costs a fraction
// of its Slug drawing (a frame full of new sprites). Only in the frame the
// draft is made: a sprite that keeps turning is drawn with Slug after that.
// Not for glyphs: text that glides would blur for a frame, and they are small.
std::optional<CacheEntry> first_sight_draft(Renderer& r, uint32_t sprite, const SpriteInfo& info,
                                            const Transform& t, float px) {
  const float s = max_scale(t.m[0], t.m[1], t.m[3], t.m[4]) * px;
  if (!r.cost_model.drafts || info.font || !(s > 0.001f)) return std::nullopt;
  std::optional<CacheEntry> draft = make_draft(r, sprite, info, s);
  if (!draft || draft->made != r.sprite_cache.frame_counter) return std::nullopt;
  r.sprite_cache.deferred += 1;
  return draft;
}

// A sprite the resampled cache would draw differently (a glyph, fine
// detail, a stroke): its entry as drawn, on the target's pixel grid, is the
// Slug picture itself. One entry a drawn matrix and quarter-pixel phase of
// the sprite's origin (text at whole logical pixels lands on halves or
// quarters of the target's). Unrotated on a quarter phase it is made at
// once (text, panels: one entry serves every place on the same phase);
// turned or off the quarters, only when it stays drawn the same way (across
// a step of the game, or three frames running), as a turning or gliding
// sprite would fill an entry every frame for nothing. Filled whole in one
// frame: such sprites are small.
std::optional<CacheEntry> prepare_exact(Renderer& r, uint32_t sprite, const SpriteInfo& info, const Transform& t,
                                        float px) {
  SpriteCache& cache = r.sprite_cache;
  if (r.cached_page_slots == 0) return std::nullopt;
  float m[4];
  drawn_matrix(t, px, m);
  const float det = m[0] * m[3] - m[1] * m[2];
  if (!std::isfinite(det) || std::abs(det) < 1e-6f) return std::nullopt;
  const float at[2] = {(t.m[6] - r.frame_origin.x) * px, (t.m[7] - r.frame_origin.y) * px};
  const std::optional<float> qx = quarter_phase(at[0]), qy = quarter_phase(at[1]);
  // Off the quarters the entry is made at the sprite's own phase (to 1/65536
  // of a pixel), for a sprite that stays where it is.
  const bool fine = !qx || !qy;
  float phase[2];
  CacheKey key{sprite, 0, false, 0};
  if (fine) {
    uint32_t f16[2];
    for (int a = 0; a < 2; ++a) {
      f16[a] = static_cast<uint32_t>(std::round((at[a] - std::floor(at[a])) * 65536.0f)) & 0xFFFF;
      phase[a] = static_cast<float>(f16[a]) / 65536.0f;
    }
    key.phase = 17;
    key.bucket = static_cast<int32_t>(f16[0] << 16 | f16[1]);
  } else {
    phase[0] = *qx;
    phase[1] = *qy;
    key.phase = static_cast<uint8_t>(1 + 4 * static_cast<int>(phase[1] * 4) + static_cast<int>(phase[0] * 4));
  }
  for (int i = 0; i < 4; ++i) key.matrix[i] = std::bit_cast<uint32_t>(m[i]);
  std::optional<CacheEntry> e = cache.lookup(key);
  if (e && e->rows_done >= e->height) {
    cache.hits += 1;
    return e;
  }
  // One picture: Slug draws it once for less than a fill and a draw.
  if (r.one_picture) return std::nullopt;
  const bool axis_aligned = (m[1] == 0 && m[2] == 0) || (m[0] == 0 && m[3] == 0);
  if (!axis_aligned || fine) {
    auto [it, fresh] =
        cache.seen.try_emplace(key, SpriteCache::Sighting{cache.frame_counter, cache.frame_counter, r.time});
    SpriteCache::Sighting& sight = it->second;
    // Drawn in the frame before or already in this one.
    const bool running = !fresh && sight.frame + 1 >= cache.frame_counter;
    if (!running) sight = {cache.frame_counter, cache.frame_counter, r.time};
    sight.frame = cache.frame_counter;
    // Standing still is drawn the same way across a step of the game (the
    // time moved) or three frames running: frames faster than the steps draw
    // a moving spark twice between two steps, and its entry would serve
    // that one frame.
    const bool again = running && (sight.time != r.time || cache.frame_counter - sight.since >= 2);
    if (!again && !e) return first_sight_draft(r, sprite, info, t, px);
  }
  // A sprite whose draft is there waits for a budget of its own, drawn from
  // the draft (a frame after one that met many turned sprites would
  // otherwise make all their entries). Without a draft the entry is made
  // whatever the budget: its raster covers the pixels that this draw would
  // otherwise cost with Slug, and each frame it waited would cost them again.
  if (!e && r.exact_budget <= 0) {
    if (std::optional<CacheEntry> d = ready_draft(r, sprite, t, px)) {
      cache.deferred += 1;
      return d;
    }
  }
  if (!e) {
    // The raster covers the Slug quad grown by a second pixel, so that the
    // draw (over the Slug quad) reads only texels it wrote.
    const float sp = std::min(std::hypot(m[0], m[1]), std::hypot(m[2], m[3]));
    const float margin = 2 / sp;
    const float* b = info.bounds;
    float box[4] = {INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (float x : {b[0] - margin, b[2] + margin}) {
      for (float y : {b[1] - margin, b[3] + margin}) {
        const float dx = x * m[0] + y * m[2], dy = x * m[1] + y * m[3];
        box[0] = std::min(box[0], dx);
        box[1] = std::min(box[1], dy);
        box[2] = std::max(box[2], dx);
        box[3] = std::max(box[3], dy);
      }
    }
    e = cache.allocate_exact(key, box, phase);
    if (e) {
      r.exact_budget -= raster_row_cost(info, *e) * e->height;
      queue_exact(r, *e, info, m, margin, px);
      cache.rasterized += 1;
      e->rows_done = e->height;
      cache.set_rows_done(key, e->height);
      cache.hits += 1;
      return e;
    }
  }
  cache.deferred += 1;
  return std::nullopt;
}

}  // namespace

std::optional<CacheEntry> prepare_cached(Renderer& r, uint32_t sprite, const SpriteInfo& info, const Transform& t,
                                         float px) {
  SpriteCache& cache = r.sprite_cache;
  if (!cache.enabled) return std::nullopt;
  const bool exact = r.cost_model.exact_entries && info.measured;
  if (!info.cacheable) return exact ? prepare_exact(r, sprite, info, t, px) : std::nullopt;
  const float s = max_scale(t.m[0], t.m[1], t.m[3], t.m[4]) * px;
  if (std::isnan(s) || s <= 0.001f) return std::nullopt;
  // Sprites the GPU rule caches anyway are cached at any size.
  const float detail_px = info.detail * s;
  if (detail_px < r.cost_model.min_detail_px &&
      !(detail_px >= 0.5f * r.cost_model.min_detail_px && cacheable_under(info, parts_cost_model())))
    return exact ? prepare_exact(r, sprite, info, t, px) : std::nullopt;
  int32_t k = cache_bucket(2 * s);
  const float w = std::max(info.bounds[2] - info.bounds[0], 0.0f), h = std::max(info.bounds[3] - info.bounds[1], 0.0f);
  auto too_big = [&](int32_t b) {
    return std::max(entry_texels(bucket_scale(b), w, false), entry_texels(bucket_scale(b), h, false)) >
           cache.page_side / 2;
  };
  while (too_big(k) && bucket_scale(k - 1) >= 0.999f * s) k -= 1;
  // Too large for a page even at the drawn scale: never cached.
  if (too_big(k)) {
    cache.deferred += 1;
    return std::nullopt;
  }
  const CacheKey key{sprite, k};
  std::optional<CacheEntry> e = cache.lookup(key);
  if (e && e->rows_done >= band_rows(r, *e, false)) {
    cache.hits += 1;
    return e;
  }
  if (r.one_picture) return std::nullopt;
  // While the entry fills, a draft below half the drawn scale stands in:
  // it costs less than one Slug drawing of the sprite, so a frame that meets
  // many new sprites costs no more than drawing them would, and the entry at
  // twice the scale fills within the budget in the frames after.
  std::optional<CacheEntry> draft;
  bool draft_ready = false;
  if (r.cost_model.drafts) {
    draft = make_draft(r, sprite, info, s);
    // Made this frame (by another draw of the sprite) does not count.
    draft_ready = draft && draft->made < cache.frame_counter;
  }
  // The entry starts or goes on once its draft was there before this frame
  // (or when there is no room for one).
  if (!r.cost_model.drafts || draft_ready || !draft) {
    if (!e && r.raster_budget > 0) e = cache.allocate(key, info.bounds);
    if (e) {
      const uint32_t band = band_rows(r, *e, false);
      const uint32_t bands = band_count(*e, band);
      const double c = raster_row_cost(info, *e) * bands;
      double rows = std::floor(r.raster_budget / c);
      rows = std::clamp(rows, 0.0, 4294967295.0);
      // The frame's first job goes on whatever it costs: by 16 rows, or with
      // spread rows by one row of each band (16 rows over the 14 bands of a
      // large costly entry, the boss's picture on the stage banner, were
      // two rows of each and made its frames cost twice the budget).
      if (r.raster_jobs.empty()) rows = std::max(rows, r.cost_model.spread_rows ? 1.0 : std::ceil(16.0 / bands));
      const uint32_t n = static_cast<uint32_t>(std::min<double>(rows, band - e->rows_done));
      if (n > 0) {
        r.raster_budget -= c * n;
        raster_rows(r, key, *e, info, n, band);
        if (e->rows_done >= band) {
          cache.hits += 1;
          return e;
        }
      }
    }
  }
  cache.deferred += 1;
  if (draft) {
    cache.hits += 1;
    return draft;
  }
  return std::nullopt;
}

}  // namespace qn
