#include "engine/gfx/renderer/bring_up.h"

#include <condition_variable>
#include <mutex>

#include "engine/core/log.h"

namespace qn {

using namespace gpu;

Result<Gpu> init_gpu(const Instance& instance, const Surface* surface) {
  RequestAdapterOptions options;
  options.power_preference = PowerPreference::HighPerformance;
  options.force_fallback_adapter = false;
  options.compatible_surface = surface;
  auto adapter = request_adapter(instance, options);
  if (!adapter) return make_error("no GPU adapter: " + adapter.error());
  const AdapterInfo info = adapter->get_info();
  const Limits limits = adapter->limits();
  log_lifecycle("GPU adapter: " + info.name + " (" + backend_name(info.backend) + ", " +
                device_type_name(info.device_type) + "), driver " + info.driver + " " + info.driver_info +
                "; max 2D texture " + std::to_string(limits.max_texture_dimension_2d) + ", max buffer " +
                std::to_string(limits.max_buffer_size));
  DeviceDescriptor desc;
  desc.label = "qn";
  desc.required_features = adapter->features() & FEATURE_TIMESTAMP_QUERY;
  desc.required_limits = Limits::downlevel_defaults();
  desc.required_limits.max_texture_dimension_1d = limits.max_texture_dimension_1d;
  desc.required_limits.max_texture_dimension_2d = limits.max_texture_dimension_2d;
  desc.required_limits.max_texture_dimension_3d = limits.max_texture_dimension_3d;
  auto dq = adapter->request_device(desc);
  if (!dq) return make_error("cannot create the GPU device: " + dq.error());
  log_lifecycle("GPU device made");
  return Gpu{adapter.value(), dq.value().first, dq.value().second};
}

Result<Gpu> create_gpu(const Instance& instance, const Surface* surface) {
  return block_on_gpu_init(instance, surface);
}

Result<Gpu> block_on_gpu_init(const Instance& instance, const Surface* surface) {
  // Our layer answers at once; the executor still drives it like any future.
  std::function<std::optional<Result<Gpu>>(const Waker&)> poll =
      [&](const Waker&) -> std::optional<Result<Gpu>> { return init_gpu(instance, surface); };
  return block_on<Result<Gpu>>(poll);
}

namespace {
std::mutex g_park_mutex;
std::condition_variable g_park_cv;
}  // namespace

void Waker::wake() const {
  if (state->woken.exchange(1) == 0 && state->registered.load() == 1) {
    std::lock_guard<std::mutex> lock(g_park_mutex);
    state->parked_signal.store(true);
    g_park_cv.notify_all();
  }
}

void park_current_thread(Waker::State& state) {
  std::unique_lock<std::mutex> lock(g_park_mutex);
  // A wake that came before we got here leaves the signal set.
  g_park_cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return state.parked_signal.load(); });
  state.parked_signal.store(false);
}

}  // namespace qn
