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

  SurfaceCaps capabilities() override {
    return SurfaceCaps{{gpu::TextureFormat::Rgba8Unorm}, {PresentMode::Fifo, PresentMode::Immediate}, {AlphaMode::Opaque}};
  }

  Status configure(const gpu::Device&, const SurfaceConfig& config) override {
    config_ = config;
    surface_.format = config.format;
    const int interval = config.present_mode == PresentMode::Fifo ? 1 : 0;
    if (!hooks_->set_swap_interval || !hooks_->set_swap_interval(interval)) {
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
  const GlWindowHooks* hooks_;
  gpu::Surface surface_;
  SurfaceConfig config_;
};

class GlSurfaceHost final : public SurfaceHost {
 public:
  explicit GlSurfaceHost(GlWindowHooks hooks) : hooks_(std::move(hooks)) {}
  Result<std::unique_ptr<WindowSurface>> create_surface() override {
    return std::unique_ptr<WindowSurface>(std::make_unique<GlWindowSurface>(&hooks_));
  }
  std::pair<std::uint32_t, std::uint32_t> drawable_size() override {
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
