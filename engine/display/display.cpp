/*
 * Owns the path from a canvas to the window. make_display builds the surface, GPU, renderer and
 * scaler in that order and returns an error if one fails; after that, present() deals with trouble
 * itself. The other functions mostly leave state behind: needs_configure for a changed size or
 * mode, background for a hidden window, an empty surface pointer after a drop. The next present()
 * reads that state, makes or configures the surface as needed, then acquires, renders, presents
 * and adds up the costs.
 */
#include "engine/display/display.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "engine/core/log.h"
#include "engine/display/gpu_error.h"
#include "engine/gfx/renderer/bring_up.h"

namespace qn {

namespace {

// One window per run: the number the log names it by.
constexpr const char* kWindowNumber = "0x1";

bool is_srgb(gpu::TextureFormat f) {
  return f == gpu::TextureFormat::Rgba8UnormSrgb || f == gpu::TextureFormat::Bgra8UnormSrgb;
}

template <class T, class Name>
std::string list_text(const std::vector<T>& items, Name name) {
  std::string s = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) s += ", ";
    s += name(items[i]);
  }
  return s + "]";
}

std::string size_text(std::uint32_t w, std::uint32_t h) { return std::to_string(w) + "x" + std::to_string(h); }

// Keeps a drawable size with a zero side out of the surface configuration.
std::pair<std::uint32_t, std::uint32_t> at_least_one(std::pair<std::uint32_t, std::uint32_t> s) {
  return {std::max(s.first, 1u), std::max(s.second, 1u)};
}

// Applies d.config to the surface. On failure the surface is dropped and false returned, so the
// next present() starts again with a new surface instead of retrying the broken one.
bool configure_surface(Display& d) {
  if (!d.surface) return false;
  // Configurations are logged only until a frame has been presented, so later resizes don't flood
  // the lifecycle events.
  if (d.frames_presented == 0) {
    log_lifecycle(std::string("configure: ") + gpu::format_name(d.config.format) + ", " +
                  present_mode_name(d.config.present_mode) + ", " + size_text(d.config.width, d.config.height));
  }
  const gpu::Device& device = d.renderer.device;
  // Validation errors raised by configure land in this scope instead of the uncaptured handler,
  // which would record them for the run loop.
  device.push_error_scope(gpu::ErrorFilter::Validation);
  Status st = d.surface->configure(device, d.config);
  auto scope = device.pop_error_scope();
  std::optional<std::string> error;
  // Three ways to fail, first match wins: configure itself, popping the scope, or an error the
  // scope caught.
  if (!st.ok()) error = st.error();
  else if (!scope.ok()) error = scope.error();
  else if (*scope) error = **scope;
  if (error) {
    log_lifecycle("surface configure failed, dropping it: " + *error);
    d.surface.reset();
    return false;
  }
  d.needs_configure = false;
  return true;
}

// Logged at the 1st, 121st, 241st ... consecutive miss.
void frame_not_shown(Display& d, const char* reason) {
  if (d.not_shown % 120 == 0) {
    log_lifecycle(std::string("frame not shown: ") + reason + " (" + std::to_string(d.not_shown + 1) + " in a row)");
  }
  // present() sets this back to 0 once a frame is shown, so the count covers one unbroken run of
  // misses.
  ++d.not_shown;
}

}  // namespace

std::optional<gpu::TextureFormat> choose_surface_format(const std::vector<gpu::TextureFormat>& formats) {
  for (gpu::TextureFormat f : formats) {
    if (!is_srgb(f)) return f;
  }
  if (formats.empty()) return std::nullopt;
  return formats.front();
}

// The first configuration happens here and not in present(), so a surface that can't be configured
// ends the start with an error instead of being retried every frame.
Result<Display> make_display(SurfaceHost& host, const gpu::Instance& instance, const ArtPack& pack, bool vsync) {
  log_lifecycle("GPU instance: backends gl");
  auto made = host.create_surface();
  if (!made.ok()) return make_error(made.error());
  std::unique_ptr<WindowSurface> surface = std::move(made.value());
  log_lifecycle(std::string("surface made for window ") + kWindowNumber);

  auto g = create_gpu(instance);
  if (!g.ok()) return make_error(g.error());
  // Installed before the renderer is built, so errors outside the scopes below are recorded too.
  g->device.on_uncaptured_error([](const std::string& text) { record_gpu_error(text); });

  const SurfaceCaps caps = surface->capabilities();
  const auto format = choose_surface_format(caps.formats);
  if (!format) return make_error("the window surface has no format");
  SurfaceConfig config;
  config.format = *format;
  config.present_mode = choose_present_mode(vsync, caps.present_modes);
  std::tie(config.width, config.height) = at_least_one(host.drawable_size());
  config.alpha_mode = caps.alpha_modes.empty() ? AlphaMode::Opaque : caps.alpha_modes.front();
  log_lifecycle("surface caps: formats " + list_text(caps.formats, gpu::format_name) + ", present modes " +
                list_text(caps.present_modes, present_mode_name) + "; chosen " + gpu::format_name(config.format) +
                ", " + present_mode_name(config.present_mode) + ", " + size_text(config.width, config.height) +
                "; building the renderer");

  // Scopes form a stack: Validation is pushed last and so popped first below. Errors from building
  // the renderer and the scaler are collected here and turned into one start error, with
  // validation preferred over out-of-memory.
  g->device.push_error_scope(gpu::ErrorFilter::OutOfMemory);
  g->device.push_error_scope(gpu::ErrorFilter::Validation);
  Renderer renderer = Renderer::create(g->device, g->queue, config.format, pack);
  log_lifecycle("scaler");
  Blit blit = Blit::create(renderer);
  log_lifecycle("waiting for the renderer's GPU errors");
  auto validation = g->device.pop_error_scope();
  auto oom = g->device.pop_error_scope();
  std::optional<std::string> error;
  if (validation.ok() && *validation) error = **validation;
  else if (oom.ok() && *oom) error = **oom;
  if (error) {
    const gpu::AdapterInfo info = g->adapter.get_info();
    return make_error("the GPU renderer cannot be made on " + info.name + " (" + gpu::backend_name(info.backend) +
                      "): " + *error);
  }
  log_lifecycle("renderer ready");

  Display d(std::move(renderer), std::move(blit));
  d.instance = instance;
  d.adapter = g->adapter;
  d.host = &host;
  d.surface = std::move(surface);
  d.config = config;
  // Kept so that set_present_mode can choose again without asking the surface.
  d.present_modes = caps.present_modes;
  d.needs_configure = true;
  if (!configure_surface(d)) return make_error("cannot configure the window surface");
  log_lifecycle("surface configured");
  return d;
}

std::string present_costs_text(const PresentCosts& c) {
  // With no frames the divisor is 1, giving zeros instead of a division by zero. Sums are in
  // microseconds: 16000 over 4 frames prints as 4.00 ms.
  const double n = c.frames > 0 ? static_cast<double>(c.frames) : 1.0;
  char text[200];
  std::snprintf(text, sizeof text,
                "frame costs over %llu frames: render %.2f ms (build %.2f, dynamic %.2f, upload %.2f, submit %.2f), "
                "present %.2f ms; the sprite cache filled in %llu frames",
                static_cast<unsigned long long>(c.frames), c.render_us / n / 1000, c.build_us / n / 1000,
                c.dynamic_us / n / 1000, c.upload_us / n / 1000, c.submit_us / n / 1000, c.present_us / n / 1000,
                static_cast<unsigned long long>(c.fill_frames));
  return text;
}

Display::~Display() {
  // Skipped when the device handle is empty.
  if (renderer.device) (void)renderer.device.poll(true);
}

PresentMode set_present_mode(Display& d, bool vsync) {
  const PresentMode mode = choose_present_mode(vsync, d.present_modes);
  // An unchanged mode leaves needs_configure alone, sparing a needless reconfiguration.
  if (mode != d.config.present_mode) {
    d.config.present_mode = mode;
    d.needs_configure = true;
  }
  return mode;
}

void resize_surface(Display& d, std::uint32_t width, std::uint32_t height) {
  d.config.width = std::max(width, 1u);
  d.config.height = std::max(height, 1u);
  d.needs_configure = true;
}

void drop_surface(Display& d) {
  // Set even when there is no surface, since otherwise present() would make a new one while in the
  // background.
  d.background = true;
  if (d.surface) {
    d.surface.reset();
    log_lifecycle("surface dropped (background)");
  }
}

// Only clears the flag; present() finds no surface and creates it.
void leave_background(Display& d) { d.background = false; }

std::pair<std::uint32_t, std::uint32_t> drawable_size(const Display& d) {
  return {std::max(d.config.width, 1u), std::max(d.config.height, 1u)};
}

// Each call makes at most one attempt. Every early return leaves the display in a state from which
// the next call can go on, and frames_presented and the costs change only when a frame reaches the
// surface's present.
void present(Display& d, const Canvas& canvas) {
  if (d.background) return;
  if (d.surface) {
    if (d.needs_configure && !configure_surface(d)) return;
  } else {
    auto made = d.host->create_surface();
    if (!made.ok()) {
      log_lifecycle("cannot create the surface yet: " + made.error());
      return;
    }
    // The window may have changed size while there was no surface, so the size is read again from
    // the host.
    std::tie(d.config.width, d.config.height) = at_least_one(d.host->drawable_size());
    log_lifecycle(std::string("surface created for window ") + kWindowNumber + ", " +
                  size_text(d.config.width, d.config.height));
    d.surface = std::move(made.value());
    d.needs_configure = true;
    if (!configure_surface(d)) return;
  }
  const bool first = d.frames_presented == 0;
  // frames_presented stays 0 while acquires fail, so a separate flag keeps this line from being
  // logged on every attempt.
  if (first && !d.first_acquire_logged) {
    log_lifecycle("first acquire");
    d.first_acquire_logged = true;
  }
  Acquired frame = d.surface->acquire(d.renderer.device);
  switch (frame.status) {
    case AcquireStatus::Success:
      break;
    case AcquireStatus::Suboptimal:
      // The acquired frame is still drawn and presented; the new configuration waits for the next
      // call.
      d.needs_configure = true;
      break;
    // Timeout and Occluded keep both the surface and its configuration, and just try again next
    // frame.
    case AcquireStatus::Timeout:
      frame_not_shown(d, "acquire timed out");
      return;
    case AcquireStatus::Occluded:
      frame_not_shown(d, "surface occluded");
      return;
    case AcquireStatus::Outdated:
      log_lifecycle("surface outdated: reconfiguring");
      // The surface itself is kept; only its configuration is redone at the next call.
      d.needs_configure = true;
      return;
    case AcquireStatus::Lost:
      log_lifecycle("surface lost: dropped, made again next frame");
      // With the pointer empty, the next call takes the creation branch above.
      d.surface.reset();
      return;
    case AcquireStatus::Validation:
      log_lifecycle("surface acquire: validation error, reconfiguring");
      d.needs_configure = true;
      return;
  }
  if (first) log_lifecycle("first acquire: got a frame; rendering");
  const auto t0 = std::chrono::steady_clock::now();
  // The first frame goes on screen without waiting for the sprite cache:
  // its sprites are drawn with Slug, and the cache starts with the second.
  d.renderer.one_picture = first;
  render_scaled(d.blit, d.renderer, canvas, frame.texture.create_view(), d.config.width, d.config.height,
                d.render_scale);
  // Reset at once so that the setting covers this single render.
  d.renderer.one_picture = false;
  const auto t1 = std::chrono::steady_clock::now();
  if (first) log_lifecycle("first frame submitted; presenting");
  d.surface->present(d.renderer.device);
  const auto t2 = std::chrono::steady_clock::now();
  PresentCosts& c = d.costs;
  ++c.frames;
  // The stage times are this frame's own measurements from the renderer, added to running sums;
  // present_costs_text divides them by c.frames.
  c.build_us += d.renderer.stats.build_us;
  c.dynamic_us += d.renderer.stats.dynamic_us;
  c.upload_us += d.renderer.stats.upload_us;
  c.submit_us += d.renderer.stats.submit_us;
  // t0 to t1 spans render_scaled and t1 to t2 the surface's present; on the first frame the former
  // also includes a log call.
  c.last_render_us = std::chrono::duration<double, std::micro>(t1 - t0).count();
  c.last_present_us = std::chrono::duration<double, std::micro>(t2 - t1).count();
  c.render_us += c.last_render_us;
  // Counts frames in which the renderer reports that it rasterized something.
  if (d.renderer.stats.rasterized > 0) ++c.fill_frames;
  c.present_us += c.last_present_us;
  // Finished read-backs complete here (the GPU timer's among them); nothing
  // waits.
  (void)d.renderer.device.poll(false);
  // Raised last, so the first-frame handling applies until one frame has gone all the way through.
  ++d.frames_presented;
  d.not_shown = 0;
  if (first) log_lifecycle("first frame presented");
}

}  // namespace qn
