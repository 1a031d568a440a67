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

std::uint32_t le(const std::string& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(b.at(at + i));
  return v;
}

// The record's header carries the rules and the arena the stage was played
// with: the command line's over the home's profile and settings.
TEST_F(BattleSim, RecordTakesTheCommandLineOverTheHome) {
  struct Case {
    const char* name;
    const char* settings;  // qn-vode.ini, or none
    const char* args;
    std::uint32_t magic, time_limit, stock;
  };
  const Case cases[] = {
      {"rules and hd", nullptr, "--time-limit 60 --stock 1 --arena hd", 1103, 60, 1},
      {"classic over the home's hd", "[game]\narena = hd\n", "--arena classic --stock 4", 103, 180, 4},
      {"the home's hd", "[game]\narena = hd\n", "--time-limit 30", 1103, 30, 0},
      {"defaults", nullptr, "", 103, 180, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path home = dir_ / ("home" + std::to_string(n++));
    fs::create_directories(home);
    if (c.settings) std::ofstream(home / "qn-vode.ini", std::ios::binary) << c.settings;
    const SimRun r = run_sim("--frames 400 --autopilot " + std::string(c.args) + " --record '" + home.string() + "'");
    ASSERT_EQ(r.code, 0) << c.name << "\n" << r.out;
    const std::string rec = slurp(home / "rec" / "temp.rec");
    ASSERT_GE(rec.size(), 32u) << c.name;
    EXPECT_EQ(le(rec, 0, 4), c.magic) << c.name;
    EXPECT_EQ(le(rec, 24, 2), 0u) << c.name;  // timer mode
    EXPECT_EQ(le(rec, 26, 2), c.time_limit) << c.name;
    EXPECT_EQ(le(rec, 28, 2), c.stock) << c.name;
  }
}

TEST_F(BattleSim, BadOptionsAreUsageErrors) {
  for (const char* args : {"--stock", "--stock x", "--stock 100", "--frames -1", "--boss-weapons 7",
                           "--boss-weapons 5,", "--boss-weapons ,5", "--boss-weapons 5 --replay rec/x.rec"}) {
    EXPECT_EQ(run_sim(args).code, 2) << args;
  }
}

}  // namespace
