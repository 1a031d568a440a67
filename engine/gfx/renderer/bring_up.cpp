/*
 * Brings up the GPU and holds the process-wide state around it. create_gpu goes through
 * block_on_gpu_init to init_gpu, which records each new device with its adapter's type in a locked
 * list that adapter_device_type searches later. Waker::wake and park_current_thread are the two
 * sides of the executor's sleep and share one mutex and condition variable.
 */
#include "engine/gfx/renderer/bring_up.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <string>
#include <mutex>
#include <vector>

#include "engine/core/log.h"

namespace qn {

using namespace gpu;

namespace {

struct KnownDevice {
  // Weak, so that being listed does not keep a device alive.
  std::weak_ptr<DeviceState> device;
  DeviceType type = DeviceType::Other;
};
std::mutex g_known_mutex;
std::vector<KnownDevice> g_known;

void remember_device(const Device& device, DeviceType type) {
  std::lock_guard<std::mutex> lock(g_known_mutex);
  // Dead entries go whenever a device is added, which keeps the list from growing as devices come
  // and go.
  std::erase_if(g_known, [](const KnownDevice& k) { return k.device.expired(); });
  g_known.push_back(KnownDevice{device.dev_, type});
}

}  // namespace

DeviceType adapter_device_type(const Device& device) {
  std::lock_guard<std::mutex> lock(g_known_mutex);
  for (const KnownDevice& k : g_known) {
    if (auto d = k.device.lock(); d && d == device.dev_) return k.type;
  }
  return DeviceType::Other;
}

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
  // Masked by what the adapter offers, so request_device cannot refuse the feature.
  desc.required_features = adapter->features() & FEATURE_TIMESTAMP_QUERY;
  desc.required_limits = Limits::downlevel_defaults();
  desc.required_limits.max_texture_dimension_1d = limits.max_texture_dimension_1d;
  desc.required_limits.max_texture_dimension_2d = limits.max_texture_dimension_2d;
  desc.required_limits.max_texture_dimension_3d = limits.max_texture_dimension_3d;
  auto dq = adapter->request_device(desc);
  if (!dq) return make_error("cannot create the GPU device: " + dq.error());
  log_lifecycle("GPU device made");
  remember_device(dq.value().first, info.device_type);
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
// Shared by all parked threads, hence notify_all: each one wakes, checks its own parked_signal and
// sleeps on if it is not set.
std::mutex g_park_mutex;
std::condition_variable g_park_cv;
}  // namespace

void Waker::wake() const {
  // Only the first wake since block_on last cleared woken sends a signal. Before registration no
  // thread is parked, and woken alone is enough for block_on to poll again.
  if (state->woken.exchange(1) == 0 && state->registered.load() == 1) {
    // Setting the signal under the mutex keeps it from falling between the parked thread's check
    // and its wait, where the notify would be lost.
    std::lock_guard<std::mutex> lock(g_park_mutex);
    state->parked_signal.store(true);
    g_park_cv.notify_all();
  }
}

void park_current_thread(Waker::State& state) {
  std::unique_lock<std::mutex> lock(g_park_mutex);
  // A wake that came before we got here leaves the signal set.
  if (!g_park_cv.wait_for(lock, state.recheck, [&] { return state.parked_signal.load(); }))
    state.unsignalled_parks.fetch_add(1);
  state.parked_signal.store(false);
}

}  // namespace qn

namespace qn {

void choose_rasterizer_threads() {
  if (std::getenv("LP_NUM_THREADS")) return;
  // The rasteriser splits the target into 64x64 tiles; past eight threads the
  // heaviest tiles decide a frame, and the game thread needs a core of its own.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // One core gives 1 thread, four give 3 and sixteen give 8. An unknown count is reported as 0,
  // which the line above turns into 1.
  const unsigned n = std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 8u);
  setenv("LP_NUM_THREADS", std::to_string(n).c_str(), 0);
}

}  // namespace qn
