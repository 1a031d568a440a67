// End to end, by keys alone: the title's OPTION entry, a frame-rate cap, a
// volume and the shot key changed; both files written when the screen is
// left and read back by the next start; the new shot key fires in the battle.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/shell_run.h"

namespace {

namespace fs = std::filesystem;
using qn::test::build_dir;
using qn::test::slurp;
using ProgramRun = qn::test::ShellRun;

ProgramRun qnplus(const fs::path& home, int frames, const std::string& script, const fs::path& hash_log) {
  const std::string cmd = "SDL_AUDIODRIVER=dummy '" + (build_dir() / "qnplus").string() + "' --headless --data '" +
                          (build_dir() / "standin" / "data.bin").string() + "' --home '" + home.string() +
                          "' --frames " + std::to_string(frames) + " --script " + script + " --hash-log '" +
                          hash_log.string() + "'";
  return qn::test::run_shell(cmd);
}

// Skip the opening, down twice to OPTION, confirm; after both fades:
// DISPLAY, up to FPS CAP, twice right (VSYNC, 60); AUDIO, up to SE VOLUME,
// left (7); KB/M, down from EXIT to SHOT (KEY), then `bind` held; up to EXIT
// and cancel out to the title.
std::string to_options_and_back(const std::string& bind) {
  return "0:z,2:down,4:down,6:z,140:pagedown,142:up,144:up,146:up,148:up,150:right,152:right,154:pagedown,"
         "156:up,158:up,160:left,162:pagedown,164:down,166:" + bind + ",168:up,170:x";
}

// From the title that follows: skip its opening, GAME START, CLASSIC with
// `confirm` (the shot key), then hold `held` through the battle.
std::string battle(const std::string& confirm, const std::string& held) {
  std::string s = ",240:" + confirm + ",242:" + confirm + ",244:" + confirm;
  if (!held.empty()) s += ",250-419:" + held;
  return s;
}

struct Home {
  fs::path path;
  explicit Home(const std::string& name)
      : path(fs::temp_directory_path() / ("qn-options-e2e-" + name + "-" + std::to_string(::getpid()))) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Home() { fs::remove_all(path); }
};

TEST(OptionsEndToEnd, ChangedValuesSurviveARestartAndTheNewShotKeyFires) {
  Home rebound("e"), plain("z"), idle("idle");
  const ProgramRun a = qnplus(rebound.path, 420, to_options_and_back("e") + battle("e", "e"), rebound.path / "a.log");
  ASSERT_EQ(a.code, 0) << a.out;
  const std::string ini = slurp(rebound.path / "qn.ini");
  const std::string vode = slurp(rebound.path / "qn-vode.ini");
  EXPECT_NE(ini.find("SEVolume=7\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Keyboard=6 1 2 3 4 5 6 7\n"), std::string::npos) << ini;
  EXPECT_NE(vode.find("fps_cap = 60\n"), std::string::npos) << vode;

  // The same visit binding Z (no change) and shooting with Z: the battle
  // runs exactly as the one shooting with E.
  const ProgramRun z = qnplus(plain.path, 420, to_options_and_back("z") + battle("z", "z"), plain.path / "z.log");
  ASSERT_EQ(z.code, 0) << z.out;
  const std::string with_e = slurp(rebound.path / "a.log");
  ASSERT_GT(with_e.size(), 0u) << a.out;
  EXPECT_EQ(with_e, slurp(plain.path / "z.log"));
  // And without a held shot key the battle differs.
  const ProgramRun n = qnplus(idle.path, 420, to_options_and_back("z") + battle("z", ""), idle.path / "n.log");
  ASSERT_EQ(n.code, 0) << n.out;
  EXPECT_NE(with_e, slurp(idle.path / "n.log"));

  // The next start reads the values back and writes the same ones when its
  // options screen is left unchanged.
  const ProgramRun b = qnplus(rebound.path, 240, "0:e,2:down,4:down,6:e,140:x", rebound.path / "b.log");
  ASSERT_EQ(b.code, 0) << b.out;
  EXPECT_EQ(slurp(rebound.path / "qn.ini"), ini);
  EXPECT_NE(slurp(rebound.path / "qn-vode.ini").find("fps_cap = 60\n"), std::string::npos);
}

}  // namespace
