#pragma once
// GPU bring-up: adapter, device and queue, logged as they are chosen.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "engine/core/result.h"
#include "engine/gfx/gpu/gpu.h"

namespace qn {

struct Gpu {
  gpu::Adapter adapter;
  gpu::Device device;
  gpu::Queue queue;
};

Result<Gpu> init_gpu(const gpu::Instance& instance, const gpu::Surface* surface);
// The device type of the adapter a device was brought up from by init_gpu;
// Other for devices made any other way. (The layer's Device does not carry
// its adapter's info.)
gpu::DeviceType adapter_device_type(const gpu::Device& device);
// Sets LP_NUM_THREADS (Mesa's software rasteriser threads) from the core
// count unless the user has set it; call before the first GL context.
void choose_rasterizer_threads();
// The headless runner and the perf report: no surface.
Result<Gpu> create_gpu(const gpu::Instance& instance, const gpu::Surface* surface = nullptr);

// A small blocking executor for one-shot futures: poll returns the output
// when ready; the waker may be called from any thread.
class Waker {
 public:
  void wake() const;
  struct State {
    std::atomic<uint8_t> registered{0};
    std::atomic<uint8_t> woken{0};
    std::thread::id thread;
    std::atomic<bool> parked_signal{false};
    // A park looks at `woken` again after this even without a signal; the
    // parks that ended so are counted (a lost signal, or a slow waker).
    std::chrono::milliseconds recheck{50};
    std::atomic<uint32_t> unsignalled_parks{0};
  };
  std::shared_ptr<State> state;
};

template <class T>
T block_on(const std::function<std::optional<T>(const Waker&)>& poll);

void park_current_thread(Waker::State& state);

template <class T>
T block_on(const std::function<std::optional<T>(const Waker&)>& poll) {
  Waker waker{std::make_shared<Waker::State>()};
  if (auto out = poll(waker)) return std::move(*out);
  waker.state->thread = std::this_thread::get_id();
  waker.state->registered.store(1);
  for (;;) {
    if (auto out = poll(waker)) return std::move(*out);
    for (;;) {
      if (waker.state->woken.exchange(0) == 1) break;
      park_current_thread(*waker.state);
    }
  }
}

Result<Gpu> block_on_gpu_init(const gpu::Instance& instance, const gpu::Surface* surface);

}  // namespace qn
