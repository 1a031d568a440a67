// End to end: the autopilot plays the stand-in boss through stage clears and
// evolved bosses until its ships are gone, the same way every run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/shell_run.h"

namespace {

namespace fs = std::filesystem;
using qn::test::build_dir;
using qn::test::slurp;
using SimRun = qn::test::ShellRun;

// Paths come from the build, never from outside input.
SimRun run_sim(const std::string& args) {
  const fs::path bin = build_dir() / "tools" / "qn-sim";
  const fs::path data = build_dir() / "standin" / "data.bin";
  const std::string cmd = "QN_LOG=info '" + bin.string() + "' --data '" + data.string() + "' " + args;
  return qn::test::run_shell(cmd);
}

class BattleSim : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qn-sim-test-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(BattleSim, AutopilotClearsEvolvedStagesAndEndsWhenTheShipsAreLost) {
  const fs::path log = dir_ / "a.txt";
  const SimRun r = run_sim("--frames 20000 --autopilot --stock 3 --hash-log '" + log.string() + "'");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("[info] stage 1 cleared: score "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("stage 1 result:\n@@1STAGE 1"), std::string::npos) << r.out;
  // The second boss is the evolved one: beating it needs the evolution to work.
  EXPECT_NE(r.out.find("[info] stage 2 cleared: score "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("[info] game over at stage "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ships lost 3"), std::string::npos) << r.out;

  const fs::path again = dir_ / "b.txt";
  ASSERT_EQ(run_sim("--frames 20000 --autopilot --stock 3 --hash-log '" + again.string() + "'").code, 0);
  const std::string first = slurp(log);
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, slurp(again));

  const fs::path other = dir_ / "c.txt";
  ASSERT_EQ(run_sim("--frames 2000 --autopilot --stock 3 --seed 2 --hash-log '" + other.string() + "'").code, 0);
  EXPECT_NE(first.substr(0, 4000), slurp(other).substr(0, 4000));
}

// The stage log hashes the state with its blinking and frame count left
// out and puts them back: the run itself stays the same.
TEST_F(BattleSim, StageLogLeavesTheRunAsItIs) {
  const fs::path plain = dir_ / "plain.log", watched = dir_ / "watched.log", stages = dir_ / "stages.txt";
  ASSERT_EQ(run_sim("--frames 1500 --autopilot --hash-log '" + plain.string() + "'").code, 0);
  const SimRun r = run_sim("--frames 1500 --autopilot --hash-log '" + watched.string() + "' --stage-log '" +
                           stages.string() + "' --stage-hashes");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(slurp(plain), slurp(watched));
  // Stage 1 from its intro on, one line a step with the hash at the end.
  const std::string log = slurp(stages);
  EXPECT_EQ(log.rfind("1 0 ", 0), 0u) << log.substr(0, 200);
  EXPECT_NE(r.out.find("stage 1 ended: cleared, score "), std::string::npos) << r.out;
}

TEST_F(BattleSim, BadOptionsAreUsageErrors) {
  for (const char* args : {"--stock", "--stock x", "--stock 100", "--frames -1", "--boss-weapons 7",
                           "--boss-weapons 5,", "--boss-weapons ,5", "--boss-weapons 5 --replay rec/x.rec"}) {
    EXPECT_EQ(run_sim(args).code, 2) << args;
  }
}

}  // namespace
