// The player's files through a whole run of the program: a run that visits
// the options screen and then chooses the arena, the two moments the game
// writes qn.ini and qn-vode.ini, never loses what they held.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "shooter/game/settings/settings.h"
#include "tests/shooter/main/program_run.h"

namespace qn {
namespace {
namespace fs = std::filesystem;

// The opening skipped, down twice to the options, left with x; on the title
// again the opening skipped, the arena opened, switched and chosen.
const char* const kOptionsThenArena = "0:z,2:down,4:down,6:z,200:x,450:z,470:z,480:down,490:z";

class PlayerFiles : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(test::standin_data())) << test::standin_data();
    std::string tmpl = (fs::temp_directory_path() / "qn-player-files-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    home_ = dir_ / "home";
    fs::create_directories(home_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(home_ / name, std::ios::binary) << bytes;
  }
  test::ProgramRun run() const {
    return test::run_qnplus({"--headless", "--data", test::standin_data().string(), "--home", home_.string(),
                             "--frames", "520", "--script", kOptionsThenArena},
                            {}, dir_);
  }
  fs::path dir_, home_;
};

TEST_F(PlayerFiles, SettingsThatAreNotUtf8KeepTheirBytes) {
  // One Latin-1 byte in a comment and one in a value.
  put("qn-vode.ini", "# caf\xE9\n[display]\nwidth = 800\n[game]\narena = hd\n[player]\nname = Jos\xE9\n");
  const test::ProgramRun r = run();
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("[warn]"), std::string::npos) << r.err;
  const Settings after = settings_load(home_ / "qn-vode.ini");
  EXPECT_EQ(settings_get(after, "display.width"), "800");
  EXPECT_EQ(settings_get(after, "game.arena"), "classic");  // switched from hd
  EXPECT_EQ(settings_get(after, "player.name"), "Jos\xE9");
  // The options screen wrote its keys beside them.
  EXPECT_EQ(settings_get(after, "display.height"), "720");
}

TEST_F(PlayerFiles, FilesTooLargeToReadAreLeftAsTheyWere) {
  // A 5 MiB qn.ini, a 2 MiB qn-vode.ini: each beyond what is read. The
  // other file of the home is written, which shows the run went through the
  // options screen and the arena choice.
  const std::string profile = "[Option]\nBGMVolume=3\n[TriggerMap]\nKeyboard=7 6 5 4 3 2 1 0\n" +
                              std::string(5u << 20, ';') + "\n[Score]\n1st=100\n";
  const std::string settings = "[display]\nwidth = 800\n#" + std::string(2u << 20, '-') + "\n";
  struct Case {
    const char* large;
    std::string bytes;
    const char* other;
    const char* written;  // what the other file holds after the run
  };
  const Case cases[] = {{"qn.ini", profile, "qn-vode.ini", "[game]\narena = hd\n"},
                        {"qn-vode.ini", settings, "qn.ini", "[Option]\nBGMVolume="}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.large);
    fs::remove_all(home_);
    fs::create_directories(home_);
    put(c.large, c.bytes);
    const test::ProgramRun r = run();
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(test::slurp_file(home_ / c.large), c.bytes);
    EXPECT_NE(test::slurp_file(home_ / c.other).find(c.written), std::string::npos);
    // One warning, naming the file and why.
    EXPECT_EQ(r.err, "[warn] cannot read " + (home_ / c.large).string() +
                         ": file too large; it is kept as it is and not written in this run\n");
  }
}

}  // namespace
}  // namespace qn
