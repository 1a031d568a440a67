#pragma once
// The sprite cache: images of costly sprites kept in atlas pages and drawn as
// textured quads. Only its interface and the page geometry are here so far:
// the cache is made switched off and every sprite draws with Slug.
#include <cstdint>
#include <optional>

#include "engine/gfx/gpu/gpu.h"
#include "engine/gfx/gpu/records.h"

namespace qn {

struct CacheEntry {
  uint32_t x = 0, y = 0, width = 0, height = 0;
  uint64_t page = 0;
  float origin[2] = {0, 0};
  float scale = 1;
  uint32_t rows_done = 0;
};

// One band of rows of an entry, rasterized in a "sprite cache" pass.
struct RasterJob {
  uint64_t page = 0;
  Instance instance{};
};

struct CachePageView {
  gpu::BindGroup bind_group;
};

struct SpriteCache {
  bool enabled = false;
  uint32_t page_side = 0;    // S
  uint64_t page_budget = 0;  // pages within 64 MiB
  uint64_t frame_counter = 0;
  uint32_t hits = 0, rasterized = 0, deferred = 0, evictions = 0;
  uint32_t page_count = 0, entry_count = 0;
  gpu::BindGroupLayout page_layout;
  gpu::Sampler sampler;
  std::vector<CachePageView> pages;

  static SpriteCache create(const gpu::Device& device, const gpu::BindGroupLayout& page_layout);
  void clear();
};

// The layout "sprite cache page": binding 0 a filterable float texture,
// binding 1 a filtering sampler.
gpu::BindGroupLayout page_bind_group_layout(const gpu::Device& device);

// ceil(ln s / ln 1.25 - 0.001) clamped to [-64, 64]; NaN gives 0.
int32_t cache_bucket(float s);

}  // namespace qn
