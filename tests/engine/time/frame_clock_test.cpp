/*
 * Checks frame timing with times the tests make up, so no result depends on the speed of the
 * machine. FrameClock turns the gaps between calls into whole fixed steps and carries the rest in
 * acc; FramePacer holds the next deadline and waits for it on a ManualClock that records sleeps
 * and spins. The two table-driven suites compare whole sequences, since what one call leaves
 * behind decides what the next one gives. The remaining tests cover resets, late or uncapped
 * frames, the fps window and the smoothed frame time.
 */
#include "engine/time/frame_clock.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/time/manual_clock.h"

namespace qn {
namespace {

constexpr std::int64_t kStep = kStepNs;

// Each case: the gaps between calls after the first, the steps each call
// gives (the first call included) and the accumulator left at the end.
struct ClockCase {
  const char* name;
  std::vector<std::int64_t> gaps;
  std::vector<std::uint32_t> steps;
  std::int64_t acc;
};

class FrameStepsTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(FrameStepsTest, StepsAndRemainder) {
  const ClockCase& c = GetParam();
  FrameClock clock;
  // Starts at 5 s to show that the first call does not count time from zero, which would give the
  // full 8 steps instead of 1.
  Instant t{5'000'000'000};
  std::vector<std::uint32_t> got{frame_steps(clock, t)};
  for (std::int64_t gap : c.gaps) {
    t.ns += gap;
    got.push_back(frame_steps(clock, t));
  }
  EXPECT_EQ(got, c.steps);
  EXPECT_EQ(clock.acc, c.acc);
}

// Eight steps is the most one call gives. At 8.5 steps the half is carried, but at 9 the whole
// backlog goes, so later frames do not race to catch up. A 60 Hz gap is a little under one step:
// the first gives 0 and the second brings the sum past a step. After a jump back by 3 steps the
// earlier time becomes the new reference, so one step forward from there counts as 1.
INSTANTIATE_TEST_SUITE_P(
    Table, FrameStepsTest,
    ::testing::Values(
        ClockCase{"first_call_is_one_step", {}, {1}, 0},
        ClockCase{"eight_and_a_half_keep_half", {kStep * 17 / 2}, {1, 8}, kStep / 2},
        ClockCase{"nine_drop_backlog", {kStep * 9}, {1, 8}, 0},
        ClockCase{"two_second_hitch_drops_backlog", {2'000'000'000}, {1, 8}, 0},
        ClockCase{"steady_60hz_frames", {16'666'667, 16'666'667, 16'666'667},
                  {1, 0, 1, 1}, 3 * 16'666'667 - 2 * kStep},
        ClockCase{"clock_backwards_is_no_time", {-kStep * 3, kStep}, {1, 0, 1}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameClockTest, ResetGivesOneStepWhateverTimePassed) {
  FrameClock clock;
  frame_steps(clock, Instant{0});
  // Leaves half a step in acc, so the reset has something to clear.
  frame_steps(clock, Instant{kStep / 2});
  reset_frame_clock(clock);
  EXPECT_EQ(clock.acc, 0);
  // Had the reset kept the last time, the 99.5 steps since then would give 8.
  EXPECT_EQ(frame_steps(clock, Instant{kStep * 100}), 1u);
  EXPECT_EQ(clock.acc, 0);
}

TEST(FrameClockTest, FractionIsAccOverStepAndNeverAboveOne) {
  FrameClock clock;
  clock.acc = kStep / 4;
  EXPECT_FLOAT_EQ(step_fraction(clock), 0.25f);
  clock.acc = kStep * 3;  // cannot happen through frame_steps, still capped
  EXPECT_EQ(step_fraction(clock), 1.0f);
  clock.acc = 0;
  EXPECT_EQ(step_fraction(clock), 0.0f);
}

// The pacer: how much of a remaining wait is slept and how much spun.
struct PaceCase {
  const char* name;
  std::int64_t remaining;  // before the deadline when wait_frame is called
  std::vector<std::int64_t> sleeps;
  bool spins;
};

class PacerTest : public ::testing::TestWithParam<PaceCase> {};

TEST_P(PacerTest, SleepsTheBulkAndSpinsTheTail) {
  const PaceCase& c = GetParam();
  ManualClock clock;
  const Instant deadline{clock.now().ns + c.remaining};
  FramePacer pacer{deadline};
  // Each spin turn moves the clock on by 10,000 ns, so the last 1.5 ms take 150 turns. Left at
  // zero, the time might never reach the deadline.
  clock.spin_ns = 10'000;
  wait_frame(pacer, clock, 100.0);
  EXPECT_EQ(clock.sleeps, c.sleeps);
  EXPECT_EQ(clock.spins > 0, c.spins);
  EXPECT_GE(clock.now(), deadline);
  // Reached within one spin turn of the deadline.
  EXPECT_LT(clock.now().ns - deadline.ns, clock.spin_ns + 1);
  ASSERT_TRUE(pacer.deadline);
  // The next deadline is one period after the old one, not after the moment the wait ended, so the
  // overshoot of a spin turn does not add up over frames.
  EXPECT_EQ(pacer.deadline->ns, deadline.ns + 10'000'000);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PacerTest,
    ::testing::Values(PaceCase{"long_wait_sleeps_all_but_1_5ms", 8'000'000, {6'500'000}, true},
                      PaceCase{"exactly_1_5ms_is_spun", 1'500'000, {}, true},
                      PaceCase{"just_above_1_5ms_sleeps_a_little", 1'500'001, {1}, true},
                      PaceCase{"half_a_ms_is_spun", 500'000, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PacerTest, FirstFixedFrameDoesNotWaitAndSchedulesOnePeriodOn) {
  ManualClock clock;
  FramePacer pacer;
  const Instant t0 = clock.now();
  wait_frame(pacer, clock, 50.0);
  EXPECT_EQ(clock.now(), t0);
  EXPECT_TRUE(clock.sleeps.empty());
  ASSERT_TRUE(pacer.deadline);
  EXPECT_EQ(pacer.deadline->ns, t0.ns + 20'000'000);
}

// One period after the old deadline would still lie about 33 ms in the past, and the next frames
// would run without a wait. The schedule restarts from now instead.
TEST(PacerTest, LateFrameMovesTheScheduleInsteadOfBursting) {
  ManualClock clock;
  FramePacer pacer{clock.now()};
  clock.advance(50'000'000);  // three periods late at 60
  wait_frame(pacer, clock, 60.0);
  EXPECT_TRUE(clock.sleeps.empty());
  EXPECT_EQ(clock.spins, 0u);
  EXPECT_EQ(pacer.deadline, clock.now());
}

// With the deadline gone, turning a cap on later begins like a first frame, without a wait for a
// stale time.
TEST(PacerTest, OffOrVsyncReturnsAtOnceAndForgetsTheDeadline) {
  ManualClock clock;
  FramePacer pacer{Instant{clock.now().ns + 10'000'000}};
  wait_frame(pacer, clock, std::nullopt);
  EXPECT_FALSE(pacer.deadline);
  EXPECT_TRUE(clock.sleeps.empty());
  EXPECT_EQ(clock.spins, 0u);
}

TEST(FpsCounterTest, ReadsZeroUntilHalfASecondThenFramesOverTime) {
  FpsCounter c;
  Instant t{0};
  // This call opens the window and is itself counted: 1 + 29 + 1 makes the 31 frames below.
  count_fps(c, t);
  for (int i = 0; i < 29; ++i) {
    t.ns += 16'000'000;
    count_fps(c, t);
  }
  EXPECT_EQ(c.fps, 0.0);  // 29 x 16 ms = 464 ms so far
  t.ns += 36'000'000;     // 500 ms after the start, the 31st frame
  count_fps(c, t);
  EXPECT_DOUBLE_EQ(c.fps, 31 / 0.5);
  EXPECT_EQ(c.frames, 0u);
  EXPECT_EQ(c.start, t);
  t.ns += 100'000'000;
  count_fps(c, t);
  EXPECT_DOUBLE_EQ(c.fps, 62.0);  // unchanged until the next window closes
  EXPECT_EQ(c.frames, 1u);
}

// A previous value of 0 means there is none yet, so 20 is taken whole. After that, 20 + 0.05 x (40
// - 20) = 21.
TEST(FrameTimeTest, FirstValueAsItIsThenAFivePercentAverage) {
  float s = smooth_frame_time(0.0f, 20.0f);
  EXPECT_EQ(s, 20.0f);
  s = smooth_frame_time(s, 40.0f);
  EXPECT_FLOAT_EQ(s, 21.0f);
  s = smooth_frame_time(s, 21.0f);
  EXPECT_FLOAT_EQ(s, 21.0f);
}

}  // namespace
}  // namespace qn
