// The program itself with SDL's disk audio driver: a battle (a replay) under
// the offscreen video driver leaves a raw output file that is not silent.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>
#include "tests/support/test_dirs.h"

extern char** environ;

namespace qn {
namespace {

namespace fs = std::filesystem;

using qn::test::build_dir;

// Runs argv with extra environment entries; stops it with SIGINT (which SDL
// turns into a quit) once `done` holds, or after `limit` seconds. Returns
// the exit status. (A loaded machine, or a sanitizer build, runs slowly: the
// test waits for the output it needs rather than for a fixed time.)
int run_until(const std::vector<std::string>& argv, const std::vector<std::string>& env,
              const std::function<bool()>& done, double limit) {
  std::vector<std::string> env_text = env;
  for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : env_text) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) return -1;
  const auto start = std::chrono::steady_clock::now();
  while (!done() && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < limit) {
    int early = 0;
    if (::waitpid(pid, &early, WNOHANG) == pid) return early;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ::kill(pid, SIGINT);
  int status = 0;
  for (int i = 0; i < 100; ++i) {  // up to 10 s to end on its own
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

TEST(DiskAudio, ABattleLeavesANonSilentRawFile) {
  std::string t = (fs::temp_directory_path() / "qn-disk-audio-XXXXXX").string();
  ASSERT_NE(::mkdtemp(t.data()), nullptr);
  const fs::path home = t;
  const fs::path data = build_dir() / "standin" / "data.bin";

  // A record of the first stage, made by the simulator's autopilot.
  std::ofstream(home / "qn.ini", std::ios::binary) << "[Option]\nRecAllStage=1\n";
  const std::string sim = (build_dir() / "tools" / "qn-sim").string() + " --data '" + data.string() +
                          "' --frames 1500 --autopilot --record '" + home.string() + "' > /dev/null";
  ASSERT_EQ(std::system(sim.c_str()), 0);
  ASSERT_TRUE(fs::exists(home / "rec" / "stage01.rec"));

  const fs::path raw = home / "out.raw";
  // More than a second of f32 stereo at 44100 Hz with some sound in it.
  const auto enough = [&raw] {
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (b.size() <= 2u * 44100u * 4u) return false;
    for (std::size_t i = 0; i + 4 <= b.size(); i += 4) {
      float f;
      std::memcpy(&f, b.data() + i, 4);
      if (f != 0.0f) return true;
    }
    return false;
  };
  const int status = run_until({(build_dir() / "qnplus").string(), "--data", data.string(), "--home", home.string(),
                              "--replay", "rec/stage01.rec"},
                             {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + raw.string(),
                              "QN_LOG=warn",
                              // This test is about the sound: the leak check of a sanitizer
                              // build belongs to the program's own tests.
                              "ASAN_OPTIONS=detect_leaks=0"},
                             enough, 60.0);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // Raw f32 stereo at 44100 Hz, as the device was opened.
  std::ifstream in(raw, std::ios::binary);
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::size_t n = bytes.size() / 4;
  ASSERT_GT(n, 2u * 44100u);  // more than a second of output
  std::vector<float> samples(n);
  std::memcpy(samples.data(), bytes.data(), n * 4);
  double sum = 0.0;
  float peak = 0.0f;
  for (float s : samples) {
    ASSERT_TRUE(std::isfinite(s));
    sum += static_cast<double>(s) * s;
    peak = std::max(peak, std::fabs(s));
  }
  const double rms = std::sqrt(sum / static_cast<double>(n));
  EXPECT_GT(rms, 0.0);
  EXPECT_LE(peak, 1.0f);
  std::printf("out.raw: %zu frames, RMS %.5f, peak %.4f\n", n / 2, rms, peak);
  fs::remove_all(home);
}

}  // namespace
}  // namespace qn
