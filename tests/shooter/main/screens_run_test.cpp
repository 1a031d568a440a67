// The screens as the program shows them: headless pictures of the title,
// the viewer and the data-missing screen.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/image/png.h"
#include "tests/shooter/main/program_run.h"

namespace qn {
namespace {
namespace fs = std::filesystem;

class ScreensRun : public testing::Test {
 protected:
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "qn-screens-XXXXXX").string();
    ASSERT_NE(::mkdtemp(t.data()), nullptr);
    dir_ = t;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// Distinct colours of a sample of the pixels (up to 64): a screen shows
// more than its background.
std::size_t distinct_colours(const std::vector<std::uint8_t>& rgba) {
  std::vector<std::uint32_t> seen;
  for (std::size_t i = 0; i + 3 < rgba.size() && seen.size() < 64; i += 4 * 7) {
    std::uint32_t c;
    std::memcpy(&c, &rgba[i], 4);
    if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
  }
  return seen.size();
}

TEST_F(ScreensRun, HeadlessPicturesOfTheTitleAndTheViewer) {
  const std::string data = test::standin_data().string();
  ASSERT_TRUE(fs::exists(data));
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"title", {"--frames", "800"}},
      {"viewer", {"--viewer", "--frames", "60"}},
      {"viewer-text", {"--viewer", "--frames", "60", "--script", "0-0:left"}},
  };
  std::vector<std::vector<std::uint8_t>> pictures;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path shot = dir_ / (std::string(c.name) + ".png");
    std::vector<std::string> args = {"--headless", "--data", data, "--home", dir_.string(), "--screenshot",
                                     shot.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const test::ProgramRun r = test::run_qnplus(args, {}, dir_);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "saved " + shot.string() + "\n");
    auto png = read_png(shot.string());
    ASSERT_TRUE(png.ok()) << png.error();
    EXPECT_EQ(png->width, 1280u);
    EXPECT_EQ(png->height, 720u);
    EXPECT_GT(distinct_colours(png->rgba), 8u);
    pictures.push_back(png->rgba);
  }
  EXPECT_NE(pictures[0], pictures[1]);
  EXPECT_NE(pictures[1], pictures[2]);
}

TEST_F(ScreensRun, HeadlessPictureWithoutDataIsTheDataMissingScreen) {
  const fs::path shot = dir_ / "data-missing.png";
  const test::ProgramRun r = test::run_qnplus({"--headless", "--home", dir_.string(), "--screenshot", shot.string()}, {}, dir_);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "saved " + shot.string() + "\n");
  auto png = read_png(shot.string());
  ASSERT_TRUE(png.ok()) << png.error();
  ASSERT_EQ(png->width, 1280u);
  // "QUENVAR" in yellow on the title line (logical y 112..128, x 256..368:
  // 1.5 times that, 160 from the left).
  int yellow = 0;
  for (int y = 168; y < 192; ++y)
    for (int x = 544; x < 712; ++x) {
      const std::uint8_t* p = &png->rgba[(static_cast<std::size_t>(y) * 1280 + x) * 4];
      yellow += p[0] > 200 && p[1] > 170 && p[2] < 80;
    }
  EXPECT_GT(yellow, 100);
  EXPECT_FALSE(fs::exists(dir_ / "data.bin"));
}

// By keys alone: shot through the title into a classic battle, the ship
// flown into a game over (the scenario of the record tests), shot presses
// through the name entry, and the title again with the entry in the table.
TEST_F(ScreensRun, KeysTakeAPlayerFromTheTitleThroughNameEntryBackToTheTitle) {
  const std::string data = test::standin_data().string();
  std::string script = "0-0:z,2-2:z,4-4:z,135-3990:z,135-2005:left,3005-3990:right";
  for (int step = 4100; step <= 4200; step += 20) script += "," + std::to_string(step) + "-" + std::to_string(step) + ":z";
  const fs::path home = dir_ / "home", log = dir_ / "hash.log";
  fs::create_directories(home);
  constexpr int kFrames = 5200;
  const test::ProgramRun r =
      test::run_qnplus({"--headless", "--data", data, "--home", home.string(), "--frames", std::to_string(kFrames),
                        "--script", script, "--hash-log", log.string()},
                       {"QN_LOG=info"}, dir_);
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_NE(r.err.find("game over at stage 1"), std::string::npos) << r.err;
  // One hash line per battle step: the battle began at step 5 and was over
  // well before the run ended, on the title.
  std::ifstream in(log);
  const auto lines = std::count(std::istreambuf_iterator<char>(in), {}, '\n');
  EXPECT_GT(lines, 3000);
  EXPECT_LT(lines + 5 + 500, kFrames);
  // The entered run is in the classic table under a name of its own.
  std::ifstream sco(home / "qn.sco", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(sco)), {});
  ASSERT_EQ(bytes.size(), 12u + 136u);
  int named = 0;
  for (int row = 0; row < 8; ++row) {
    const std::string name = bytes.substr(12 + 8 + 16 * row + 12, 3);
    named += name != "---";
  }
  EXPECT_EQ(named, 1);
}

}  // namespace
}  // namespace qn
