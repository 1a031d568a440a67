#pragma once
// One headless GL device for a test binary. EGL that cannot start fails the
// test loudly: CI has Mesa, so a silent skip would hide a broken machine.
#include <gtest/gtest.h>

#include "engine/gfx/gpu/gpu.h"

namespace qn::test {

struct HeadlessGpu {
  gpu::Instance instance;
  gpu::Adapter adapter;
  gpu::Device device;
  gpu::Queue queue;
  std::string error;
};

// Made once; later calls return the same device.
HeadlessGpu& headless_gpu();

#define QN_REQUIRE_GPU(g)                                              \
  auto& g = ::qn::test::headless_gpu();                                \
  ASSERT_TRUE(g.device) << "headless GPU unavailable: " << g.error

}  // namespace qn::test
