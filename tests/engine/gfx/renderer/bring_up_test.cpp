// GPU bring-up on the headless instance and the blocking executor.
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/log.h"
#include "engine/gfx/renderer/bring_up.h"
#include "tests/engine/gfx/gpu/gpu_fixture.h"

namespace qn {
namespace {

TEST(BringUp, LogsAdapterAndDevice) {
  QN_REQUIRE_GPU(g);
  const LogLevel before = log_level();
  set_log_level(LogLevel::Debug);
  testing::internal::CaptureStderr();
  auto made = create_gpu(g.instance);
  const std::string err = testing::internal::GetCapturedStderr();
  set_log_level(before);
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_EQ(made->device.label(), "qn");
  const auto info = made->adapter.get_info();
  const std::string adapter_line = "[debug] lifecycle: GPU adapter: " + info.name + " (Gl, " +
                                   gpu::device_type_name(info.device_type) + "), driver " + info.driver + " " +
                                   info.driver_info + "; max 2D texture " +
                                   std::to_string(made->adapter.limits().max_texture_dimension_2d) + ", max buffer " +
                                   std::to_string(made->adapter.limits().max_buffer_size) + "\n";
  EXPECT_EQ(err, adapter_line + "[debug] lifecycle: GPU device made\n");
  // The device keeps the adapter's texture limits and the timestamp feature
  // when the adapter has it.
  EXPECT_EQ(made->device.limits().max_texture_dimension_2d, made->adapter.limits().max_texture_dimension_2d);
  EXPECT_EQ(made->device.features(), made->adapter.features() & gpu::FEATURE_TIMESTAMP_QUERY);
  EXPECT_EQ(made->device.limits().max_bind_groups, 4u);
}

TEST(BringUp, ADeviceBeyondTheAdapterIsAnError) {
  QN_REQUIRE_GPU(g);
  gpu::DeviceDescriptor dd;
  dd.required_limits.max_texture_dimension_2d = g.adapter.limits().max_texture_dimension_2d + 1;
  EXPECT_FALSE(g.adapter.request_device(dd).ok());
}

TEST(BlockOn, ReadyAtFirstPollNeverRegisters) {
  std::shared_ptr<Waker::State> seen;
  std::function<std::optional<int>(const Waker&)> poll = [&](const Waker& w) -> std::optional<int> {
    seen = w.state;
    return 7;
  };
  EXPECT_EQ(block_on<int>(poll), 7);
  EXPECT_EQ(seen->registered.load(), 0);
}

// The executor's park would look again on its own after 50 ms and so hide a
// lost wake; these tests make it wait far longer and count parks that ended
// without the wake's signal.
constexpr std::chrono::seconds kLongRecheck{20};

TEST(BlockOn, WakeBeforeRegistrationIsNotLost) {
  int polls = 0;
  std::shared_ptr<Waker::State> seen;
  std::function<std::optional<int>(const Waker&)> poll = [&](const Waker& w) -> std::optional<int> {
    ++polls;
    if (polls == 1) {
      seen = w.state;
      seen->recheck = kLongRecheck;
      w.wake();  // arrives before the executor stores its thread
      return std::nullopt;
    }
    if (polls == 2) return std::nullopt;  // the early wake still stands: no park, a third poll
    return polls;
  };
  EXPECT_EQ(block_on<int>(poll), 3);
  EXPECT_EQ(seen->unsignalled_parks.load(), 0u);
}

TEST(BlockOn, WakeFromAnotherThread) {
  std::atomic<bool> ready{false};
  std::thread waker_thread;
  std::shared_ptr<Waker::State> seen;
  std::function<std::optional<int>(const Waker&)> poll = [&](const Waker& w) -> std::optional<int> {
    if (ready.load()) return 42;
    if (!waker_thread.joinable()) {
      seen = w.state;
      seen->recheck = kLongRecheck;
      Waker copy = w;
      waker_thread = std::thread([copy, &ready] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ready.store(true);
        copy.wake();
      });
    }
    return std::nullopt;
  };
  EXPECT_EQ(block_on<int>(poll), 42);
  waker_thread.join();
  EXPECT_EQ(seen->unsignalled_parks.load(), 0u);
}

}  // namespace
}  // namespace qn
