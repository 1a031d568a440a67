/*
 * Packs sprite images into square atlas pages and remembers where each one went. lookup() answers
 * from the map; for a new entry, allocate() or allocate_exact() works out the rectangle and
 * place() finds room, trying the existing pages, then a new page, then eviction. Page stamps link
 * the two paths: a page looked up or filled in the current frame can't be evicted in it, so
 * eviction relies on frame_counter being advanced outside these methods. Pixels are not drawn
 * here.
 */
#include "engine/gfx/cache/cache.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"

namespace qn {

gpu::BindGroupLayout page_bind_group_layout(const gpu::Device& device) {
  gpu::BindGroupLayoutDescriptor d;
  d.label = "sprite cache page";
  d.entries = {
      {0, gpu::ShaderStage::VERTEX | gpu::ShaderStage::FRAGMENT, gpu::BindingType::FloatTexture, 0},
      {1, gpu::ShaderStage::FRAGMENT, gpu::BindingType::FilteringSampler, 0},
  };
  return device.create_bind_group_layout(d);
}

SpriteCache SpriteCache::create(const gpu::Device& device, const gpu::BindGroupLayout& page_layout) {
  SpriteCache c;
  c.device = device;
  c.page_layout = page_layout;
  gpu::SamplerDescriptor sd;
  sd.label = "sprite cache";
  sd.mag_filter = gpu::FilterMode::Linear;
  sd.min_filter = gpu::FilterMode::Linear;
  c.sampler = device.create_sampler(sd);
  // The side is set before the budget because the budget depends on it: 2048 takes 16 MiB a page
  // and allows 4 pages, 1024 takes 4 MiB and allows 16.
  c.page_side = std::min(device.limits().max_texture_dimension_2d, 2048u);
  c.page_budget = cache_page_budget(c.page_side, 64ull << 20);
  return c;
}

gpu::BindGroupLayout pages_bind_group_layout(const gpu::Device& device, uint32_t count) {
  gpu::BindGroupLayoutDescriptor d;
  d.label = "sprite cache pages";
  for (uint32_t i = 0; i < count; ++i)
    d.entries.push_back({i, gpu::ShaderStage::VERTEX | gpu::ShaderStage::FRAGMENT, gpu::BindingType::FloatTexture, 0});
  // Samplers are numbered after all the textures, as in bind_pages_together(), so count must equal
  // the cache's group_pages.
  for (uint32_t i = 0; i < count; ++i)
    d.entries.push_back({count + i, gpu::ShaderStage::FRAGMENT, gpu::BindingType::FilteringSampler, i});
  return device.create_bind_group_layout(d);
}

void SpriteCache::bind_pages_together() {
  if (group_pages == 0 || pages.empty()) {
    pages_group = {};
    return;
  }
  gpu::BindGroupDescriptor gd;
  gd.label = "sprite cache pages";
  gd.layout = pages_layout;
  // A bind group must fill every binding of its layout, so slots without a page yet get page 0's
  // view. With 4 slots and 2 pages the slots show pages 0, 1, 0, 0.
  for (uint32_t i = 0; i < group_pages; ++i) gd.entries.push_back({i, {}, pages[i < pages.size() ? i : 0].view, {}});
  for (uint32_t i = 0; i < group_pages; ++i) gd.entries.push_back({group_pages + i, {}, {}, sampler});
  pages_group = device.create_bind_group(gd);
}

uint64_t cache_page_budget(uint32_t side, uint64_t bytes) {
  const uint64_t page_bytes = uint64_t(side) * side * 4;
  return page_bytes ? bytes / page_bytes : 0;
}

int32_t cache_bucket(float s) {
  // The divisor is ln 1.25. The small subtraction keeps float error from pushing an exact power of
  // 1.25 up a bucket: 1.25 gives about 0.999 and bucket 1, while 1.3 gives about 1.17 and bucket
  // 2.
  const float v = std::log(s) / 0.22314355f - 0.001f;
  // A negative s gives NaN, which must be caught before the integer cast. Zero gives minus
  // infinity, which the clamp turns into -64.
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::clamp(std::ceil(v), -64.0f, 64.0f));
}

float bucket_scale(int32_t bucket) { return static_cast<float>(std::pow(1.25, bucket)); }

std::optional<size_t> best_shelf(const CachePage& page, uint32_t w, uint32_t hr, uint32_t side) {
  std::optional<size_t> best;
  for (size_t i = 0; i < page.shelves.size(); ++i) {
    const Shelf& s = page.shelves[i];
    // The upper limit keeps low sprites out of tall shelves: hr = 40 accepts heights from 40 to
    // 58. The subtraction can't wrap, because used only grows by widths already checked against
    // the side.
    if (s.height < hr || s.height > hr + hr / 4 + 8 || side - s.used < w) continue;
    if (!best || s.height < page.shelves[*best].height) best = i;
  }
  return best;
}

std::optional<std::pair<uint32_t, uint32_t>> shelf_pack(CachePage& page, uint32_t w, uint32_t h, uint32_t side) {
  if (w > side || h > side) return std::nullopt;
  const uint32_t hr = (h + 7) / 8 * 8;
  if (auto i = best_shelf(page, w, hr, side)) {
    Shelf& s = page.shelves[*i];
    const std::pair<uint32_t, uint32_t> at{s.used, s.y};
    s.used += w;
    return at;
  }
  if (uint64_t(page.next_free_row) + hr > side) return std::nullopt;
  page.shelves.push_back(Shelf{page.next_free_row, hr, w});
  const uint32_t y = page.next_free_row;
  page.next_free_row += hr;
  return std::make_pair(0u, y);
}

std::optional<CacheEntry> SpriteCache::lookup(const CacheKey& key) {
  auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  pages[it->second.page].stamp = frame_counter;
  return it->second;
}

std::optional<CacheEntry> SpriteCache::allocate(const CacheKey& key, const float bounds[4]) {
  const float c = bucket_scale(key.bucket);
  const float m = entry_margin(key.draft);
  const float bw = std::max(bounds[2] - bounds[0], 0.0f), bh = std::max(bounds[3] - bounds[1], 0.0f);
  const double wd = entry_texels(c, bw, key.draft), hd = entry_texels(c, bh, key.draft);
  // The negated comparisons also refuse a NaN extent before the casts below. On a 2048 page, a
  // sprite needing more than 1024 texels on a side gets no entry.
  if (!(wd <= page_side / 2) || !(hd <= page_side / 2)) return std::nullopt;
  const float origin[2] = {bounds[0] - m / c, bounds[1] - m / c};
  return place(key, static_cast<uint32_t>(wd), static_cast<uint32_t>(hd), origin, c, false);
}

std::optional<CacheEntry> SpriteCache::allocate_exact(const CacheKey& key, const float box[4], const float phase[2]) {
  // Texel k of the entry covers the target pixel whose left edge lies k
  // pixels past the entry's: the entry starts a whole number of pixels less
  // the phase from the sprite's origin, 3 texels before the box.
  double lo[2], size[2];
  for (int a = 0; a < 2; ++a) {
    const double p = phase[a];
    const double k = std::floor(double(box[a]) + p);
    const double hi = std::ceil(double(std::max(box[a + 2], box[a])) + p);
    lo[a] = k - 3 - p;
    // For a box from 0.5 to 10.2 and phase 0.25, k = 0 and hi = 11, so lo = -3.25 and the size is
    // 17. Adding the phase to lo gives -3, a whole pixel.
    size[a] = hi - k + 6;
    if (!(size[a] <= page_side / 2)) return std::nullopt;
  }
  const float origin[2] = {static_cast<float>(lo[0]), static_cast<float>(lo[1])};
  return place(key, static_cast<uint32_t>(size[0]), static_cast<uint32_t>(size[1]), origin, 1, true);
}

std::optional<CacheEntry> SpriteCache::place(const CacheKey& key, uint32_t width, uint32_t height,
                                             const float origin[2], float scale, bool exact) {
  std::optional<std::pair<uint32_t, uint32_t>> at;
  size_t page = 0;
  for (; page < pages.size() && !at; ++page) at = shelf_pack(pages[page], width, height, page_side);
  if (at) {
    // The loop steps page once more after the pack that succeeded, so step back to the page that
    // took the entry.
    page -= 1;
  } else if (pages.size() < page_budget) {
    log_lifecycle("sprite cache: page " + std::to_string(pages.size() + 1) + " of at most " +
                  std::to_string(page_budget) + ", " + std::to_string(page_side) + "x" + std::to_string(page_side) +
                  " Rgba8Unorm (device max 2D texture " + std::to_string(device.limits().max_texture_dimension_2d) +
                  ")");
    CachePage p;
    gpu::TextureDescriptor td;
    td.label = "sprite cache page";
    td.size = {page_side, page_side, 1};
    td.format = gpu::TextureFormat::Rgba8Unorm;
    td.usage = gpu::TextureUsage::TEXTURE_BINDING | gpu::TextureUsage::RENDER_ATTACHMENT;
    p.texture = device.create_texture(td);
    p.view = p.texture.create_view();
    gpu::BindGroupDescriptor gd;
    gd.label = "sprite cache page";
    gd.layout = page_layout;
    gd.entries = {{0, {}, p.view, {}}, {1, {}, {}, sampler}};
    p.bind_group = device.create_bind_group(gd);
    pages.push_back(std::move(p));
    page = pages.size() - 1;
    bind_pages_together();
    at = shelf_pack(pages[page], width, height, page_side);
  } else {
    std::optional<size_t> victim;
    // Picks the page with the oldest stamp. Pages stamped this frame are passed over, since
    // entries handed out this frame may still be drawn from them; if that rules out all pages, the
    // sprite gets no entry.
    for (size_t i = 0; i < pages.size(); ++i)
      if (pages[i].stamp < frame_counter && (!victim || pages[i].stamp < pages[*victim].stamp)) victim = i;
    if (!victim) return std::nullopt;
    CachePage& v = pages[*victim];
    // The map entries must go before the key list is cleared, or lookup() would keep returning
    // rectangles that new sprites take over.
    for (const CacheKey& k : v.keys) map.erase(k);
    v.keys.clear();
    v.shelves.clear();
    v.next_free_row = 0;
    evictions += 1;
    page = *victim;
    at = shelf_pack(v, width, height, page_side);
  }
  if (!at) return std::nullopt;
  pages[page].stamp = frame_counter;
  CacheEntry e;
  e.x = at->first;
  e.y = at->second;
  e.width = width;
  e.height = height;
  e.page = page;
  e.origin[0] = origin[0];
  e.origin[1] = origin[1];
  e.scale = scale;
  e.exact = exact;
  e.draft = key.draft;
  e.made = frame_counter;
  pages[page].keys.push_back(key);
  map[key] = e;
  return e;
}

void SpriteCache::set_rows_done(const CacheKey& key, uint32_t rows) {
  auto it = map.find(key);
  if (it != map.end()) it->second.rows_done = rows;
}

void SpriteCache::clear() {
  map.clear();
  seen.clear();
  for (auto& p : pages) {
    p.shelves.clear();
    p.next_free_row = 0;
    // Keys left here would make a later eviction of this page erase entries since made again on
    // another page.
    p.keys.clear();
  }
}

}  // namespace qn
