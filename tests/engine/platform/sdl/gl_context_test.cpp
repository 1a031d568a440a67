// The window's GL context as the GPU layer takes it.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qn
