// The window's GL context as the GPU layer takes it.
#include <gtest/gtest.h>

#include <GL/glcorearb.h>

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

// The present copies the frame into the window upside down, since the
// window's first row is its bottom: each window row shows the texture's row
// from the other end, every pixel exactly.
TEST(GlContext, PresentCopiesTheFrameFlippedIntoTheWindow) {
  test::use_headless_sdl();
  constexpr std::uint32_t kW = 37, kH = 23;  // sides whose texel centres are not exact in binary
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

  auto pixel = [](std::uint32_t x, std::uint32_t y) {
    return std::vector<std::uint8_t>{std::uint8_t(x * 6), std::uint8_t(y * 8), std::uint8_t(x ^ y), std::uint8_t(255 - y)};
  };
  std::vector<std::uint8_t> rgba;
  for (std::uint32_t y = 0; y < kH; ++y)
    for (std::uint32_t x = 0; x < kW; ++x)
      for (std::uint8_t b : pixel(x, y)) rgba.push_back(b);

  gpu::Surface surface;
  // The frame's texture as the surface would make it, and writable here.
  gpu::TextureDescriptor d;
  d.label = "frame";
  d.size = {kW, kH, 1};
  d.usage = gpu::TextureUsage::RENDER_ATTACHMENT | gpu::TextureUsage::COPY_SRC | gpu::TextureUsage::TEXTURE_BINDING |
            gpu::TextureUsage::COPY_DST;
  surface.current = device.create_texture(d);
  int swaps = 0;
  surface.swap_buffers = [&] { ++swaps; };
  // Two presents: the first makes what the copy needs, the second reuses it.
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    gpu::Texture t = gpu::surface_get_current_texture(surface, device, kW, kH);
    ASSERT_EQ(t.impl_, surface.current.impl_);
    queue.write_texture(t, 0, 0, rgba, kW * 4, kH, {kW, kH, 1});
    gpu::surface_present(surface, device);
    EXPECT_EQ(swaps, frame + 1);

    auto read_pixels = reinterpret_cast<PFNGLREADPIXELSPROC>(GlContext::get_proc_address("glReadPixels"));
    auto bind_fb = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(GlContext::get_proc_address("glBindFramebuffer"));
    ASSERT_NE(read_pixels, nullptr);
    ASSERT_NE(bind_fb, nullptr);
    bind_fb(GL_FRAMEBUFFER, 0);
    std::vector<std::uint8_t> window(std::size_t(kW) * kH * 4);
    read_pixels(0, 0, GLsizei(kW), GLsizei(kH), GL_RGBA, GL_UNSIGNED_BYTE, window.data());
    int wrong = 0;
    for (std::uint32_t row = 0; row < kH && wrong < 5; ++row)
      for (std::uint32_t x = 0; x < kW && wrong < 5; ++x) {
        const std::uint8_t* got = &window[(std::size_t(row) * kW + x) * 4];
        // The window may keep no alpha: the colour is compared.
        const auto want = pixel(x, kH - 1 - row);
        if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) {
          ADD_FAILURE() << "window row " << row << " x " << x << ": got " << int(got[0]) << "," << int(got[1])
                        << "," << int(got[2]);
          ++wrong;
        }
      }
  }
}

}  // namespace
}  // namespace qn
