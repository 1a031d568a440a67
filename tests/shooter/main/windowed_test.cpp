// The windowed roads end to end: qnplus under SDL's offscreen video driver,
// ended by SIGINT as a user's Ctrl-C would end it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/image/png.h"
#include "tests/shooter/main/program_run.h"

namespace qn {
namespace {

namespace fs = std::filesystem;
using test::ProgramRun;
using test::run_qnplus;
using test::slurp_file;
using test::standin_data;

class Windowed : public testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "qn-window-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    ASSERT_TRUE(fs::exists(standin_data())) << standin_data();
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::vector<std::string> env() {
    return {"QN_LOG=debug", "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};
  }
  // The lifecycle events of a run's stderr, in order.
  static std::vector<std::string> lifecycle(const std::string& err) {
    std::vector<std::string> out;
    const std::string tag = "[debug] lifecycle: ";
    for (std::size_t p = 0; (p = err.find(tag, p)) != std::string::npos;) {
      const std::size_t end = err.find('\n', p);
      out.push_back(err.substr(p + tag.size(), end - p - tag.size()));
      p = end;
    }
    return out;
  }
  // Whether `wanted` appear in this order among `events` (others between).
  static bool in_order(const std::vector<std::string>& events, const std::vector<std::string>& wanted) {
    std::size_t i = 0;
    for (const std::string& e : events) {
      if (i < wanted.size() && e.rfind(wanted[i], 0) == 0) ++i;
    }
    return i == wanted.size();
  }
  static int count_prefix(const std::vector<std::string>& events, const std::string& prefix) {
    int n = 0;
    for (const std::string& e : events) n += e.rfind(prefix, 0) == 0;
    return n;
  }

  fs::path dir_;
};

TEST_F(Windowed, GameRunsUntilInterruptedAndShutsDownInOrder) {
  const ProgramRun r = run_qnplus({"--data", standin_data().string(), "--home", dir_.string(), "--size", "640x360"},
                                  env(), dir_, 6.0);
  ASSERT_EQ(r.code, 0) << r.err;
  const auto events = lifecycle(r.err);
  // Sound starts after the first frame is on screen, which does not wait for it.
  EXPECT_TRUE(in_order(events, {"game data loaded", "window made", "loop started", "first frame presented", "audio ",
                                "loop ended", "display dropped"}))
      << r.err;
  EXPECT_EQ(count_prefix(events, "window made"), 1);
  EXPECT_TRUE(count_prefix(events, "audio started") + count_prefix(events, "audio unavailable") == 1) << r.err;
  EXPECT_EQ(count_prefix(events, "SDL quit"), 1);
  // The game's default cap is off: Immediate where the window offers it.
  EXPECT_NE(r.err.find("chosen Rgba8Unorm, Immediate,"), std::string::npos) << r.err;
  // The loop ran 17 ms steps at most eight a frame and never ahead of the
  // clock. (How many depends on the machine's load, so no count is asked.)
  unsigned long long steps = 0, frames = 0;
  double seconds = 0, median = -1, p99 = -1, longest = -1;
  int fields = 0;
  for (const std::string& e : events) {
    const int n = std::sscanf(e.c_str(),
                              "loop ran %llu steps in %llu frames over %lf s; frame time median %lf ms, 99th "
                              "percentile %lf ms, longest %lf ms",
                              &steps, &frames, &seconds, &median, &p99, &longest);
    fields = std::max(fields, n);
  }
  EXPECT_GT(steps, 0u) << r.err;
  EXPECT_GT(frames, 0u);
  EXPECT_LE(steps, 8 * frames);
  EXPECT_LE(static_cast<double>(steps), seconds / 0.017 + 1.0);
  EXPECT_GT(seconds, 1.0);
  // And the frame times of the run, in order.
  EXPECT_EQ(fields, 6) << r.err;
  EXPECT_GT(median, 0.0);
  EXPECT_LE(median, p99);
  EXPECT_LE(p99, longest);
  EXPECT_LE(longest, seconds * 1000);
}

TEST_F(Windowed, WindowSizeFromTheSettingsFileThenCapsThenTheCommandLine) {
  std::ofstream(dir_ / "qn-vode.ini") << "[display]\nwidth = 800\nheight = 600\nfps_cap = vsync\n";
  struct Case {
    std::vector<std::string> extra;
    std::string window;
    std::string mode;
  };
  const std::vector<Case> cases = {
      {{}, "platform: window 800x600,", "Fifo"},
      {{"--caps", "android"}, "platform: window 1280x720,", "Fifo"},
      {{"--caps", "android", "--size", "640x400", "--fps-cap", "off"}, "platform: window 640x400,", "Immediate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    std::vector<std::string> args = {"--data", standin_data().string(), "--home", dir_.string()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const ProgramRun r = run_qnplus(args, env(), dir_, 1.5);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(count_prefix(lifecycle(r.err), c.window), 1) << r.err;
    EXPECT_NE(r.err.find("; chosen Rgba8Unorm, " + c.mode + ","), std::string::npos) << r.err;
  }
  // The run's overrides are not written back.
  EXPECT_EQ(slurp_file(dir_ / "qn-vode.ini"), "[display]\nwidth = 800\nheight = 600\nfps_cap = vsync\n");
}

TEST_F(Windowed, ScreenshotIsTakenAtTheNamedFrameAndTheGameGoesOn) {
  const fs::path shot = dir_ / "window.png";
  const ProgramRun r = run_qnplus({"--data", standin_data().string(), "--home", dir_.string(), "--size", "320x240",
                                   "--frames", "5", "--screenshot", shot.string()},
                                  env(), dir_, 60.0, 120, shot);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const auto events = lifecycle(r.err);
  EXPECT_TRUE(in_order(events, {"first frame presented", "screenshot " + shot.string() + " at presented frame 5",
                                "loop ended", "display dropped"}))
      << r.err;
  auto png = read_png(shot.string());
  ASSERT_TRUE(png.ok()) << png.error();
  EXPECT_EQ(png->width, 320u);
  EXPECT_EQ(png->height, 240u);
}

TEST_F(Windowed, DataMissingWindowEndsWithoutAGame) {
  const ProgramRun r = run_qnplus({"--home", dir_.string()}, env(), dir_, 2.0);
  ASSERT_EQ(r.code, 0) << r.err;
  const auto events = lifecycle(r.err);
  EXPECT_TRUE(in_order(events, {"loop started", "loop ended"})) << r.err;
  EXPECT_EQ(count_prefix(events, "window made"), 0);
  EXPECT_EQ(count_prefix(events, "game data loaded"), 0);
  // Paced by vertical sync, though the window offers Immediate too.
  EXPECT_NE(r.err.find("present modes [Fifo, Immediate]; chosen Rgba8Unorm, Fifo,"), std::string::npos) << r.err;
  // The entry writes nothing into the home folder.
  EXPECT_FALSE(fs::exists(dir_ / "data.bin"));
  EXPECT_FALSE(fs::exists(dir_ / "qn-vode.ini"));
}

TEST_F(Windowed, DataMissingWindowTakesTheScreenshotAndGoesOn) {
  const fs::path shot = dir_ / "missing.png";
  const ProgramRun r = run_qnplus({"--home", dir_.string(), "--frames", "3", "--screenshot", shot.string()}, env(),
                                  dir_, 60.0, 120, shot);
  ASSERT_EQ(r.code, 0) << r.err;
  const auto events = lifecycle(r.err);
  EXPECT_TRUE(in_order(events, {"loop started", "screenshot " + shot.string() + " at presented frame 3", "loop ended"}))
      << r.err;
  EXPECT_EQ(count_prefix(events, "screenshot "), 1);
  auto png = read_png(shot.string());
  ASSERT_TRUE(png.ok()) << png.error();
  EXPECT_EQ(png->width, 1280u);
  EXPECT_EQ(png->height, 720u);
}

TEST_F(Windowed, DataThatAppearsStartsTheGameInTheSameWindow) {
  // The screen looks again about once a second; the archive lands after the
  // window is up, as a download would.
  const fs::path downloads = dir_ / "Downloads";
  fs::create_directory(downloads);
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    fs::copy_file(standin_data().parent_path() / "qn108.zip", downloads / "qn108.zip.part");
    fs::rename(downloads / "qn108.zip.part", downloads / "qn108.zip");
  });
  const ProgramRun r = run_qnplus({"--home", dir_.string()}, env(), dir_, 7.0);
  later.join();
  ASSERT_EQ(r.code, 0) << r.err;
  const auto events = lifecycle(r.err);
  EXPECT_TRUE(in_order(events, {"loop started", "loop ended", "game data loaded",
                                "loop started", "audio ", "loop ended", "display dropped"}))
      << r.err;
  EXPECT_EQ(count_prefix(events, "window made"), 0);
  EXPECT_EQ(count_prefix(events, "platform: window"), 1);
}

}  // namespace
}  // namespace qn
