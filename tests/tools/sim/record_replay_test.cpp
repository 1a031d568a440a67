// End to end: a game played to its end in a fresh home leaves the profile,
// the score files and its stage records, and the program plays each record
// back to the recorded outcome.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/shell_run.h"

namespace {

namespace fs = std::filesystem;
using qn::test::build_dir;
using qn::test::slurp;
using ProgramRun = qn::test::ShellRun;

// Paths come from the build and the test's own folder, never from outside.
ProgramRun run(const fs::path& bin, const std::string& args) {
  const fs::path data = build_dir() / "standin" / "data.bin";
  const std::string cmd = "QN_LOG=info '" + bin.string() + "' --data '" + data.string() + "' " + args;
  return qn::test::run_shell(cmd);
}
ProgramRun qnplus(const std::string& args) { return run(build_dir() / "qnplus", "--headless " + args); }
ProgramRun sim(const std::string& args) { return run(build_dir() / "tools" / "qn-sim", args); }

// The hash column of a hash log, one entry per battle step.
std::vector<std::string> hashes(const fs::path& log) {
  std::vector<std::string> out;
  std::istringstream in(slurp(log));
  std::string frame, hash;
  while (in >> frame >> hash) out.push_back(hash);
  return out;
}

// "stage N cleared: score S timer T bonus B frames F rand R" without the
// frames, which a played stage counts from its own start.
std::vector<std::string> outcomes(const std::string& out) {
  static const std::regex line(R"((stage \d+ cleared: score \d+ timer -?\d+ bonus -?\d+) frames \d+ (rand \w+))"
                               R"(|(game over at stage \d+: score \d+))");
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    found.push_back(m[3].matched ? m[3].str() : m[1].str() + " " + m[2].str());
  }
  return found;
}

class RecordReplay : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qn-record-test-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string q(const fs::path& p) const { return "'" + p.string() + "'"; }
  fs::path dir_;
};

// The hash lines of a run, split where the battle stopped stepping (the
// frame numbers jump across the other screens).
std::vector<std::vector<std::string>> battles(const fs::path& log) {
  std::vector<std::vector<std::string>> out;
  std::istringstream in(slurp(log));
  std::uint64_t frame = 0, last = 0;
  std::string hash;
  while (in >> frame >> hash) {
    if (out.empty() || frame != last + 1) out.emplace_back();
    out.back().push_back(hash);
    last = frame;
  }
  return out;
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(RecordReplay, GameFromTheTitleLeavesItsFilesAndPlaysBack) {
  const fs::path home = dir_ / "home";
  // The older profile asks for every stage to be recorded.
  fs::create_directories(home);
  const std::string ini = "[Option]\r\nRecAllStage=1\r\n";
  std::ofstream(home / "qn.ini", std::ios::binary) << ini;

  // Through the title: skip the opening, GAME START, CLASSIC. The battle
  // starts on frame 256, a multiple of 128 like the frame 0 a replay from
  // the command line starts on: the root's blink bit, which the state hash
  // holds, follows the frame counter. No shots, so the score stays below
  // the table and no name entry waits; then the title idles into its demo.
  const fs::path live = dir_ / "live.log";
  const ProgramRun r = qnplus("--home " + q(home) + " --frames 8400 --hash-log " + q(live) +
                              " --script 60:z,100:z,255:z,500-1600:left,1800-2600:right,700-900:x,1500-2000:up,"
                              "2100-2300:down");
  ASSERT_EQ(r.code, 0) << r.out;
  const std::vector<std::string> outcome = outcomes(r.out);
  // The game, then the demo of its record.
  ASSERT_EQ(outcome.size(), 2u) << r.out;
  ASSERT_EQ(outcome[0].rfind("game over at stage 1: score ", 0), 0u) << r.out;
  EXPECT_EQ(outcome[1], outcome[0]);
  EXPECT_EQ(slurp(home / "qn.ini"), ini);
  EXPECT_EQ(fs::file_size(home / "qn.sco"), 12u + 136u);
  EXPECT_EQ(fs::file_size(home / "qn-hd.sco"), 12u + 168u);
  EXPECT_NE(slurp(home / "qn-vode.ini").find("arena = classic"), std::string::npos);
  EXPECT_TRUE(fs::exists(home / "rec" / "last.rec"));
  EXPECT_EQ(slurp(home / "rec" / "stage01.rec"), slurp(home / "rec" / "last.rec"));
  EXPECT_FALSE(fs::exists(home / "rec" / "temp.rec"));
  const auto runs = battles(live);
  ASSERT_EQ(runs.size(), 2u);
  // The menu presses above must start the battle on frame 256.
  ASSERT_EQ(slurp(live).substr(0, 4), "256 ");
  ASSERT_GT(runs[0].size(), 2400u);

  // The record played from the command line: from the stage intro on (where
  // the record's seed takes over) its hash lines are the game's own.
  const fs::path played = dir_ / "played.log";
  const ProgramRun p = qnplus("--home " + q(home) + " --frames 4000 --replay rec/last.rec --hash-log " + q(played));
  ASSERT_EQ(p.code, 0) << p.out;
  EXPECT_EQ(outcomes(p.out), std::vector<std::string>{outcome[0]});
  const std::vector<std::string> a = runs[0], b = hashes(played);
  ASSERT_GE(b.size(), a.size() - 10);
  std::size_t first = 0;
  while (first < a.size() && a[first] != b[first]) ++first;
  EXPECT_LE(first, 121u);
  for (std::size_t i = first; i < std::min(a.size(), b.size()); ++i) ASSERT_EQ(a[i], b[i]) << "step " << i;
  EXPECT_FALSE(fs::exists(home / "rec" / "temp.rec"));

  // REPLAY on the title: a cycle over the kept records, one battle after the
  // other without the title between.
  const fs::path cycle = dir_ / "cycle.log";
  const ProgramRun c = qnplus("--home " + q(home) + " --frames 7000 --script 60:z,100:down,140:z --hash-log " + q(cycle));
  ASSERT_EQ(c.code, 0) << c.out;
  EXPECT_EQ(count_of(c.out, outcome[0]), 2u) << c.out;
  const auto cycled = battles(cycle);
  ASSERT_EQ(cycled.size(), 1u);
  EXPECT_GT(cycled[0].size(), 2 * runs[0].size() - 20);
}

TEST_F(RecordReplay, EveryKeptStagePlaysBackToItsRecordedOutcome) {
  const fs::path home = dir_ / "sim";
  fs::create_directories(home);
  std::ofstream(home / "qn.ini", std::ios::binary) << "[Option]\nRecAllStage=1\n";
  const ProgramRun r = sim("--frames 40000 --autopilot --stock 2 --record " + q(home));
  ASSERT_EQ(r.code, 0) << r.out;
  const std::vector<std::string> live = outcomes(r.out);
  // At least two stages cleared, then the game over.
  ASSERT_GE(live.size(), 3u) << r.out;
  ASSERT_EQ(live.back().rfind("game over at stage ", 0), 0u);

  for (std::size_t stage = 1; stage <= live.size(); ++stage) {
    char name[32];
    std::snprintf(name, sizeof name, "rec/stage%02zu.rec", stage);
    const ProgramRun p = qnplus("--home " + q(home) + " --frames 8000 --replay " + name);
    ASSERT_EQ(p.code, 0) << p.out;
    // Each record ends where its stage ended: cleared, or the game over.
    // (The title's demos may follow it.)
    const std::vector<std::string> played = outcomes(p.out);
    ASSERT_FALSE(played.empty()) << name << "\n" << p.out;
    EXPECT_EQ(played.front(), live[stage - 1]) << name;
  }
  char last_stage[32];
  std::snprintf(last_stage, sizeof last_stage, "rec/stage%02zu.rec", live.size());
  EXPECT_EQ(slurp(home / "rec" / "last.rec"), slurp(home / last_stage));
}

}  // namespace
