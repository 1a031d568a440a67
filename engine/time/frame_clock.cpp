/*
 * Turns instants into whole fixed steps, paced frames and a frame rate, with all state in structs
 * the caller keeps between frames. frame_steps leaves the unused time in acc, which step_fraction
 * then reads as a share of a step. wait_frame is the one that reads a Clock, and carries its
 * deadline over to the next call.
 */
#include "engine/time/frame_clock.h"

#include <algorithm>

namespace qn {

std::uint32_t frame_steps(FrameClock& c, Instant now) {
  const std::int64_t elapsed = c.last ? std::max<std::int64_t>(now.ns - c.last->ns, 0) : c.step;
  c.last = now;
  // Saturate rather than overflow on an absurd gap; it is dropped anyway.
  c.acc = elapsed > INT64_MAX - c.acc ? INT64_MAX : c.acc + elapsed;
  std::uint32_t n = 0;
  // With a 17 ms step and acc at 0, a gap of 40 ms gives two steps and leaves 6 ms.
  while (c.acc >= c.step && n < kMaxStepsPerFrame) {
    c.acc -= c.step;
    ++n;
  }
  // After eight steps (136 ms) a remainder under one step is kept: a 150 ms gap leaves 14 ms, a
  // 160 ms gap leaves 0.
  if (n == kMaxStepsPerFrame && c.acc >= c.step) c.acc = 0;
  return n;
}

float step_fraction(const FrameClock& c) {
  const double f = (static_cast<double>(c.acc) / 1e9) / (static_cast<double>(c.step) / 1e9);
  return static_cast<float>(std::min(f, 1.0));
}

void reset_frame_clock(FrameClock& c) {
  c.acc = 0;
  c.last.reset();
}

void wait_frame(FramePacer& p, Clock& clock, std::optional<double> fixed_fps) {
  // Written as a negation so that NaN also counts as no fixed rate.
  if (!fixed_fps || !(*fixed_fps >= 1.0)) {
    p.deadline.reset();
    return;
  }
  const auto period = static_cast<std::int64_t>(1e9 / *fixed_fps);
  Instant now = clock.now();
  const Instant deadline = p.deadline.value_or(now);
  if (now < deadline) {
    const std::int64_t remaining = deadline.ns - now.ns;
    if (remaining > kSpinNs) clock.sleep_for(remaining - kSpinNs);
    for (now = clock.now(); now < deadline; now = clock.now()) clock.relax();
  }
  // At 100 fps a deadline of 50 ms is followed by 60 ms, or by 65 ms when the frame ends at 65, so
  // lost time is not made up by a burst.
  p.deadline = std::max(Instant{deadline.ns + period}, clock.now());
}

void count_fps(FpsCounter& c, Instant now) {
  if (!c.start) c.start = now;
  ++c.frames;
  const std::int64_t elapsed = now.ns - c.start->ns;
  if (elapsed >= kNsPerSecond / 2) {
    c.fps = c.frames / (static_cast<double>(elapsed) / 1e9);
    c.frames = 0;
    c.start = now;
  }
}

float smooth_frame_time(float smoothed_ms, float frame_ms) {
  if (smoothed_ms == 0.0f) return frame_ms;
  return smoothed_ms + (frame_ms - smoothed_ms) * 0.05f;
}

}  // namespace qn
