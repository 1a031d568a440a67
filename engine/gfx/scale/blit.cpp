/*
 * Draws a canvas at a chosen render scale and reads finished frames back to memory. At scale 1
 * render_scaled hands the output straight to render_frame; at other scales the frame goes into a
 * texture held in the Blit, which a second pass then samples onto the output. The captures run
 * that same path into a texture of their own and copy it out through a mapped buffer, blocking
 * until the GPU is done. The Blit carries its pipeline and scaled target from frame to frame, so
 * steady frames create neither.
 */
#include "engine/gfx/scale/blit.h"

#include <algorithm>
#include <cmath>

#include "engine/core/check.h"
#include "engine/gfx/renderer/renderer.h"
#include "engine/gfx/renderer/shader_sources.h"
#include "engine/gfx/scale/viewport.h"

namespace qn {

Blit Blit::create(const Renderer& r) {
  Blit b;
  set_texture_limit(std::min(r.device.limits().max_texture_dimension_2d, 8192u));
  gpu::BindGroupLayoutDescriptor ld;
  ld.label = "blit";
  ld.entries = {{0, gpu::ShaderStage::FRAGMENT, gpu::BindingType::FloatTexture, 0},
                {1, gpu::ShaderStage::FRAGMENT, gpu::BindingType::FilteringSampler, 0}};
  b.layout = r.device.create_bind_group_layout(ld);
  gpu::SamplerDescriptor sd;
  sd.label = "blit";
  sd.mag_filter = gpu::FilterMode::Linear;
  sd.min_filter = gpu::FilterMode::Linear;
  b.sampler = r.device.create_sampler(sd);
  return b;
}

namespace {

// Made at the first frame drawn at another scale: at scale 1, the usual
// case, the frame goes straight to the output and the shader is never
// compiled.
const gpu::RenderPipeline& blit_pipeline(Blit& blit, const Renderer& r) {
  // The pipeline is built once and then kept, with the target format the renderer had at that
  // moment; outputs drawn through this Blit must have that format.
  if (blit.pipeline.impl_) return blit.pipeline;
  gpu::RenderPipelineDescriptor pd;
  pd.label = "blit";
  pd.layout = r.device.create_pipeline_layout("blit", {blit.layout});
  pd.module = r.device.create_shader_module("blit", shaders::blit_glsl);
  pd.vertex_entry = "vs";
  pd.fragment_entry = "fs";
  pd.target_format = r.target_format;
  pd.topology = gpu::PrimitiveTopology::TriangleList;
  blit.pipeline = r.device.create_render_pipeline(pd);
  return blit.pipeline;
}

}  // namespace

void render_scaled(Blit& blit, Renderer& r, const Canvas& canvas, const gpu::TextureView& output, uint32_t W,
                   uint32_t H, float render_scale) {
  // A scale within 0.001 of 1, such as 0.9995, counts as 1. A full-window canvas ignores the
  // scale, and both cases release the scaled texture.
  if (std::fabs(render_scale - 1.0f) < 0.001f || canvas.full_window) {
    blit.target.reset();
    render_frame(r, canvas, output, W, H, W, H);
    return;
  }
  const Size2 s = scaled_size(W, H, render_scale);
  // The texture is remade only when the scaled size changes. Its bind group refers to the view, so
  // the two are replaced together.
  if (!blit.target || blit.target->width != s.width || blit.target->height != s.height) {
    Blit::Target t;
    gpu::TextureDescriptor td;
    td.label = "scaled";
    td.size = {s.width, s.height, 1};
    td.format = r.target_format;
    td.usage = gpu::TextureUsage::TEXTURE_BINDING | gpu::TextureUsage::RENDER_ATTACHMENT;
    t.texture = r.device.create_texture(td);
    t.view = t.texture.create_view();
    t.width = s.width;
    t.height = s.height;
    gpu::BindGroupDescriptor gd;
    gd.label = "blit";
    gd.layout = blit.layout;
    gd.entries = {{0, {}, t.view, {}}, {1, {}, {}, blit.sampler}};
    t.group = r.device.create_bind_group(gd);
    blit.target = std::move(t);
  }
  QN_CHECK(blit.target.has_value(), "scaled target");
  // The letterbox is fitted to the output size W by H although the pixels land in the scaled
  // texture, so the layout follows the output and not the scale.
  render_frame(r, canvas, blit.target->view, s.width, s.height, W, H);
  gpu::CommandEncoder enc = r.device.create_command_encoder("blit");
  gpu::RenderPassDescriptor rp;
  rp.label = "blit";
  rp.view = output;
  rp.load = gpu::LoadOp::Clear;
  rp.clear_value = {0, 0, 0, 1};
  gpu::RenderPass pass = enc.begin_render_pass(rp);
  pass.set_pipeline(blit_pipeline(blit, r));
  pass.set_bind_group(0, blit.target->group);
  pass.draw(3, 1, 0, 0);
  pass.end();
  r.queue.submit(enc.finish());
}

std::vector<uint8_t> capture_frame(Renderer& r, uint32_t W, uint32_t H, const CaptureRequest& req) {
  // A zero size becomes 1, which also keeps W - 1 below from wrapping around.
  W = std::max(W, 1u);
  H = std::max(H, 1u);
  gpu::TextureDescriptor td;
  td.label = "offscreen";
  td.size = {W, H, 1};
  td.format = r.target_format;
  td.usage = gpu::TextureUsage::RENDER_ATTACHMENT | gpu::TextureUsage::COPY_SRC;
  gpu::Texture t = r.device.create_texture(td);
  render_scaled(*req.blit, r, *req.canvas, t.create_view(), req.output_width, req.output_height, req.render_scale);
  // Texture copies need rows aligned to 256 bytes, which is 64 pixels of 4 bytes. A width of 100
  // takes 400 bytes and gets a pitch of 512.
  const uint32_t pitch = ((W - 1) / 64 + 1) * 256;
  gpu::Buffer b = r.device.create_buffer(
      {"readback", uint64_t(pitch) * H, gpu::BufferUsage::MAP_READ | gpu::BufferUsage::COPY_DST, false});
  gpu::CommandEncoder enc = r.device.create_command_encoder("readback");
  enc.copy_texture_to_buffer(t, 0, 0, b, 0, pitch, H, {W, H, 1});
  r.queue.submit(enc.finish());
  b.map_async([](bool ok) { QN_CHECK(ok, "map readback"); });
  // The mapping completes only while the device is polled, so this blocks until the copy has
  // finished; the range is read after it and before unmap.
  QN_CHECK(r.device.poll(true), "poll");
  auto bytes = b.get_mapped_range();
  QN_CHECK(!bytes.empty(), "mapped readback");
  const bool bgra =
      r.target_format == gpu::TextureFormat::Bgra8Unorm || r.target_format == gpu::TextureFormat::Bgra8UnormSrgb;
  std::vector<uint8_t> out(size_t(W) * H * 4);
  for (uint32_t y = 0; y < H; ++y) {
    // Source rows step by the padded pitch and destination rows by W * 4, which drops the padding.
    const uint8_t* src = bytes.data() + size_t(y) * pitch;
    uint8_t* dst = out.data() + size_t(y) * W * 4;
    for (uint32_t x = 0; x < W; ++x) {
      dst[4 * x + 0] = src[4 * x + (bgra ? 2 : 0)];
      dst[4 * x + 1] = src[4 * x + 1];
      dst[4 * x + 2] = src[4 * x + (bgra ? 0 : 2)];
      dst[4 * x + 3] = 255;
    }
  }
  b.unmap();
  return out;
}

std::vector<uint8_t> capture_settled(Renderer& r, uint32_t W, uint32_t H, const CaptureRequest& req) {
  // The earlier value is restored rather than false, so a renderer already in this mode stays in
  // it.
  const bool was = r.one_picture;
  r.one_picture = true;
  std::vector<uint8_t> pixels = capture_frame(r, W, H, req);
  r.one_picture = was;
  return pixels;
}

}  // namespace qn
