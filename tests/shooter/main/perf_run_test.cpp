// The perf road end to end: the built program on the stand-in data, small
// sizes and no cache warm-up so that each run takes a fraction of a second.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "shooter/main/perf_sample.h"
#include "tests/shooter/main/program_run.h"

namespace qn {
namespace {

namespace fs = std::filesystem;
using test::ProgramRun;
using test::run_qnplus;
using test::slurp_file;
using test::standin_data;

// A newline at the end gives no empty last line, so a missing one does not show here and needs its
// own check.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// The frame column of every row after the header.
std::vector<std::string> frames_of(const std::string& csv) {
  std::vector<std::string> out;
  const std::vector<std::string> lines = lines_of(csv);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // Takes the text between the first two commas: in "a,10,b" they are at 1 and 4, and substr(2,
    // 2) gives "10".
    const std::size_t a = lines[i].find(',');
    out.push_back(lines[i].substr(a + 1, lines[i].find(',', a + 1) - a - 1));
  }
  return out;
}

// Gives each test a fresh folder that serves as the home and takes the report. Runs within one
// test share the report's path, so a test reads the report before it starts the next run.
class PerfRun : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(standin_data())) << standin_data();
    std::string tmpl = (fs::temp_directory_path() / "qn-perf-XXXXXX").string();
    // mkdtemp writes the folder's real name over the X's, so it needs the string's own writable
    // buffer.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    csv_ = dir_ / "p.csv";
  }
  // Also called when SetUp fails early; dir_ is then still empty and nothing is removed.
  void TearDown() override { fs::remove_all(dir_); }

  ProgramRun perf(const std::vector<std::string>& extra, const std::vector<std::string>& env,
                  std::string size = "64x48") {
    // csv_ is read at each call, so a test can send the report elsewhere by setting it first.
    std::vector<std::string> args = {"--headless", "--data", standin_data().string(), "--home", dir_.string(),
                                     "--size", size, "--perf", csv_.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_qnplus(args, env, dir_);
  }

  fs::path dir_, csv_;
};

// Sampling every tenth of 30 frames from 0 gives frames 0, 10 and 20: three rows and the header,
// four lines.
TEST_F(PerfRun, WritesTheCsvAndPrintsTheSummary) {
  const ProgramRun r = perf({"--frames", "30"}, {"QN_PERF_EVERY=10", "QN_PERF_WARM=0"}, "320x240");
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string csv = slurp_file(csv_);
  const std::vector<std::string> lines = lines_of(csv);
  ASSERT_EQ(lines.size(), 4u) << csv;
  // The header constant includes the newline that getline took off.
  EXPECT_EQ(lines[0] + "\n", kPerfCsvHeader);
  for (std::size_t i = 1; i < lines.size(); ++i)
    EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), ','), 35) << lines[i];
  EXPECT_EQ(frames_of(csv), (std::vector<std::string>{"0", "10", "20"}));
  EXPECT_EQ(csv.back(), '\n');
  EXPECT_FALSE(fs::exists(dir_ / "p.csv.tmp"));

  const std::vector<std::string> out = lines_of(r.out);
  ASSERT_FALSE(out.empty());
  // Times differ from run to run, so only their form is pinned, while the size and the sample
  // count are literal. Only the two gpu figures may carry a minus sign.
  const std::regex first(
      "perf 320x240, 3 frames: mean us update \\d+ draw \\d+ build \\d+ dynamic \\d+ upload \\d+ submit \\d+ gpu -?\\d+ "
      "\\(cache off -?\\d+\\)");
  EXPECT_TRUE(std::regex_match(out[0], first)) << out[0];
  EXPECT_EQ(std::count_if(out.begin(), out.end(), [](const std::string& l) { return l.rfind("  frame ", 0) == 0; }), 3)
      << r.out;
  EXPECT_EQ(std::count(out.begin(), out.end(), "heaviest frames (by the cache-off estimate):"), 1);
  // The newline in front ties the title to the start of a line.
  EXPECT_NE(r.out.find("\nstill drawn with Slug at the heaviest frame with the cache on (frame "), std::string::npos);
}

// An interval of 0 or one that is no number samples every frame, as 1 does. The interval counts
// from the first sampled frame: every 2 from 3 gives 3 and 5, not 4. A negative start acts as 0,
// and a start past the end leaves the header alone without failing the run.
TEST_F(PerfRun, SamplingFromTheEnvironment) {
  struct Case {
    std::vector<std::string> env;
    std::vector<std::string> frames;
  };
  const std::vector<std::string> all = {"0", "1", "2", "3", "4", "5"};
  const Case cases[] = {
      {{"QN_PERF_EVERY=0"}, all},
      {{"QN_PERF_EVERY=1"}, all},
      {{"QN_PERF_EVERY=often"}, all},
      {{"QN_PERF_EVERY=2"}, {"0", "2", "4"}},
      {{"QN_PERF_EVERY=2", "QN_PERF_FROM=+3"}, {"3", "5"}},
      {{"QN_PERF_FROM=-5"}, all},
      {{"QN_PERF_FROM=9"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env.back());
    std::vector<std::string> env = c.env;
    env.push_back("QN_PERF_WARM=0");
    const ProgramRun r = perf({"--frames", "6"}, env);
    ASSERT_EQ(r.code, 0) << r.err;
    // Each run must replace the report of the one before, or the rows would add up.
    EXPECT_EQ(frames_of(slurp_file(csv_)), c.frames);
  }
  // A warm-up that "00" leaves on still gives one row a sample.
  const ProgramRun warm = perf({"--frames", "2"}, {"QN_PERF_WARM=00"});
  ASSERT_EQ(warm.code, 0) << warm.err;
  EXPECT_EQ(frames_of(slurp_file(csv_)), (std::vector<std::string>{"0", "1"}));
}

TEST_F(PerfRun, CacheOffPrintsTheFirstSixGroups) {
  const ProgramRun r = perf({"--frames", "3", "--sprite-cache", "off"}, {"QN_PERF_WARM=0"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> out = lines_of(r.out);
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out[1].rfind("gpu timestamps: ", 0), 0u);
  // An adapter without timestamps prints this fixed text and has no figures to compare.
  if (out[1] != "gpu timestamps: not supported by this adapter") {
    EXPECT_NE(out[1].find(" us cache off vs "), std::string::npos) << out[1];
  }
  EXPECT_NE(r.out.find("busiest frame by sprite with the cache off (curve Mpx, draws):\n"), std::string::npos);
  EXPECT_EQ(r.out.find("still drawn with Slug"), std::string::npos);
  EXPECT_EQ(r.out.find("most pixels drawn"), std::string::npos);
}

// Esc is down in step 12 and ends the run there, so with a sample every 5 frames row 15 is never
// reached. The quit still counts as success and the summary covers the three samples taken.
TEST_F(PerfRun, AQuitInTheScriptEndsTheRows) {
  const ProgramRun r = perf({"--frames", "30", "--script", "12-12:esc"}, {"QN_PERF_EVERY=5", "QN_PERF_WARM=0"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(frames_of(slurp_file(csv_)), (std::vector<std::string>{"0", "5", "10"}));
  EXPECT_EQ(r.out.rfind("perf 64x48, 3 frames: ", 0), 0u) << r.out;
}

TEST_F(PerfRun, NoStepsGiveTheHeaderAlone) {
  // An old report and a leftover temporary: both make way.
  { std::ofstream(csv_) << "old"; }
  { std::ofstream(dir_ / "p.csv.tmp") << "junk"; }
  const ProgramRun r = perf({"--frames", "0"}, {});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(slurp_file(csv_), std::string(kPerfCsvHeader));
  EXPECT_FALSE(fs::exists(dir_ / "p.csv.tmp"));
  // With no samples every mean is printed as 0, not as the result of a division by 0.
  EXPECT_EQ(r.out.rfind("perf 64x48, 0 frames: mean us update 0 draw 0 build 0 dynamic 0 upload 0 submit 0 gpu 0 "
                        "(cache off 0)\n",
                        0),
            0u)
      << r.out;
}

// The path is tried before the second device is made and before anything
// is drawn: the debug log shows one GPU device only.
TEST_F(PerfRun, AnUnwritablePathFailsBeforeRendering) {
  // One path lies in a folder that does not exist, the other is itself a folder, so the two fail
  // for different reasons.
  fs::create_directory(dir_ / "folder");
  struct Case {
    fs::path path;
    std::string reason;
  };
  const Case cases[] = {{dir_ / "missing" / "p.csv", "No such file or directory"},
                        {dir_ / "folder", "Is a directory"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    csv_ = c.path;
    // The debug level is what brings the device lines counted below into the error output.
    const ProgramRun r = perf({"--frames", "5000"}, {"QN_LOG=debug"}, "1280x720");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    const std::string fatal = "ERROR: " + c.path.string() + ": " + c.reason + "\n";
    // If the output were shorter than the message, the unsigned subtraction below would wrap and
    // substr would throw.
    ASSERT_GE(r.err.size(), fatal.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - fatal.size()), fatal) << r.err;
    std::size_t devices = 0;
    for (std::size_t at = r.err.find("GPU device made"); at != std::string::npos;
         at = r.err.find("GPU device made", at + 1))
      ++devices;
    EXPECT_EQ(devices, 1u) << r.err;
  }
  // A failed run neither creates the missing parent nor leaves a file in the existing folder.
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
  EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
}

}  // namespace
}  // namespace qn
