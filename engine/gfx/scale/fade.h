#pragma once
// The fade: one triangle over the target in the canvas's fade colour,
// blended over the colour channels and leaving the target's alpha alone.
#include "engine/gfx/gpu/gpu.h"

namespace qn {

struct FadePipeline {
  gpu::RenderPipeline pipeline;
  gpu::Buffer buffer;  // "fade": vec4 colour
  gpu::BindGroup bind_group;

  static FadePipeline create(const gpu::Device& device, gpu::TextureFormat target_format);
  void set_color(const gpu::Queue& queue, const float rgba[4]) const;
  void draw(gpu::RenderPass& pass, uint32_t width, uint32_t height) const;
};

}  // namespace qn
