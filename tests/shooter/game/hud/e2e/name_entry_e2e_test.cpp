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

// Skip the opening, GAME START, CLASSIC; then shoot in bursts, whose new
// presses also take the stage results and, after the game over, enter "A"
// three times and the end mark. Long enough for bonus time to run out too;
// a second game may follow from the title. Gives the game-over score.
std::uint32_t play_to_the_name_entry(const fs::path& home, std::string& out) {
  std::string script = "60:z,100:z,255:z";
  for (int f = 300; f < 29900; f += 16) script += "," + std::to_string(f) + "-" + std::to_string(f + 11) + ":z";
  const ProgramRun r = qnplus("--home '" + home.string() + "' --frames 30000 --script " + script);
  out = r.out;
  EXPECT_EQ(r.code, 0) << r.out;
  std::smatch m;
  if (!std::regex_search(r.out, m, std::regex(R"(game over at stage \d+: score (\d+))"))) return 0;
  return static_cast<std::uint32_t>(std::stoul(m[1].str()));
}

fs::path fresh_home(const char* what) {
  const fs::path home = fs::temp_directory_path() / ("qn-name-entry-" + std::string(what) + std::to_string(::getpid()));
  fs::remove_all(home);
  fs::create_directories(home);
  return home;
}

bool has_row(const std::vector<Row>& rows, std::uint32_t score, const std::string& name) {
  for (const Row& r : rows) {
    if (r.score == score && r.name == name) return true;
  }
  return false;
}

TEST(NameEntryEndToEnd, ShotTapsEnterTheNameAndTheTableKeepsIt) {
  const fs::path home = fresh_home("");
  std::string out;
  const std::uint32_t score = play_to_the_name_entry(home, out);
  ASSERT_GE(score, 10000u) << "the run must reach the default table\n" << out;

  const std::vector<Row> rows = rows_of(slurp(home / "qn.sco"));
  ASSERT_EQ(rows.size(), 8u);
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_GE(rows[i - 1].score, rows[i].score) << i;
  EXPECT_TRUE(has_row(rows, score, "AAA")) << out;
  fs::remove_all(home);
}

void put32(std::string& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
}

// A score file whose last record is cut still loads the record of the rules
// in play, and the name entry saves into it, the rest of the file untouched.
TEST(NameEntryEndToEnd, AFileWithACutLastRecordKeepsItsScores) {
  const fs::path home = fresh_home("cut-");
  std::string file;
  put32(file, 103);
  put32(file, 3);
  put32(file, 136);
  for (const std::uint64_t key : {std::uint64_t{0xB40000}, std::uint64_t{0x0002000300000000}}) {
    put32(file, static_cast<std::uint32_t>(key));
    put32(file, static_cast<std::uint32_t>(key >> 32));
    for (std::uint32_t i = 0; i < 8; ++i) {
      put32(file, i == 0 ? 900000 : 9000 - 1000 * i);
      put32(file, 0);
      put32(file, 1);
      file += "CUT";
      file.push_back('\0');
    }
  }
  file += "\x01\x02\x03";  // the third record ends inside its key
  std::ofstream(home / "qn.sco", std::ios::binary) << file;

  std::string out;
  const std::uint32_t score = play_to_the_name_entry(home, out);
  ASSERT_GE(score, 10000u) << out;
  EXPECT_EQ(out.find("Score data was broken."), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(home / "qn.sco.broken"));
  const std::string now = slurp(home / "qn.sco");
  ASSERT_EQ(now.size(), file.size());
  EXPECT_EQ(now.substr(0, 12), file.substr(0, 12));
  EXPECT_EQ(now.substr(12 + 136), file.substr(12 + 136));
  const std::vector<Row> rows = rows_of(now);
  EXPECT_TRUE(has_row(rows, 900000, "CUT")) << out;
  EXPECT_TRUE(has_row(rows, score, "AAA")) << out;
  fs::remove_all(home);
}

}  // namespace
