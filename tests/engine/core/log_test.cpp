/*
 * Checks the parts of the logger one at a time: parsing a level, formatting a line, filtering by
 * threshold and remembering lifecycle events. The last two cases cover Result and Status, which
 * carry either a value or an error text. The threshold is shared by the whole process, so the
 * cases that depend on it set it first.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/result.h"

namespace qn {
namespace {

TEST(LogLevel, ParsesQnLogValues) {
  struct Case {
    const char* value;
    LogLevel want;
  };
  const Case cases[] = {
      {nullptr, LogLevel::Warn}, {"", LogLevel::Warn},       {"warn", LogLevel::Warn},
      {"verbose", LogLevel::Warn}, {" debug", LogLevel::Warn}, {"DEBUG", LogLevel::Debug},
      {"Debug", LogLevel::Debug}, {"error", LogLevel::Error}, {"INFO", LogLevel::Info},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_log_level(c.value), c.want) << (c.value ? c.value : "(unset)");
  }
}

TEST(LogLine, LowerCaseTagBlankMessageNewline) {
  EXPECT_EQ(format_log_line(LogLevel::Warn, "cannot save qn-vode.ini: x"),
            "[warn] cannot save qn-vode.ini: x\n");
  EXPECT_EQ(format_log_line(LogLevel::Debug, "lifecycle: loop started"), "[debug] lifecycle: loop started\n");
}

TEST(LogLine, ThresholdFiltersLines) {
  set_log_level(LogLevel::Error);
  testing::internal::CaptureStderr();
  log_warn("hidden");
  log_error("shown");
  log_lifecycle("hidden too");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[error] shown\n");

  set_log_level(LogLevel::Debug);
  testing::internal::CaptureStderr();
  log_lifecycle("window made");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[debug] lifecycle: window made\n");
  set_log_level(LogLevel::Warn);
}

TEST(Lifecycle, KeepsLastEightOfMainThreadAndLastOfOthers) {
  set_log_level(LogLevel::Warn);
  // Ten events go into a list of eight, so 0 and 1 fall out and "event 2" is the oldest left. They
  // are kept although the Warn threshold hides their lines.
  for (int i = 0; i < 10; ++i) log_lifecycle("event " + std::to_string(i));
  // Joined before the reads below. Its event goes to a place of its own and pushes nothing out of
  // the main thread's list.
  std::thread([] { log_lifecycle("from audio thread"); }).join();
  const auto events = recent_lifecycle_events();
  ASSERT_EQ(events.size(), 8u);
  EXPECT_EQ(events.front(), "event 2");
  EXPECT_EQ(events.back(), "event 9");
  EXPECT_EQ(last_other_thread_lifecycle_event(), "from audio thread");
}

TEST(Result, CarriesValueOrErrorText) {
  Result<int> good = 5;
  Result<int> bad = make_error("no data");
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 5);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "no data");
  Status fine;
  Status failed = make_error("disk full");
  EXPECT_TRUE(fine.ok());
  EXPECT_EQ(failed.error(), "disk full");
}

TEST(ResultDeathTest, ValueOfErrorAborts) {
  Result<int> bad = make_error("x");
  // The statement runs in a child process, whose stderr must contain the text; the abort does not
  // end the test program.
  EXPECT_DEATH((void)bad.value(), "internal check failed");
}

}  // namespace
}  // namespace qn
