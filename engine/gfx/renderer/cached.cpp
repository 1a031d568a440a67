// The sprite cache decision for one Slug sprite draw, and its raster jobs.
#include <algorithm>
#include <bit>
#include <cmath>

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

}  // namespace

std::optional<CacheEntry> prepare_cached(Renderer& r, uint32_t sprite, const SpriteInfo& info, const Transform& t,
                                         float px) {
  SpriteCache& cache = r.sprite_cache;
  if (!cache.enabled || !info.cacheable) return std::nullopt;
  const float s = max_scale(t.m[0], t.m[1], t.m[3], t.m[4]) * px;
  if (std::isnan(s) || s <= 0.001f) return std::nullopt;
  // Sprites the GPU rule caches anyway are cached at any size.
  const float detail_px = info.detail * s;
  if (detail_px < r.cost_model.min_detail_px &&
      !(detail_px >= 0.5f * r.cost_model.min_detail_px && cacheable_under(info, parts_cost_model())))
    return std::nullopt;
  int32_t k = cache_bucket(2 * s);
  const float w = std::max(info.bounds[2] - info.bounds[0], 0.0f), h = std::max(info.bounds[3] - info.bounds[1], 0.0f);
  auto side = [](float c, float e) { return std::ceil(static_cast<double>(c * e)) + 6; };
  auto too_big = [&](int32_t b) {
    return std::max(side(bucket_scale(b), w), side(bucket_scale(b), h)) > cache.page_side / 2;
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
  // While the entry fills, a draft at about half the drawn scale stands in:
  // it costs less than one Slug drawing of the sprite, so a frame that meets
  // many new sprites costs no more than drawing them would, and the entry at
  // twice the scale fills within the budget in the frames after.
  std::optional<CacheEntry> draft;
  bool draft_ready = false;
  if (r.cost_model.drafts) {
    // Three buckets below the drawn scale (0.51 to 0.64 of it): a draft is
    // seen for a few frames only, and its raster is on the frame's critical
    // path (a raster pass runs alone and a page region spans few of the
    // rasteriser's tiles).
    const CacheKey dk{sprite, cache_bucket(s) - 3, true};
    draft = cache.lookup(dk);
    // Made this frame (by another draw of the sprite) does not count.
    draft_ready = draft && draft->rows_done >= draft->height && draft->made < cache.frame_counter;
    if (!draft) draft = cache.allocate(dk, info.bounds);
    if (draft && draft->rows_done < draft->height) {
      raster_rows(r, dk, *draft, info, draft->height - draft->rows_done, draft->height);
      r.raster_budget -= raster_row_cost(info, *draft) * draft->height;
    }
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
      if (r.raster_jobs.empty()) rows = std::max(rows, std::ceil(16.0 / bands));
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
