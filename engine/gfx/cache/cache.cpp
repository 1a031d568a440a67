#include "engine/gfx/cache/cache.h"

#include <algorithm>
#include <cmath>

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
  c.page_layout = page_layout;
  gpu::SamplerDescriptor sd;
  sd.label = "sprite cache";
  sd.mag_filter = gpu::FilterMode::Linear;
  sd.min_filter = gpu::FilterMode::Linear;
  c.sampler = device.create_sampler(sd);
  c.page_side = std::min(device.limits().max_texture_dimension_2d, 2048u);
  const uint64_t page_bytes = uint64_t(c.page_side) * c.page_side * 4;
  c.page_budget = page_bytes ? (64ull << 20) / page_bytes : 0;
  return c;
}

void SpriteCache::clear() {
  entry_count = 0;
}

int32_t cache_bucket(float s) {
  const float v = std::log(s) / 0.22314355f - 0.001f;
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::clamp(std::ceil(v), -64.0f, 64.0f));
}

}  // namespace qn
