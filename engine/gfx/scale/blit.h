#pragma once
// The render-scale path: the canvas drawn into a "scaled" texture of the
// scaled size, then box-filtered onto the output by the blit pass; and the
// offscreen capture of a frame drawn that way.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/gpu/gpu.h"

namespace qn {

struct Renderer;

struct Blit {
  gpu::RenderPipeline pipeline;  // made when first needed
  gpu::BindGroupLayout layout;
  gpu::Sampler sampler;
  struct Target {
    gpu::Texture texture;
    gpu::TextureView view;
    uint32_t width = 0, height = 0;
    gpu::BindGroup group;
  };
  std::optional<Target> target;  // the cached scaled target

  // Also sets texture_limit to min(device limit, 8192).
  static Blit create(const Renderer& renderer);
};

void render_scaled(Blit& blit, Renderer& renderer, const Canvas& canvas, const gpu::TextureView& output,
                   uint32_t width, uint32_t height, float render_scale);

struct CaptureRequest {
  Blit* blit = nullptr;
  const Canvas* canvas = nullptr;
  uint32_t output_width = 0, output_height = 0;
  float render_scale = 1;
};

// The frame as the window would show it, read back as RGBA8 rows from the
// top with alpha 255.
std::vector<uint8_t> capture_frame(Renderer& renderer, uint32_t width, uint32_t height, const CaptureRequest& request);

// The capture of a one-shot picture: no sprite waits for the sprite cache
// (see Renderer::one_picture), so the first capture is already the settled
// picture; complete entries are still drawn from the cache.
std::vector<uint8_t> capture_settled(Renderer& renderer, uint32_t width, uint32_t height,
                                     const CaptureRequest& request);

}  // namespace qn
