#pragma once
// The GPU display of the windowed run: the window surface and its
// configuration, the renderer and its scaler, the render scale, and what
// keeps a frame on screen through resizes, lost surfaces and trips to the
// background. present() never fails: problems are logged and retried.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/result.h"
#include "engine/display/present_mode.h"
#include "engine/display/surface.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/gpu/gpu.h"
#include "engine/gfx/renderer/renderer.h"
#include "engine/gfx/scale/blit.h"
#include "vector_art/lib/art_pack.h"

namespace qn {

// What the presented frames cost on the CPU, summed: the renderer's stages
// (its own measurements) and the hand-over to the window (the flip copy and
// the buffer swap, where a software rasteriser also finishes drawing).
struct PresentCosts {
  std::uint64_t frames = 0;
  double build_us = 0, dynamic_us = 0, upload_us = 0, submit_us = 0;
  double render_us = 0;   // the whole render_scaled call
  double present_us = 0;  // the surface's present
  double last_render_us = 0, last_present_us = 0;  // of the last frame alone
  std::uint64_t fill_frames = 0;  // frames that filled the sprite cache
};

struct Display {
  Display(Renderer r, Blit b) : renderer(std::move(r)), blit(std::move(b)) {}
  Display(Display&&) = default;
  Display& operator=(Display&&) = default;
  // Waits for the GPU so that no read-back (the GPU timer's) is left pending.
  ~Display();

  Renderer renderer;
  Blit blit;
  gpu::Instance instance;
  gpu::Adapter adapter;
  SurfaceHost* host = nullptr;  // not owned; outlives the display
  std::unique_ptr<WindowSurface> surface;  // none after a loss or in the background
  SurfaceConfig config;
  std::vector<PresentMode> present_modes;  // offered at start
  std::uint64_t frames_presented = 0;
  std::uint64_t not_shown = 0;  // consecutive frames not shown
  float render_scale = 1.0f;
  bool needs_configure = true;
  bool background = false;
  bool first_acquire_logged = false;
  PresentCosts costs;
};

// "frame costs over N frames: render R ms (build B, dynamic D, upload U,
// submit S), present P ms" with per-frame means; for the loop's end.
std::string present_costs_text(const PresentCosts& costs);

// Makes the surface on `host`, the device, the renderer and the scaler, and
// configures the surface; `vsync` chooses the first present mode. Installs
// the uncaptured-error handler that feeds take_gpu_error. Errors are texts
// for the fatal line.
Result<Display> make_display(SurfaceHost& host, const gpu::Instance& instance, const ArtPack& pack, bool vsync);

// Draws the canvas into the window when it can.
void present(Display& display, const Canvas& canvas);

// The present mode for the cap; a change is configured at the next present.
PresentMode set_present_mode(Display& display, bool vsync);

// A zero side becomes 1; the surface is reconfigured at the next present.
void resize_surface(Display& display, std::uint32_t width, std::uint32_t height);
// Going to the background: nothing is drawn until leave_background.
void drop_surface(Display& display);
// The surface is made again at the next present.
void leave_background(Display& display);

// The configured size, each side at least 1.
std::pair<std::uint32_t, std::uint32_t> drawable_size(const Display& display);

// The first format that is not an sRGB encoding; else the first; none when
// the list is empty.
std::optional<gpu::TextureFormat> choose_surface_format(const std::vector<gpu::TextureFormat>& formats);

}  // namespace qn
