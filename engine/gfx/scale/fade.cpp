/*
 * Blends one colour over a whole target without a vertex buffer. create makes the uniform buffer,
 * its bind group and the pipeline around one shared layout; set_color then fills the buffer, and
 * draw binds both and issues three vertices in the caller's pass.
 */
#include "engine/gfx/scale/fade.h"

#include <algorithm>
#include <cstring>

#include "engine/gfx/renderer/shader_sources.h"

namespace qn {

FadePipeline FadePipeline::create(const gpu::Device& device, gpu::TextureFormat target_format) {
  FadePipeline f;
  // 16 bytes hold four 4-byte floats; COPY_DST lets set_color write to the buffer later.
  f.buffer = device.create_buffer({"fade", 16, gpu::BufferUsage::UNIFORM | gpu::BufferUsage::COPY_DST, false});
  gpu::BindGroupLayoutDescriptor ld;
  ld.label = "fade";
  ld.entries = {{0, gpu::ShaderStage::FRAGMENT, gpu::BindingType::UniformBuffer, 0}};
  auto layout = device.create_bind_group_layout(ld);
  gpu::BindGroupDescriptor gd;
  gd.label = "fade";
  gd.layout = layout;
  gd.entries.push_back({0, f.buffer, {}, {}});
  f.bind_group = device.create_bind_group(gd);
  gpu::RenderPipelineDescriptor pd;
  pd.label = "fade";
  pd.layout = device.create_pipeline_layout("fade", {layout});
  pd.module = device.create_shader_module("fade", shaders::fade_glsl);
  pd.vertex_entry = "vs";
  pd.fragment_entry = "fs";
  pd.target_format = target_format;
  // With alpha 0.25 the result is a quarter fade colour and three quarters of what was there.
  pd.blend = gpu::BlendState{{gpu::BlendFactor::SrcAlpha, gpu::BlendFactor::OneMinusSrcAlpha},
                             {gpu::BlendFactor::One, gpu::BlendFactor::OneMinusSrcAlpha}};
  pd.write_mask = gpu::ColorWrite::RED | gpu::ColorWrite::GREEN | gpu::ColorWrite::BLUE;
  pd.topology = gpu::PrimitiveTopology::TriangleList;
  f.pipeline = device.create_render_pipeline(pd);
  return f;
}

void FadePipeline::set_color(const gpu::Queue& queue, const float rgba[4]) const {
  uint8_t bytes[16];
  std::memcpy(bytes, rgba, 16);
  queue.write_buffer(buffer, 0, bytes);
}

void FadePipeline::draw(gpu::RenderPass& pass, uint32_t width, uint32_t height) const {
  // Each scissor side is kept at 1 or more, so a zero size still gives a non-empty rectangle.
  pass.set_scissor_rect(0, 0, std::max(width, 1u), std::max(height, 1u));
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, bind_group);
  pass.draw(3, 1, 0, 0);
}

}  // namespace qn
