#pragma once
// The fixed-step accumulator, the frame pacer and the frame-rate counter of
// the run loops. None of them reads a clock: the instants are handed in.
#include <cstdint>
#include <optional>

#include "engine/time/clock.h"

namespace qn {

inline constexpr std::int64_t kStepNs = 17'000'000;  // 17 ms, 58.8 steps a second
inline constexpr std::uint32_t kMaxStepsPerFrame = 8;

struct FrameClock {
  std::optional<Instant> last;  // none at the start and after a reset
  std::int64_t step = kStepNs;
  std::int64_t acc = 0;  // time not yet turned into steps, ns
};

// Steps to run now, 0..8. The first call after a start or a reset gives one
// step; a backlog beyond eight steps is dropped, not caught up. A clock that
// went backwards counts as no time.
std::uint32_t frame_steps(FrameClock& clock, Instant now);
// acc / step, at most 1: how far the display is past the newest step.
float step_fraction(const FrameClock& clock);
// After a focus change or a return from the background.
void reset_frame_clock(FrameClock& clock);

// Remaining waits above this are slept (minus it); the tail is spun.
inline constexpr std::int64_t kSpinNs = 1'500'000;

struct FramePacer {
  std::optional<Instant> deadline;
};

// With a fixed rate (fps >= 1): waits for the deadline, sleeping the bulk
// and spinning the last 1.5 ms, then schedules the next one a period later,
// or from now when the frame was late. Without one: forgets the deadline.
void wait_frame(FramePacer& pacer, Clock& clock, std::optional<double> fixed_fps);

struct FpsCounter {
  std::optional<Instant> start;
  double fps = 0;  // 0 until the first half second closes
  std::uint32_t frames = 0;
};

// Counts one frame; refreshes fps every half second.
void count_fps(FpsCounter& counter, Instant now);

// The smoothed frame time: the first measurement as it is, then an
// exponential average with weight 0.05 on the new one.
float smooth_frame_time(float smoothed_ms, float frame_ms);

}  // namespace qn
