// The run's frame-time figures: nearest-rank percentiles over the bins, the
// longest kept exactly, and the summary text.
#include "engine/time/frame_times.h"

#include <gtest/gtest.h>

#include <vector>

namespace qn {
namespace {

TEST(FrameTimes, MedianNinetyNinthAndLongest) {
  struct Case {
    const char* name;
    std::vector<double> ms;
    double median, p99, longest;
  };
  // Of 100 values, rank 99 falls on 33.3, so the single longest frame does not set the 99th
  // percentile.
  std::vector<double> hundred(98, 16.0);
  hundred.push_back(33.3);
  hundred.push_back(250.4);  // in the 1 ms bins
  std::vector<double> two_hundred(197, 8.25);
  for (double v : {20.0, 30.0, 40.0}) two_hundred.push_back(v);
  // The rank is the fraction times the count, rounded up: for two frames 0.5 gives rank 1, the
  // lower, and 0.99 gives rank 2.
  const Case cases[] = {
      {"one frame", {12.345}, 12.35, 12.345, 12.345},
      {"two frames: the median is the lower", {10, 20}, 10, 20, 20},
      {"rank 99 of 100 is the second longest", hundred, 16, 33.3, 250.4},
      {"rank 198 of 200", two_hundred, 8.25, 20, 40},
      {"past ten seconds", {5, 20000}, 5, 20000, 20000},
      {"a clock that went back counts as 0", {-3, 4}, 0, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameTimes t;
    for (double v : c.ms) t.add(v);
    EXPECT_EQ(t.count(), c.ms.size());
    // Percentiles are read from bins and so compared with a tolerance; the longest has to match as
    // it was added.
    EXPECT_NEAR(t.percentile(0.5), c.median, 0.006);
    EXPECT_NEAR(t.percentile(0.99), c.p99, 0.006);
    EXPECT_DOUBLE_EQ(t.longest(), c.longest);
  }
}

TEST(FrameTimes, SummaryTextAndNoFrames) {
  FrameTimes t;
  EXPECT_EQ(t.summary(), "");
  EXPECT_EQ(t.percentile(0.99), 0.0);
  // Rank 99 still falls among the 16.7 values, so 41.25 shows up only as the longest.
  for (int i = 0; i < 99; ++i) t.add(16.7);
  t.add(41.25);
  EXPECT_EQ(t.summary(), "frame time median 16.70 ms, 99th percentile 16.70 ms, longest 41.25 ms");
}

}  // namespace
}  // namespace qn
