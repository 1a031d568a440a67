// The window's GL context as the GPU layer takes it.
#include <gtest/gtest.h>

#include <GL/glcorearb.h>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/gfx/gpu/gpu.h"
#include "engine/platform/sdl/platform.h"
#include "tests/engine/platform/sdl/sdl_env.h"

namespace qn {
namespace {

TEST(GlContext, TheGpuLayerLoadsGlFromTheWindowsContext) {
  test::use_headless_sdl();
  auto p = platform_start("GL test", 320, 200);
  ASSERT_TRUE(p.ok()) << p.error();
  EXPECT_FALSE(set_swap_interval(*p, 0));  // no context yet: nothing to set
  EXPECT_TRUE(supported_swap_intervals(*p).empty());
  {
    auto ctx = make_gl_context(*p);
    ASSERT_TRUE(ctx.ok()) << ctx.error();
    EXPECT_NE(GlContext::get_proc_address("glGetString"), nullptr);
    auto inst = gpu::Instance::from_current_context(&GlContext::get_proc_address);
    ASSERT_TRUE(inst.ok()) << inst.error();
    auto adapter = gpu::request_adapter(*inst, {});
    ASSERT_TRUE(adapter.ok()) << adapter.error();
    EXPECT_EQ(adapter->get_info().backend, gpu::Backend::Gl);
    // Fifo and Immediate; adaptive (-1) is never asked for.
    EXPECT_EQ(supported_swap_intervals(*p), (std::vector<int>{1, 0}));
    EXPECT_TRUE(set_swap_interval(*p, 1));
    EXPECT_TRUE(set_swap_interval(*p, 0));
    swap_window(*p);
  }  // the context goes before the window
}

// A full-screen triangle coloured by where it lands: red where clip x > 0,
// green where clip y > 0 (the top of the picture).
const char* kQuadrants = R"(
#ifdef QN_VERTEX
layout(location = 0) out vec2 clip;
void vs_tri() {
  const vec2 p[3] = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
  clip = p[gl_VertexID];
  gl_Position = vec4(clip, 0.0, 1.0);
}
#endif
#ifdef QN_FRAGMENT
layout(location = 0) in vec2 clip;
layout(location = 0) out vec4 colour;
void fs_quadrant() { colour = vec4(clip.x > 0.0 ? 1.0 : 0.0, clip.y > 0.0 ? 1.0 : 0.0, 0.0, 1.0); }
#endif
)";

// Frames are drawn straight into the window, whose first row is its bottom:
// the picture comes out upright, a scissor rectangle lands where it was
// asked for, and passes into textures afterwards are upright as before.
TEST(GlContext, PassesIntoTheWindowComeOutUpright) {
  test::use_headless_sdl();
  constexpr std::uint32_t kW = 38, kH = 22;  // even: the middle falls between pixels
  auto p = platform_start("GL test", kW, kH);
  ASSERT_TRUE(p.ok()) << p.error();
  auto ctx = make_gl_context(*p);
  ASSERT_TRUE(ctx.ok()) << ctx.error();
  auto inst = gpu::Instance::from_current_context(&GlContext::get_proc_address);
  ASSERT_TRUE(inst.ok()) << inst.error();
  auto adapter = gpu::request_adapter(*inst, {});
  ASSERT_TRUE(adapter.ok()) << adapter.error();
  auto dq = adapter->request_device({});
  ASSERT_TRUE(dq.ok()) << dq.error();
  auto& [device, queue] = *dq;
  const auto [ww, wh] = window_pixel_size(*p);
  ASSERT_EQ(ww, kW);
  ASSERT_EQ(wh, kH);

  gpu::RenderPipelineDescriptor pd;
  pd.label = "quadrants";
  pd.layout = device.create_pipeline_layout("none", {});
  pd.module = device.create_shader_module("quadrants", kQuadrants);
  pd.vertex_entry = "vs_tri";
  pd.fragment_entry = "fs_quadrant";
  const gpu::RenderPipeline pipeline = device.create_render_pipeline(pd);
  ASSERT_TRUE(pipeline.valid());
  // The scissor rectangle, in the picture's own rows (the first at the top).
  constexpr std::uint32_t sx = 2, sy = 1, sw = 30, sh = 17;
  auto draw_into = [&](const gpu::Texture& t) {
    device.push_error_scope(gpu::ErrorFilter::Validation);
    auto enc = device.create_command_encoder("frame");
    gpu::RenderPassDescriptor rp;
    rp.view = t.create_view();
    rp.load = gpu::LoadOp::Clear;
    rp.clear_value = {0, 0, 1, 1};
    auto pass = enc.begin_render_pass(rp);
    pass.set_pipeline(pipeline);
    pass.set_scissor_rect(sx, sy, sw, sh);
    pass.draw(3, 1, 0, 0);
    pass.end();
    queue.submit(enc.finish());
    auto err = device.pop_error_scope();
    ASSERT_TRUE(err.ok());
    EXPECT_FALSE(err.value().has_value()) << *err.value();
  };
  // What picture row y, column x must hold.
  auto want = [&](std::uint32_t x, std::uint32_t y) {
    if (x < sx || x >= sx + sw || y < sy || y >= sy + sh) return std::array<int, 3>{0, 0, 255};
    return std::array<int, 3>{2 * x + 1 > kW ? 255 : 0, 2 * y + 1 < kH ? 255 : 0, 0};
  };
  auto check = [&](const std::vector<std::uint8_t>& rgba, bool bottom_first) {
    int wrong = 0;
    for (std::uint32_t row = 0; row < kH && wrong < 5; ++row)
      for (std::uint32_t x = 0; x < kW && wrong < 5; ++x) {
        const std::uint8_t* got = &rgba[(std::size_t(row) * kW + x) * 4];
        const std::uint32_t y = bottom_first ? kH - 1 - row : row;
        const auto w = want(x, y);
        // The window may keep no alpha: the colour is compared.
        if (got[0] != w[0] || got[1] != w[1] || got[2] != w[2]) {
          ADD_FAILURE() << "picture row " << y << " x " << x << ": got " << int(got[0]) << "," << int(got[1]) << ","
                        << int(got[2]) << ", want " << w[0] << "," << w[1] << "," << w[2];
          ++wrong;
        }
      }
  };

  gpu::Surface surface;
  int swaps = 0;
  surface.swap_buffers = [&] { ++swaps; };
  gpu::Texture t = gpu::surface_get_current_texture(surface, device, kW, kH);
  EXPECT_EQ(t.width(), kW);
  EXPECT_EQ(gpu::surface_get_current_texture(surface, device, kW, kH).impl_, t.impl_);  // kept while the size is
  draw_into(t);
  auto read_pixels = reinterpret_cast<PFNGLREADPIXELSPROC>(GlContext::get_proc_address("glReadPixels"));
  auto bind_fb = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(GlContext::get_proc_address("glBindFramebuffer"));
  ASSERT_NE(read_pixels, nullptr);
  ASSERT_NE(bind_fb, nullptr);
  bind_fb(GL_FRAMEBUFFER, 0);
  std::vector<std::uint8_t> window(std::size_t(kW) * kH * 4);
  read_pixels(0, 0, GLsizei(kW), GLsizei(kH), GL_RGBA, GL_UNSIGNED_BYTE, window.data());
  {
    SCOPED_TRACE("window");
    check(window, true);
  }
  gpu::surface_present(surface, device);
  EXPECT_EQ(swaps, 1);

  // The window's texture is a render attachment only.
  device.push_error_scope(gpu::ErrorFilter::Validation);
  const std::vector<std::uint8_t> pixels(std::size_t(kW) * kH * 4, 0);
  queue.write_texture(t, 0, 0, pixels, kW * 4, kH, {kW, kH, 1});
  auto refused = device.pop_error_scope();
  ASSERT_TRUE(refused.ok());
  EXPECT_TRUE(refused.value().has_value());

  // A texture drawn after the window's pass, read back first row first.
  gpu::TextureDescriptor d;
  d.label = "after";
  d.size = {kW, kH, 1};
  d.usage = gpu::TextureUsage::RENDER_ATTACHMENT | gpu::TextureUsage::COPY_SRC;
  const gpu::Texture after = device.create_texture(d);
  draw_into(after);
  const std::uint32_t row_bytes = (kW * 4 + 255) / 256 * 256;
  gpu::BufferDescriptor bd;
  bd.label = "readback";
  bd.size = std::uint64_t(row_bytes) * kH;
  bd.usage = gpu::BufferUsage::MAP_READ | gpu::BufferUsage::COPY_DST;
  gpu::Buffer buffer = device.create_buffer(bd);
  auto enc = device.create_command_encoder("readback");
  enc.copy_texture_to_buffer(after, 0, 0, buffer, 0, row_bytes, kH, {kW, kH, 1});
  queue.submit(enc.finish());
  bool mapped = false;
  buffer.map_async([&](bool ok) { mapped = ok; });
  (void)device.poll(true);
  ASSERT_TRUE(mapped);
  const auto range = buffer.get_mapped_range();
  std::vector<std::uint8_t> texture_rgba;
  for (std::uint32_t y = 0; y < kH; ++y)
    texture_rgba.insert(texture_rgba.end(), range.begin() + std::ptrdiff_t(y) * row_bytes,
                        range.begin() + std::ptrdiff_t(y) * row_bytes + kW * 4);
  SCOPED_TRACE("texture");
  check(texture_rgba, false);
}

}  // namespace
}  // namespace qn
