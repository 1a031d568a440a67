// End to end, by keys alone: title, arena choice, a battle played to its
// game over, the name entry, and the run kept in qn.sco at its rank.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/shell_run.h"

namespace {

namespace fs = std::filesystem;
using qn::test::build_dir;
using qn::test::slurp;
using ProgramRun = qn::test::ShellRun;

ProgramRun qnplus(const std::string& args) {
  const std::string cmd = "QN_LOG=info '" + (build_dir() / "qnplus").string() + "' --headless --data '" +
                          (build_dir() / "standin" / "data.bin").string() + "' " + args;
  return qn::test::run_shell(cmd);
}

struct Row {
  std::uint32_t score;
  std::string name;
};

// The eight rows of the only record of a classic score file.
std::vector<Row> rows_of(const std::string& file) {
  std::vector<Row> rows;
  if (file.size() < 12 + 136) return rows;
  for (int i = 0; i < 8; ++i) {
    const char* e = file.data() + 12 + 8 + 16 * i;
    Row r{};
    std::memcpy(&r.score, e, 4);
    r.name.assign(e + 12, strnlen(e + 12, 4));
    rows.push_back(r);
  }
  return rows;
}

TEST(NameEntryEndToEnd, ShotTapsEnterTheNameAndTheTableKeepsIt) {
  const fs::path home = fs::temp_directory_path() / ("qn-name-entry-" + std::to_string(::getpid()));
  fs::remove_all(home);
  fs::create_directories(home);
  // Skip the opening, GAME START, CLASSIC; then shoot in bursts, whose new
  // presses also take the stage results and, after the game over, enter
  // "A" three times and the end mark. Long enough for bonus time to run out
  // too; a second game may follow from the title.
  std::string script = "60:z,100:z,255:z";
  for (int f = 300; f < 29900; f += 16) script += "," + std::to_string(f) + "-" + std::to_string(f + 11) + ":z";
  const ProgramRun r = qnplus("--home '" + home.string() + "' --frames 30000 --script " + script);
  ASSERT_EQ(r.code, 0) << r.out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(game over at stage \d+: score (\d+))"))) << r.out;
  const auto score = static_cast<std::uint32_t>(std::stoul(m[1].str()));
  ASSERT_GE(score, 10000u) << "the run must reach the default table";

  const std::vector<Row> rows = rows_of(slurp(home / "qn.sco"));
  ASSERT_EQ(rows.size(), 8u);
  bool found = false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) {
      EXPECT_GE(rows[i - 1].score, rows[i].score) << i;
    }
    found = found || (rows[i].score == score && rows[i].name == "AAA");
  }
  EXPECT_TRUE(found) << r.out;
  fs::remove_all(home);
}

}  // namespace
