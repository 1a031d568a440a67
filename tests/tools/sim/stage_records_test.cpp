// Every stage record of an autopilot game replays its stage exactly: the
// same end (cleared or game over), score and number of steps, and on every
// step of the stage the same state as the game that made it. A record that
// does not is reported with the first step of its stage where the states
// part.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/shell_run.h"

namespace {

namespace fs = std::filesystem;
using qn::test::build_dir;
using qn::test::slurp;

struct Game {
  std::string name;
  std::string args;        // qn-sim's options of the game besides the autopilot
  std::vector<int> kinds;  // actor kinds that must take part
};
void PrintTo(const Game& g, std::ostream* os) { *os << g.name; }

// Seeds in both arenas, with unlimited ships and with a stock. The first
// game once replayed its ninth stage to another score and length: its
// stage began with the previous stage's shots and the ship's children in
// other slots than a replay gives them. Every game has the parts' trail
// emitters (kind 23); the boss that is given BOMBER has bombers (47) and
// their bombs (48), which the evolution alone never takes.
const std::vector<Game> kGames = {
    {"seed123456_classic", "--seed 123456", {23}},
    {"seed123456_classic_stock2", "--seed 123456 --stock 2", {23}},
    {"seed1_hd", "--seed 1 --arena hd", {23}},
    {"seed7_hd_stock3", "--seed 7 --arena hd --stock 3", {23}},
    {"seed42_classic", "--seed 42", {23}},
    {"seed9_hd_stock2", "--seed 9 --arena hd --stock 2", {23}},
    {"seed7_classic_bombers", "--seed 7 --boss-weapons 5", {23, 47, 48}},
};

qn::test::ShellRun sim(const std::string& args) {
  const fs::path bin = build_dir() / "tools" / "qn-sim";
  const fs::path data = build_dir() / "standin" / "data.bin";
  return qn::test::run_shell("'" + bin.string() + "' --data '" + data.string() + "' " + args);
}

std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

// "stage N ended: how, score S, K steps" by stage number.
std::map<int, std::string> stage_ends(const std::string& out) {
  static const std::regex line(R"(stage (\d+) ended: [^\n]*)");
  std::map<int, std::string> found;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it) {
    found[std::stoi((*it)[1].str())] = (*it)[0].str();
  }
  return found;
}

// The K of "..., K steps": how long the stage lasted from its intro.
int stage_steps(const std::string& end) {
  const std::size_t comma = end.rfind(", ");
  return comma == std::string::npos ? 0 : std::atoi(end.c_str() + comma + 2);
}

// The stage log's lines of one stage, "step seed score timer live [hash]".
std::vector<std::string> stage_lines(const fs::path& log, int stage) {
  std::vector<std::string> out;
  std::istringstream in(slurp(log));
  const std::string prefix = std::to_string(stage) + " ";
  for (std::string l; std::getline(in, l);) {
    if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size()));
  }
  return out;
}

// The actor kinds that took part in a run ("kinds seen: 1 8 ..." of qn-sim).
std::vector<int> kinds_seen(const std::string& out) {
  std::vector<int> kinds;
  const std::size_t at = out.find("kinds seen:");
  if (at == std::string::npos) return kinds;
  std::istringstream in(out.substr(at + 11, out.find('\n', at) - at - 11));
  for (int k; in >> k;) kinds.push_back(k);
  return kinds;
}

// The first step of a stage where the replay's state is not the game's.
std::string first_difference(const std::vector<std::string>& live, const std::vector<std::string>& played) {
  std::size_t i = 0;
  while (i < live.size() && i < played.size() && live[i] == played[i]) ++i;
  if (i == live.size() && i == played.size()) return "every step of the stage has the same state";
  std::ostringstream why;
  why << "the states part at step " << i << " of the stage (\"step seed score timer live hash\"): game \""
      << (i < live.size() ? live[i] : "<stage over>") << "\", replay \""
      << (i < played.size() ? played[i] : "<stage over>") << "\"";
  return why.str();
}

class StageRecords : public testing::TestWithParam<Game> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qn-stage-records-" + GetParam().name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "home");
    // The older profile's STAGE REPLAY option: every stage is kept.
    std::ofstream(dir_ / "home" / "qn.ini", std::ios::binary) << "[Option]\r\nRecAllStage=1\r\n";
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_P(StageRecords, EveryStageReplaysToItsOutcomeStepForStep) {
  const fs::path home = dir_ / "home", live_log = dir_ / "live.stages";
  const std::string game = "--frames 40000 --autopilot " + GetParam().args;
  const qn::test::ShellRun live = sim(game + " --record " + q(home) + " --stage-log " + q(live_log));
  ASSERT_EQ(live.code, 0) << live.out;
  const std::map<int, std::string> ends = stage_ends(live.out);
  // Two stages cleared at least, and the game played to its end.
  ASSERT_GE(ends.size(), 3u) << live.out;
  ASSERT_NE(ends.rbegin()->second.find(": game over, "), std::string::npos) << live.out;
  // The kinds the game is here for took part, so their records are played
  // back too.
  const std::vector<int> kinds = kinds_seen(live.out);
  for (const int k : GetParam().kinds) EXPECT_NE(std::find(kinds.begin(), kinds.end(), k), kinds.end()) << k;

  // The same game again with the state hash of every step, made only to
  // find where a replay went apart.
  const fs::path hashed_home = dir_ / "hashed", hashed_log = dir_ / "hashed.stages";
  bool hashed = false;
  // A replay runs 120 steps before its intro, then the stage, and a little
  // more to show a stage that lasts too long.
  const auto frames = [](const std::string& end) { return " --frames " + std::to_string(stage_steps(end) + 400); };
  const auto where_apart = [&](int stage, const std::string& name, const std::string& end) {
    if (!hashed) {
      fs::create_directories(hashed_home);
      fs::copy_file(home / "qn.ini", hashed_home / "qn.ini");
      const qn::test::ShellRun h =
          sim(game + " --record " + q(hashed_home) + " --stage-log " + q(hashed_log) + " --stage-hashes");
      if (h.code != 0) return "(the game could not be run again: " + h.out + ")";
      hashed = true;
    }
    const fs::path played = dir_ / (name + ".hashed");
    const qn::test::ShellRun p = sim(frames(end) + " --replay " + q(hashed_home / "rec" / name) + " --stage-log " +
                                     q(played) + " --stage-hashes");
    if (p.code != 0) return "(the record could not be played again: " + p.out + ")";
    return first_difference(stage_lines(hashed_log, stage), stage_lines(played, stage));
  };

  for (const auto& [stage, end] : ends) {
    char name[32];
    std::snprintf(name, sizeof name, "stage%02d.rec", stage);
    const fs::path played_log = dir_ / (std::string(name) + ".stages");
    const qn::test::ShellRun p = sim(frames(end) + " --replay " + q(home / "rec" / name) + " --stage-log " + q(played_log));
    ASSERT_EQ(p.code, 0) << name << "\n" << p.out;
    const std::map<int, std::string> played = stage_ends(p.out);
    const std::string got = played.count(stage) ? played.at(stage) : "no end of stage " + std::to_string(stage);
    // The same end, and on the way there the same seed, score, timer and
    // actor count on every step and the same state on the first and last.
    if (got == end && stage_lines(played_log, stage) == stage_lines(live_log, stage)) continue;
    ADD_FAILURE() << name << ": the game's \"" << end << "\", the replay's \"" << got << "\"; "
                  << where_apart(stage, name, end);
  }
}

INSTANTIATE_TEST_SUITE_P(Games, StageRecords, testing::ValuesIn(kGames),
                         [](const testing::TestParamInfo<Game>& info) { return info.param.name; });

}  // namespace
