#pragma once
// A plain full-screen pass: one texture, one fetch a pixel, blended. Frame
// costs are given as multiples of it, measured on the same adapter in the
// same process, so figures from different machines compare.
#include <cstdint>

#include "engine/gfx/gpu/gpu.h"

namespace qn {

struct PlainPass {
  gpu::RenderPipeline pipeline;
  gpu::BindGroup group;
  gpu::Texture source;

  static PlainPass create(const gpu::Device& device, const gpu::Queue& queue, gpu::TextureFormat target_format);
  // One pass over the whole target, submitted (not waited for).
  void draw(const gpu::Device& device, const gpu::Queue& queue, const gpu::TextureView& target) const;
};

}  // namespace qn
