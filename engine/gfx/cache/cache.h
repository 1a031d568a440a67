#pragma once
// The sprite cache: images of costly sprites rasterized by the Slug pipeline
// into square atlas pages at a quantized scale and drawn as textured quads.
// Entries fill a band of rows at a time within a per-frame budget; pages are
// recycled least recently used first.
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/gfx/gpu/gpu.h"
#include "engine/gfx/renderer/records.h"

namespace qn {

struct CacheKey {
  uint32_t sprite = 0;
  int32_t bucket = 0;  // scale 1.25^bucket page texels per local unit
  bool draft = false;  // the quick picture drawn until the entry at twice the scale is done
  // Not 0 for an entry of the sprite as drawn, on the target's pixel grid:
  // 1 + 4 y + x for the quarter-pixel phase (x, y) of the sprite's origin
  // on the target, or 17 for a phase in 1/65536 pixels held in bucket
  // (x << 16 | y); `matrix` then holds the bits of the drawn 2x2 part times
  // the target's pixels a logical one.
  uint8_t phase = 0;
  uint32_t matrix[4] = {0, 0, 0, 0};
  friend bool operator==(const CacheKey&, const CacheKey&) = default;
};

struct CacheKeyHash {
  size_t operator()(const CacheKey& k) const {
    size_t h = std::hash<uint64_t>()(uint64_t(k.sprite) << 32 | static_cast<uint32_t>(k.bucket)) ^ size_t(k.draft) ^
               (size_t(k.phase) << 1);
    for (uint32_t m : k.matrix) h = h * 1000003u ^ m;
    return h;
  }
};

struct CacheEntry {
  uint32_t x = 0, y = 0;           // page texel of the top-left corner
  uint32_t width = 0, height = 0;  // texels, a margin of 3 (a draft 2) on every side included
  uint64_t page = 0;
  // Local point at the top-left corner; for an exact entry, the offset in
  // target pixels from the sprite's origin on the target.
  float origin[2] = {0, 0};
  float scale = 1;           // page texels per local unit
  uint32_t rows_done = 0;
  uint64_t made = 0;  // the frame counter when it was allocated
  // Texels at the drawn scale on the target's pixel grid: drawn texel for
  // pixel, with no filter.
  bool exact = false;
  bool draft = false;  // the quick picture of a draft key
};

// One band of rows of an entry, rasterized in a "sprite cache" pass.
struct RasterJob {
  uint64_t page = 0;
  Instance instance{};
  bool lean = false;  // by the raster pipeline without stripe and noise paint
};

struct Shelf {
  uint32_t y = 0;
  uint32_t height = 0;  // a multiple of 8
  uint32_t used = 0;    // where the next entry goes
};

struct CachePage {
  std::vector<Shelf> shelves;
  uint32_t next_free_row = 0;
  std::vector<CacheKey> keys;
  gpu::Texture texture;
  gpu::TextureView view;
  gpu::BindGroup bind_group;
  uint64_t stamp = 0;
};

struct SpriteCache {
  bool enabled = true;
  gpu::Device device;
  gpu::BindGroupLayout page_layout;
  // When not 0, every page is bound at once in one group of this many page
  // slots (pages_group, slots past the last page repeat page 0), and an
  // entry's page is picked per draw by its index.
  uint32_t group_pages = 0;
  gpu::BindGroupLayout pages_layout;
  gpu::BindGroup pages_group;
  gpu::Sampler sampler;
  uint32_t page_side = 0;    // S
  uint64_t page_budget = 0;  // pages within the adapter's cache bytes (64 MiB unless told)
  std::vector<CachePage> pages;
  std::unordered_map<CacheKey, CacheEntry, CacheKeyHash> map;
  uint64_t frame_counter = 0;
  uint32_t hits = 0, rasterized = 0, deferred = 0, evictions = 0;
  // When an exact key was last asked for, and since when (frame and the
  // renderer's time) in frames running: a turned sprite gets its exact entry
  // only when it stays drawn the same way.
  struct Sighting {
    uint64_t frame = 0, since = 0;
    float time = 0;
  };
  std::unordered_map<CacheKey, Sighting, CacheKeyHash> seen;

  static SpriteCache create(const gpu::Device& device, const gpu::BindGroupLayout& page_layout);
  // A found entry stamps its page with the frame counter.
  std::optional<CacheEntry> lookup(const CacheKey& key);
  std::optional<CacheEntry> allocate(const CacheKey& key, const float bounds[4]);
  // An entry covering `box` (target pixels from the sprite's origin on the
  // target) whose texel centres fall on the target's pixel centres when that
  // origin lies `phase` (0 to 1) past a pixel edge on each axis.
  std::optional<CacheEntry> allocate_exact(const CacheKey& key, const float box[4], const float phase[2]);
  void set_rows_done(const CacheKey& key, uint32_t rows);
  // Binds the pages there are in pages_group (group_pages slots).
  void bind_pages_together();
  // Forgets every entry and empties every page; pages and textures stay.
  void clear();
  uint32_t page_count() const { return static_cast<uint32_t>(pages.size()); }
  uint32_t entry_count() const { return static_cast<uint32_t>(map.size()); }

 private:
  std::optional<CacheEntry> place(const CacheKey& key, uint32_t width, uint32_t height, const float origin[2],
                                  float scale, bool exact);
};

// Whole pages of side x side Rgba8 texels within `bytes`.
uint64_t cache_page_budget(uint32_t side, uint64_t bytes);

// The layout "sprite cache page": binding 0 a filterable float texture,
// binding 1 a filtering sampler.
gpu::BindGroupLayout page_bind_group_layout(const gpu::Device& device);
// The layout "sprite cache pages": bindings 0 to count - 1 the pages,
// count to 2 count - 1 a filtering sampler for each.
gpu::BindGroupLayout pages_bind_group_layout(const gpu::Device& device, uint32_t count);

// ceil(ln s / ln 1.25 - 0.001) clamped to [-64, 64]; NaN gives 0.
int32_t cache_bucket(float s);
float bucket_scale(int32_t bucket);

// The margin in texels on every side of an entry: 3, a draft's 2 (a draft
// is drawn enlarged about twice, with one fetch: its quad one texel inside
// the rectangle still holds the sprite's edge, and its fetches stay inside).
inline float entry_margin(bool draft) { return draft ? 2.0f : 3.0f; }
// Texels along one side of an entry at page scale c for a sprite extent of
// e local units, its margins included.
inline double entry_texels(float c, float e, bool draft) {
  return std::ceil(static_cast<double>(c * e)) + 2 * entry_margin(draft);
}

std::optional<std::pair<uint32_t, uint32_t>> shelf_pack(CachePage& page, uint32_t w, uint32_t h, uint32_t side);
// The fullest fitting shelf for a rounded height hr and width w, or none.
std::optional<size_t> best_shelf(const CachePage& page, uint32_t w, uint32_t hr, uint32_t side);

}  // namespace qn
