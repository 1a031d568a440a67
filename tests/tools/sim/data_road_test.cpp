// One data road: the tools take --data as qnplus does, the older game's
// archive as well as a loose data.bin.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include "tests/support/test_dirs.h"

namespace {

namespace fs = std::filesystem;

using qn::test::build_dir;

// A file that is missing or cannot be opened reads as an empty string, so callers have to rule out
// two empty results before they trust a comparison.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Paths come from the build and the test's folder only.
int run(const std::string& cmd, std::string* out = nullptr) {
  // The tool's error text joins its normal output in one pipe, so a failed assertion can print
  // both.
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (p == nullptr) return -1;
  char buf[4096];
  std::size_t n;
  std::string text;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  // The pipe is read to its end first, so the tool cannot stall on a full pipe while pclose waits
  // for it. A tool killed by a signal gives -1, never 0.
  const int status = pclose(p);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class DataRoad : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qn-data-road-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string q(const fs::path& p) const { return "'" + p.string() + "'"; }
  fs::path dir_;
};

TEST_F(DataRoad, SimPlaysTheSameFromTheArchiveAsFromTheLooseFile) {
  const fs::path standin = build_dir() / "standin";
  const fs::path sim = build_dir() / "tools" / "qn-sim";
  std::string logs[2];
  int i = 0;
  for (const char* name : {"data.bin", "qn108.zip"}) {
    const fs::path log = dir_ / (std::string(name) + ".log");
    std::string out;
    ASSERT_EQ(run(q(sim) + " --data " + q(standin / name) + " --frames 600 --autopilot --hash-log " + q(log), &out), 0)
        << name << "\n" << out;
    logs[i++] = slurp(log);
  }
  // Expects one log line for each of the 600 frames, and keeps two empty logs from passing as
  // equal below.
  EXPECT_EQ(std::count(logs[0].begin(), logs[0].end(), '\n'), 600);
  EXPECT_EQ(logs[0], logs[1]);
  std::string out;
  EXPECT_EQ(run(q(sim) + " --data " + q(standin / "qn108.zip") + " --boss-growth 1", &out), 0) << out;
  EXPECT_NE(out.find("plan: "), std::string::npos) << out;
}

TEST_F(DataRoad, RenderDrawsTheBattleFromTheArchive) {
  const fs::path standin = build_dir() / "standin";
  const fs::path render = build_dir() / "tools" / "qn-render";
  std::string out;
  ASSERT_EQ(run(q(render) + " --data " + q(standin / "qn108.zip") + " --frames 10 --size 320x240 --out " +
                    q(dir_ / "z.png")),
            0);
  ASSERT_EQ(run(q(render) + " --data " + q(standin / "data.bin") + " --frames 10 --size 320x240 --out " +
                    q(dir_ / "l.png"), &out),
            0)
      << out;
  EXPECT_EQ(slurp(dir_ / "z.png"), slurp(dir_ / "l.png"));
  // Two images that could not be read would compare equal above, so the size shows that something
  // was really written.
  EXPECT_GT(fs::file_size(dir_ / "z.png"), 1000u);
}

}  // namespace
