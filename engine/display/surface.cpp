/*
 * Wraps a window's GL hooks as a surface that can be configured, acquired from and presented. The
 * host keeps the hooks and lends its surfaces a pointer to them, so it must outlive them. A caller
 * runs configure, then acquire and present for each frame; before configure, acquire uses the
 * default size of 1x1.
 */
#include "engine/display/surface.h"

#include <string>

namespace qn {

WindowSurface::~WindowSurface() = default;
SurfaceHost::~SurfaceHost() = default;

const char* alpha_mode_name(AlphaMode mode) {
  switch (mode) {
    case AlphaMode::Opaque: return "Opaque";
    case AlphaMode::PreMultiplied: return "PreMultiplied";
    case AlphaMode::PostMultiplied: return "PostMultiplied";
    case AlphaMode::Inherit: return "Inherit";
  }
  return "?";
}

namespace {

class GlWindowSurface final : public WindowSurface {
 public:
  explicit GlWindowSurface(const GlWindowHooks* hooks) : hooks_(hooks) { surface_.swap_buffers = hooks->swap_buffers; }

  // Immediate is offered only where the window takes swap interval 0.
  // Fifo is always offered, as WebGPU does: where the window takes no swap
  // interval at all (GLX without swap control, as under Xvfb) it is the
  // driver's own pacing.
  SurfaceCaps capabilities() override {
    probe();
    SurfaceCaps caps{{gpu::TextureFormat::Rgba8Unorm}, {PresentMode::Fifo}, {AlphaMode::Opaque}};
    if (immediate_ok_) caps.present_modes.push_back(PresentMode::Immediate);
    return caps;
  }

  Status configure(const gpu::Device&, const SurfaceConfig& config) override {
    probe();
    config_ = config;
    surface_.format = config.format;
    const int interval = config.present_mode == PresentMode::Fifo ? 1 : 0;
    const bool taken = hooks_->set_swap_interval && hooks_->set_swap_interval(interval);
    // A refused interval is an error, except for Fifo on a window that also refused interval 1 in
    // probe(). So a window with no swap hook still configures for Fifo but fails for Immediate.
    if (!taken && !(interval == 1 && !fifo_ok_)) {
      return make_error("the window refuses swap interval " + std::to_string(interval));
    }
    return {};
  }

  Acquired acquire(const gpu::Device& device) override {
    return Acquired{AcquireStatus::Success,
                    gpu::surface_get_current_texture(surface_, device, config_.width, config_.height)};
  }

  void present(const gpu::Device& device) override { gpu::surface_present(surface_, device); }

 private:
  void probe() {
    // Probing changes the live swap interval, so it runs only once: a later capabilities() call
    // would otherwise undo the interval 0 that configure() had set for Immediate.
    if (probed_) return;
    probed_ = true;
    if (!hooks_->set_swap_interval) return;
    immediate_ok_ = hooks_->set_swap_interval(0);
    // Interval 1 is tried last, so a window that takes both is left at 1.
    fifo_ok_ = hooks_->set_swap_interval(1);
  }

  const GlWindowHooks* hooks_;
  gpu::Surface surface_;
  SurfaceConfig config_;
  bool probed_ = false, immediate_ok_ = false, fifo_ok_ = false;
};

class GlSurfaceHost final : public SurfaceHost {
 public:
  explicit GlSurfaceHost(GlWindowHooks hooks) : hooks_(std::move(hooks)) {}
  Result<std::unique_ptr<WindowSurface>> create_surface() override {
    return std::unique_ptr<WindowSurface>(std::make_unique<GlWindowSurface>(&hooks_));
  }
  std::pair<std::uint32_t, std::uint32_t> drawable_size() override {
    // Without a size hook the window counts as 1x1, which meets SurfaceConfig's minimum for each
    // side.
    return hooks_.drawable_size ? hooks_.drawable_size() : std::pair<std::uint32_t, std::uint32_t>{1, 1};
  }

 private:
  GlWindowHooks hooks_;
};

}  // namespace

std::unique_ptr<SurfaceHost> gl_surface_host(GlWindowHooks hooks) {
  return std::make_unique<GlSurfaceHost>(std::move(hooks));
}

}  // namespace qn
