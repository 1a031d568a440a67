// End to end: a game played to its end in a fresh home leaves the profile,
// the score files and its stage records, and the program plays each record
// back to the recorded outcome.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  int code = -1;
  std::string out;
};

fs::path build_dir() {
  const char* b = std::getenv("QN_BUILD_DIR");
  return b ? fs::path(b) : fs::path(".");
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Paths come from the build and the test's own folder, never from outside.
ProgramRun run(const fs::path& bin, const std::string& args) {
  const fs::path data = build_dir() / "standin" / "data.bin";
  const std::string cmd = "QN_LOG=info '" + bin.string() + "' --data '" + data.string() + "' " + args + " 2>&1";
  ProgramRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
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

// Three presses on the title start a classic game; the battle's first step
// is step 5.
const std::string kTitleToBattle = "0-0:z,2-2:z,4-4:z";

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

TEST_F(RecordReplay, GameOverInAFreshHomeLeavesItsFilesAndPlaysBackStepForStep) {
  const fs::path home = dir_ / "home";
  // The older profile asks for every stage to be recorded.
  fs::create_directories(home);
  const std::string ini = "[Option]\r\nRecAllStage=1\r\n";
  std::ofstream(home / "qn.ini", std::ios::binary) << ini;

  const fs::path live = dir_ / "live.log";
  const ProgramRun r = qnplus("--home " + q(home) + " --frames 4005 --script " + kTitleToBattle +
                       ",135-4004:z,135-2005:left,3005-4004:right" +
                       " --hash-log " + q(live));
  ASSERT_EQ(r.code, 0) << r.out;
  ASSERT_NE(r.out.find("game over at stage 1: score "), std::string::npos) << r.out;
  EXPECT_EQ(slurp(home / "qn.ini"), ini);
  EXPECT_EQ(fs::file_size(home / "qn.sco"), 12u + 136u);
  EXPECT_EQ(fs::file_size(home / "qn-hd.sco"), 12u + 168u);
  EXPECT_TRUE(fs::exists(home / "rec" / "last.rec"));
  EXPECT_EQ(slurp(home / "rec" / "stage01.rec"), slurp(home / "rec" / "last.rec"));
  EXPECT_FALSE(fs::exists(home / "rec" / "temp.rec"));

  // The first stage's record holds the whole run: its hash lines are the
  // run's own from the first step until the replay fades out.
  const fs::path played = dir_ / "played.log";
  const ProgramRun p = qnplus("--home " + q(home) + " --frames 4000 --replay rec/last.rec --hash-log " + q(played));
  ASSERT_EQ(p.code, 0) << p.out;
  const std::vector<std::string> a = hashes(live), b = hashes(played);
  ASSERT_GT(b.size(), 2400u);
  ASSERT_GE(a.size(), b.size());
  for (std::size_t i = 0; i < b.size(); ++i) ASSERT_EQ(a[i], b[i]) << "step " << i;
  EXPECT_EQ(outcomes(p.out), outcomes(r.out));
  // Playing a record keeps nothing.
  EXPECT_FALSE(fs::exists(home / "rec" / "temp.rec"));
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
    const ProgramRun p = qnplus("--home " + q(home) + " --frames 20000 --replay " + name);
    ASSERT_EQ(p.code, 0) << p.out;
    // Each record ends where its stage ended: cleared, or the game over.
    const std::vector<std::string> played = outcomes(p.out);
    ASSERT_FALSE(played.empty()) << name << "\n" << p.out;
    EXPECT_EQ(played.back(), live[stage - 1]) << name;
  }
  EXPECT_EQ(slurp(home / "rec" / "last.rec"),
            slurp(home / "rec" / ("stage0" + std::to_string(live.size()) + ".rec")));
}

}  // namespace
