/*
 * Builds a small textured pass once, then records and submits it on each draw. The creation step
 * fills a 64 by 64 texture with a computed pattern and ties it, a repeating linear sampler and a
 * blended pipeline together through one bind group layout. Drawing reuses those objects and
 * changes none of them. The pipeline is fixed to the format given at creation, so the view drawn
 * to must have that same format.
 */
#include "engine/gfx/renderer/plain_pass.h"

#include <vector>

#include "engine/gfx/renderer/shader_sources.h"

namespace qn {

PlainPass PlainPass::create(const gpu::Device& device, const gpu::Queue& queue, gpu::TextureFormat target_format) {
  PlainPass p;
  gpu::TextureDescriptor td;
  td.label = "plain source";
  td.size = {64, 64, 1};
  td.format = gpu::TextureFormat::Rgba8Unorm;
  td.usage = gpu::TextureUsage::TEXTURE_BINDING | gpu::TextureUsage::COPY_DST;
  p.source = device.create_texture(td);
  std::vector<uint8_t> texels(64 * 64 * 4);
  // The pattern depends on the index alone, so each run samples the same texels. Byte 33 is 1221 ^
  // 1 = 1220, which the cast cuts to 196.
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>((i * 37) ^ (i >> 5));
  queue.write_texture(p.source, 0, 0, texels, 64 * 4, 64, {64, 64, 1});
  gpu::BindGroupLayoutDescriptor ld;
  ld.label = "plain";
  ld.entries = {{0, gpu::ShaderStage::FRAGMENT, gpu::BindingType::FloatTexture, 0},
                {1, gpu::ShaderStage::FRAGMENT, gpu::BindingType::FilteringSampler, 0}};
  const gpu::BindGroupLayout layout = device.create_bind_group_layout(ld);
  gpu::SamplerDescriptor sd;
  sd.label = "plain";
  sd.mag_filter = gpu::FilterMode::Linear;
  sd.min_filter = gpu::FilterMode::Linear;
  sd.address_mode_u = sd.address_mode_v = gpu::AddressMode::Repeat;
  gpu::BindGroupDescriptor gd;
  gd.label = "plain";
  gd.layout = layout;
  gd.entries = {{0, {}, p.source.create_view(), {}}, {1, {}, {}, device.create_sampler(sd)}};
  p.group = device.create_bind_group(gd);
  gpu::RenderPipelineDescriptor pd;
  pd.label = "plain";
  pd.layout = device.create_pipeline_layout("plain", {layout});
  pd.module = device.create_shader_module("plain", shaders::plain_glsl);
  pd.vertex_entry = "vs";
  pd.fragment_entry = "fs";
  pd.target_format = target_format;
  pd.topology = gpu::PrimitiveTopology::TriangleList;
  // Colour is added unscaled, so it must come premultiplied: a source alpha of 0.25 keeps 0.75 of
  // the target.
  pd.blend = gpu::BlendState{{gpu::BlendFactor::One, gpu::BlendFactor::OneMinusSrcAlpha},
                             {gpu::BlendFactor::One, gpu::BlendFactor::OneMinusSrcAlpha}};
  p.pipeline = device.create_render_pipeline(pd);
  return p;
}

void PlainPass::draw(const gpu::Device& device, const gpu::Queue& queue, const gpu::TextureView& target) const {
  gpu::CommandEncoder enc = device.create_command_encoder("plain");
  gpu::RenderPassDescriptor rp;
  rp.label = "plain";
  rp.view = target;
  // Loading keeps the target's contents, which the blend reads.
  rp.load = gpu::LoadOp::Load;
  gpu::RenderPass pass = enc.begin_render_pass(rp);
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, group);
  // No vertex buffer is bound, so the vertex stage has just the vertex index to place its corners.
  pass.draw(3, 1, 0, 0);
  pass.end();
  queue.submit(enc.finish());
}

}  // namespace qn
