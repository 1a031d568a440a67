#pragma once
// The window surface the display draws into, as a small interface: the GL
// window's surface is one implementation, tests hand in fakes that give the
// acquire results a GL surface never gives (timeout, occluded, outdated,
// lost, validation error).
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/result.h"
#include "engine/display/present_mode.h"
#include "engine/gfx/gpu/gpu.h"

namespace qn {

enum class AlphaMode : std::uint8_t { Opaque = 0, PreMultiplied = 1, PostMultiplied = 2, Inherit = 3 };
const char* alpha_mode_name(AlphaMode mode);

struct SurfaceCaps {
  std::vector<gpu::TextureFormat> formats;
  std::vector<PresentMode> present_modes;
  std::vector<AlphaMode> alpha_modes;
};

struct SurfaceConfig {
  gpu::TextureFormat format = gpu::TextureFormat::Rgba8Unorm;
  std::uint32_t width = 1, height = 1;  // pixels, each at least 1
  PresentMode present_mode = PresentMode::Fifo;
  std::uint32_t max_frame_latency = 2;
  AlphaMode alpha_mode = AlphaMode::Opaque;
};

enum class AcquireStatus : std::uint8_t { Success, Suboptimal, Timeout, Occluded, Outdated, Lost, Validation };

struct Acquired {
  AcquireStatus status = AcquireStatus::Success;
  gpu::Texture texture;  // for Success and Suboptimal
};

class WindowSurface {
 public:
  virtual ~WindowSurface();
  virtual SurfaceCaps capabilities() = 0;
  // An error is returned or raised on the device's error scopes; the
  // display treats both alike.
  virtual Status configure(const gpu::Device& device, const SurfaceConfig& config) = 0;
  virtual Acquired acquire(const gpu::Device& device) = 0;
  virtual void present(const gpu::Device& device) = 0;
};

// The window side: makes surfaces for the window and reports its drawable
// size in pixels.
class SurfaceHost {
 public:
  virtual ~SurfaceHost();
  virtual Result<std::unique_ptr<WindowSurface>> create_surface() = 0;
  virtual std::pair<std::uint32_t, std::uint32_t> drawable_size() = 0;
};

// A window's GL context as the platform hands it over: the default
// framebuffer is the surface, the swap interval its present mode.
struct GlWindowHooks {
  std::function<void()> swap_buffers;
  std::function<bool(int interval)> set_swap_interval;
  std::function<std::pair<std::uint32_t, std::uint32_t>()> drawable_size;
};

// Surfaces over the GL window: formats {Rgba8Unorm}, present modes Fifo
// and, where the window takes swap interval 0, Immediate; alpha {Opaque};
// every acquire succeeds.
std::unique_ptr<SurfaceHost> gl_surface_host(GlWindowHooks hooks);

}  // namespace qn
