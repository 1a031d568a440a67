/*
 * Carries the run loop's calls over to the window and display functions of qn, converting
 * arguments and gathering figures from the last frame on the way.
 */
#include "shooter/main/loop_adapters.h"

#include <algorithm>
#include <cstdio>

#include "engine/display/gpu_error.h"

namespace qn {

std::vector<PlatformEvent> PlatformWindow::poll_events() {
  // The counter goes up before the test, so the first poll sees 1 and the second sees 2. The
  // callback finishes before that poll's events are read; an empty one is skipped, since calling
  // it would throw.
  if (++polls_ == 2 && after_first_frame_) after_first_frame_();
  return qn::poll_events(p_);
}

void DisplayFrames::resize_surface(std::int32_t w, std::int32_t h) {
  // Negative sizes become 0 before the cast; -1 would otherwise turn into 4294967295.
  qn::resize_surface(d_, static_cast<std::uint32_t>(std::max(w, 0)), static_cast<std::uint32_t>(std::max(h, 0)));
}

void DisplayFrames::set_present_mode(const FpsCap& cap) { qn::set_present_mode(d_, cap.kind == FpsCap::Kind::Vsync); }

std::optional<float> DisplayFrames::gpu_ms() const {
  if (!d_.renderer.timer) return std::nullopt;
  // last_ms is itself optional, so the result is also empty when a timer exists but has no
  // reading.
  return d_.renderer.timer->last_ms;
}

std::vector<std::uint8_t> DisplayFrames::read_back(const Canvas& canvas, std::uint32_t w, std::uint32_t h) {
  return read_back_frame(d_.renderer, canvas, w, h);
}

std::optional<std::string> DisplayFrames::take_gpu_error() { return qn::take_gpu_error(); }

std::string DisplayFrames::last_present_parts() const {
  const PresentCosts& c = d_.costs;
  const FrameStats& s = d_.renderer.stats;
  char text[320];
  // The costs are kept in microseconds and printed in milliseconds: 2500 reads 2.50. Text beyond
  // 319 characters is cut.
  std::snprintf(text, sizeof text,
                "render %.2f (build %.2f, upload %.2f, submit %.2f), present %.2f; %u draws, %u draw calls; "
                "cache: %u filled (%.0f texels, %.0f visits), %u hits, %u deferred, %u evictions, %u entries",
                c.last_render_us / 1000, s.build_us / 1000, s.upload_us / 1000, s.submit_us / 1000,
                c.last_present_us / 1000, s.draws, s.draw_calls, s.rasterized, s.atlas_texels, s.atlas_visits, s.hits,
                s.deferred, s.evictions, s.entries);
  return text;
}

}  // namespace qn
