#include "engine/gfx/timer/timer.h"

#include <gtest/gtest.h>

namespace qn {
namespace {

TEST(GpuTimerSamples, PeriodMeanAndDrops) {
  GpuTimer t;
  t.period = 1;
  t.record_ticks(1'000'000, 3'500'000);
  ASSERT_TRUE(t.last_ms.has_value());
  EXPECT_FLOAT_EQ(*t.last_ms, 2.5f);
  t.record_ticks(5, 5);  // zero ticks: unchanged
  EXPECT_FLOAT_EQ(*t.last_ms, 2.5f);
  t.record_ticks(10, 5);  // backwards: dropped
  t.record_ticks(0, 1'500'000'000);  // 1500 ms: dropped
  EXPECT_FLOAT_EQ(*t.last_ms, 2.5f);
  EXPECT_FALSE(t.mean_ms.has_value());
  for (int i = 0; i < 29; ++i) t.record_ticks(0, 1'000'000);  // 29 samples of 1 ms
  ASSERT_TRUE(t.mean_ms.has_value());
  EXPECT_NEAR(*t.mean_ms, (2.5 + 29) / 30, 1e-5);
  EXPECT_EQ(t.count, 0u);  // the next group starts empty
  EXPECT_EQ(t.total, 0.0);
}

}  // namespace
}  // namespace qn
