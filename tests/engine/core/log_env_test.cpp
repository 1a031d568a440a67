/*
 * Runs the logger end to end: QN_LOG goes in through the environment, init_log_level turns it into
 * the threshold, and the text comes back as captured stderr. The second case sets the threshold
 * directly and lets several threads log at once. Both change state that outlasts a case, so the
 * fixture puts it back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"

namespace qn {
namespace {

// Restores the default threshold whatever a case set.
class LogEnv : public testing::Test {
 protected:
  void TearDown() override {
    ::unsetenv("QN_LOG");
    set_log_level(LogLevel::Warn);
  }
};

std::string log_one_of_each() {
  // Only text written while the capture is active comes back. The calls go from most to least
  // severe, so each wider threshold just appends a line to the expected text.
  testing::internal::CaptureStderr();
  log_error("cannot start");
  log_warn("cannot save qn-vode.ini: disk full");
  log_info("stage cleared");
  log_lifecycle("loop started");
  return testing::internal::GetCapturedStderr();
}

TEST_F(LogEnv, QnLogSetsWhichLinesAppear) {
  const std::string error = "[error] cannot start\n";
  const std::string warn = "[warn] cannot save qn-vode.ini: disk full\n";
  const std::string info = "[info] stage cleared\n";
  const std::string debug = "[debug] lifecycle: loop started\n";
  struct Case {
    const char* value;  // nullptr: unset
    std::string want;
  };
  // Names match in any letter case but are not trimmed: "ERROR" leaves one line, while " debug"
  // and "debug " fall back to the warn threshold like unset, empty and unknown values.
  const Case cases[] = {
      {nullptr, error + warn},
      {"", error + warn},
      {"warn", error + warn},
      {"verbose", error + warn},
      {" debug", error + warn},
      {"debug ", error + warn},
      {"error", error},
      {"ERROR", error},
      {"Info", error + warn + info},
      {"DEBUG", error + warn + info + debug},
      {"Debug", error + warn + info + debug},
      {"d\xC3\xA9" "bug", error + warn},
  };
  for (const Case& c : cases) {
    if (c.value == nullptr) {
      ::unsetenv("QN_LOG");
    } else {
      ::setenv("QN_LOG", c.value, 1);
    }
    init_log_level();
    EXPECT_EQ(log_one_of_each(), c.want) << (c.value ? c.value : "(unset)");
  }
}

TEST_F(LogEnv, LinesFromManyThreadsStayWhole) {
  set_log_level(LogLevel::Info);
  constexpr int kThreads = 4, kLines = 200;
  testing::internal::CaptureStderr();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      // Each thread repeats its own letter 300 times, so a line mixed from two threads matches no
      // allowed line.
      const std::string message = "thread " + std::to_string(t) + " " + std::string(300, static_cast<char>('a' + t));
      for (int i = 0; i < kLines; ++i) log_info(message);
    });
  }
  for (std::thread& th : threads) th.join();
  const std::string out = testing::internal::GetCapturedStderr();
  std::set<std::string> allowed;
  for (int t = 0; t < kThreads; ++t) {
    allowed.insert("[info] thread " + std::to_string(t) + " " + std::string(300, static_cast<char>('a' + t)));
  }
  std::istringstream lines(out);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    EXPECT_TRUE(allowed.count(line)) << line.substr(0, 40);
    ++count;
  }
  // 4 x 200 = 800. The set check alone would not notice a line that went missing.
  EXPECT_EQ(count, kThreads * kLines);
}

}  // namespace
}  // namespace qn
