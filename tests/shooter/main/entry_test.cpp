#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/image/png.h"
#include "shooter/main/entry.h"
#include "shooter/main/game_app.h"
#include "shooter/main/headless.h"
#include "shooter/main/run_loop.h"
#include "tests/shooter/main/program_run.h"

extern char** environ;

namespace qn {
namespace {
namespace fs = std::filesystem;
using test::ProgramRun;
using test::run_qnplus;
using test::slurp_file;
using test::standin_data;

// The folder also serves as --home in most of the runs, which keeps settings and output inside it
// until TearDown deletes the lot.
class EntryFiles : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so it needs a writable string; dir_ takes the
    // finished name only after the call succeeds.
    std::string tmpl = (fs::temp_directory_path() / "qn-entry-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  void write(const fs::path& p, std::string_view bytes) {
    // Binary mode and string_view keep the bytes exactly as given. The stream closes on return, so
    // a program started afterwards reads the complete file.
    std::ofstream out(p, std::ios::binary);
    out << bytes;
  }
  fs::path dir_;
};

// The table holds the eight combinations. When headless, data decides before the screenshot does:
// with data it is the game either way, and the picture road needs a screenshot and no data. With a
// window the screenshot changes nothing.
TEST(EntryRoad, ChosenFromHeadlessDataAndScreenshot) {
  struct Case {
    bool headless, data, screenshot;
    Road want;
  };
  const Case cases[] = {
      {true, true, false, Road::HeadlessGame},       {true, true, true, Road::HeadlessGame},
      {true, false, false, Road::HeadlessGame},      {true, false, true, Road::HeadlessPicture},
      {false, false, false, Road::DataMissingWindow}, {false, false, true, Road::DataMissingWindow},
      {false, true, false, Road::WindowedGame},       {false, true, true, Road::WindowedGame},
  };
  for (const Case& c : cases) {
    LaunchOptions o;
    o.headless = c.headless;
    // A false in the table leaves the optional unset, which is how the options say that nothing
    // was given.
    if (c.data) o.data = DataSource{DataKind::Loose, "data.bin"};
    if (c.screenshot) o.screenshot = "out.png";
    EXPECT_EQ(choose_road(o), c.want) << c.headless << c.data << c.screenshot;
  }
}

// The expected lists fix the search order: home goes right behind the working directory, or to the
// front if that is not listed, and the other folders keep their order.
TEST_F(EntryFiles, HomeFolderJoinsTheSearchOnce) {
  const fs::path cwd = dir_ / "cwd", exe = dir_ / "exe", downloads = dir_ / "dl", home = dir_ / "home";
  // The folders have to exist, since two spellings such as cwd/./../cwd and cwd can only be
  // matched as one folder on disk when it is really there.
  for (const fs::path& p : {cwd, exe, downloads, home}) fs::create_directory(p);
  using L = std::vector<fs::path>;
  // After the working directory's entry.
  EXPECT_EQ(data_folders_with_home(home, {cwd, exe, downloads}, cwd), (L{cwd, home, exe, downloads}));
  // First when the working directory is not listed.
  EXPECT_EQ(data_folders_with_home(home, {exe, downloads}, cwd), (L{home, exe, downloads}));
  // Already listed under another spelling: unchanged, searched once.
  EXPECT_EQ(data_folders_with_home(cwd / "." / ".." / "cwd", {cwd, exe}, cwd), (L{cwd, exe}));
  // A relative home matches an absolute entry, and the spelling already in the list is the one
  // kept.
  EXPECT_EQ(data_folders_with_home(".", {fs::current_path()}, fs::current_path()), (L{fs::current_path()}));
  // A home that does not exist is compared as written.
  EXPECT_EQ(data_folders_with_home(dir_ / "nothing", {cwd}, cwd), (L{cwd, dir_ / "nothing"}));
  // With nothing to search, home alone makes the list.
  EXPECT_EQ(data_folders_with_home(home, {}, cwd), (L{home}));
}

// The kind starts as Loose and changes to Zip only for the file that begins with the archive
// signature. A file too short for the signature, an absent one, a pipe and a folder stay Loose
// without an error, and the path is left as given.
TEST_F(EntryFiles, GivenArchiveIsTakenAsArchive) {
  // Two letters, two escapes and four letters make the 8 bytes. The r after \x04 is no hex digit,
  // so the escape ends where it should.
  write(dir_ / "qn108.zip", std::string("PK\x03\x04rest", 8));
  write(dir_ / "data.bin", "not an archive");
  write(dir_ / "one", "P");
  // Opening a pipe for reading normally blocks until someone writes to it, and nobody does here,
  // so a classifier that simply opened it would hang the test.
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    DataKind want;
  };
  for (const Case& c : {Case{"qn108.zip", DataKind::Zip}, Case{"data.bin", DataKind::Loose},
                        Case{"one", DataKind::Loose}, Case{"missing", DataKind::Loose}, Case{"fifo", DataKind::Loose},
                        Case{".", DataKind::Loose}}) {
    DataSource d{DataKind::Loose, dir_ / c.name};
    classify_given_data(d);
    EXPECT_EQ(d.kind, c.want) << c.name;
    EXPECT_EQ(d.path, dir_ / c.name);
  }
}

// The address comes from download_page(), so a new download page needs no change in this text.
TEST(EntryText, NoDataErrorNamesTheDownloadPage) {
  EXPECT_EQ(no_data_error_text(), "data.bin がオープンできません (no data.bin or qn108.zip found; get qn108.zip from " +
                                      std::string(download_page()) + ")");
}

// Exit code 0 is success, 1 a fatal error and 2 a bad command line. Arguments are judged from left
// to right: --version followed by a bad word prints the version, while the bad word first gives
// the usage text on the error stream.
TEST_F(EntryFiles, ProgramExitCodesAndOutput) {
  const std::string usage(usage_text()), version(version_line());
  const std::string no_data = "ERROR: " + no_data_error_text() + "\n";
  // This file exists during all the rows, yet plain --headless still expects the no-data error;
  // only the rows naming it by QN_DATA or --data get as far as rejecting its content.
  write(dir_ / "data.bin", "stand-in");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    int code;
    std::string out, err;  // "*" for any non-empty error line
  };
  const Case cases[] = {
      {{"--version"}, {}, 0, version, ""},
      {{"--version", "bad"}, {}, 0, version, ""},
      {{"bad", "--version"}, {}, 2, "", usage},
      {{"--size", "800X600"}, {}, 2, "", usage},
      {{"--frames"}, {}, 2, "", usage},
      {{"--headless"}, {}, 1, "", no_data},
      {{"--headless", "--screenshot", (dir_ / "x.png").string()}, {}, 0, "saved " + (dir_ / "x.png").string() + "\n", ""},
      {{"--headless"}, {"QN_DATA=" + (dir_ / "data.bin").string()}, 1, "", "*"},
      {{"--data", (dir_ / "data.bin").string()}, {}, 1, "", "*"},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& a : c.args) name += a + " ";
    SCOPED_TRACE(name);
    const ProgramRun r = run_qnplus(c.args, c.env, dir_);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, c.out);
    // The wording of the loader's error is left open, but it must differ from the no-data text,
    // which shows that the named file was tried. rfind with position 0 is a starts-with test.
    if (c.err == "*") {
      EXPECT_EQ(r.err.rfind("ERROR: ", 0), 0u) << r.err;
      EXPECT_NE(r.err, no_data);
    } else {
      EXPECT_EQ(r.err, c.err);
    }
  }
  // Without data the headless screenshot is the data-missing screen's.
  auto png = read_png((dir_ / "x.png").string());
  // The screenshot row in the table wrote this picture, so the loop has to come first. That row
  // gives no --size, so 1280x720 is the default.
  ASSERT_TRUE(png.ok()) << png.error();
  EXPECT_EQ(png->width, 1280u);
  EXPECT_EQ(png->height, 720u);
}

// Shot skips the title's opening, opens the arena choice and starts the
// battle, whose first step is step 5.
const std::string kTitleToBattle = "0-0:z,2-2:z,4-4:z";

// The second row shows that --render-scale does not shrink the saved picture: at scale 0.5 the
// file is still 640x480. The script holds z up to step 119, the last of the 120 steps.
TEST_F(EntryFiles, HeadlessScreenshotOfTheBattle) {
  ASSERT_TRUE(fs::exists(standin_data())) << standin_data();
  struct Case {
    std::vector<std::string> extra;
    std::uint32_t width, height;
  };
  const Case cases[] = {{{}, 1280, 720}, {{"--size", "640x480", "--render-scale", "0.5"}, 640, 480}};
  for (const Case& c : cases) {
    // The width in the name gives each row its own file, so a picture left by the first run cannot
    // pass for the second's.
    const fs::path shot = dir_ / ("shot-" + std::to_string(c.width) + ".png");
    std::vector<std::string> args = {"--headless", "--data", standin_data().string(), "--home", dir_.string(),
                                     "--frames", "120", "--script", kTitleToBattle + ",4-119:z", "--screenshot", shot.string()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const ProgramRun r = run_qnplus(args, {}, dir_);
    SCOPED_TRACE(c.width);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "saved " + shot.string() + "\n");
    auto png = read_png(shot.string());
    ASSERT_TRUE(png.ok()) << png.error();
    EXPECT_EQ(png->width, c.width);
    EXPECT_EQ(png->height, c.height);
    // Four bytes a pixel, so 1280x720 gives 3686400. The assertion also guards the loop below,
    // which reads pixel 0 and walks in steps of four.
    ASSERT_EQ(png->rgba.size(), std::size_t{c.width} * c.height * 4);
    std::size_t differing = 0;
    // Starts at the second pixel and compares red, green and blue with the first one; alpha is
    // left out.
    for (std::size_t i = 4; i < png->rgba.size(); i += 4) {
      differing += std::memcmp(&png->rgba[i], &png->rgba[0], 3) != 0;
    }
    EXPECT_GT(differing, 100u) << "the picture is one colour";
  }
}

// Two runs with the same data, script and home folder must log identical hashes, so a battle must
// not depend on the clock, on unseeded random numbers or on what the earlier run left in the home
// folder.
TEST_F(EntryFiles, HeadlessHashLogIsTheSameEveryRun) {
  ASSERT_TRUE(fs::exists(standin_data())) << standin_data();
  std::string logs[2];
  for (int run = 0; run < 2; ++run) {
    const fs::path log = dir_ / ("run" + std::to_string(run) + ".log");
    const ProgramRun r = run_qnplus({"--headless", "--data", standin_data().string(), "--home", dir_.string(),
                                     "--frames", "125", "--script", kTitleToBattle + ",15-85:left,4-124:z", "--hash-log", log.string()},
                                    {}, dir_);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    logs[run] = slurp_file(log);
  }
  // The battle starts at step 5, so 125 steps log 120 lines. The count also keeps two empty logs
  // from passing as equal.
  EXPECT_EQ(std::count(logs[0].begin(), logs[0].end(), '\n'), 120);
  EXPECT_EQ(logs[0], logs[1]);
}

// Each failure ends with code 1 and a single error line, and where the rows spell out the path,
// that line begins with it.
TEST_F(EntryFiles, HeadlessFatalErrors) {
  ASSERT_TRUE(fs::exists(standin_data())) << standin_data();
  const std::string data = standin_data().string();
  const fs::path nowhere = dir_ / "no-such-folder" / "h.log";
  struct Case {
    std::vector<std::string> args;
    std::string err_start;
  };
  const Case cases[] = {
      {{"--headless", "--data", data, "--hash-log", nowhere.string()}, "ERROR: " + nowhere.string() + ": "},
      {{"--headless", "--data", data, "--perf", (dir_ / "no-such-folder" / "p.csv").string()},
       "ERROR: " + (dir_ / "no-such-folder" / "p.csv").string() + ": No such file or directory\n"},
      {{"--headless", "--data", (dir_ / "missing.bin").string()}, "ERROR: data.bin がオープンできません"},
      {{"--headless", "--data", data, "--screenshot", (dir_ / "no-such-folder" / "s.png").string()}, "ERROR: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> args = c.args;
    // Added to each row here, so the rows list only what makes them fail.
    args.insert(args.end(), {"--home", dir_.string()});
    const ProgramRun r = run_qnplus(args, {}, dir_);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.rfind(c.err_start, 0), 0u) << r.err;
    // The first line break must be the last character. An empty text would pass too, since npos
    // equals 0 - 1 in size_t, so this relies on the start check above.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
  // An output path in a folder that does not exist is an error; the program does not create the
  // folder.
  EXPECT_FALSE(fs::exists(dir_ / "no-such-folder"));
}

TEST_F(EntryFiles, HeadlessBenchPrintsItsLine) {
  ASSERT_TRUE(fs::exists(standin_data())) << standin_data();
  const ProgramRun r = run_qnplus({"--headless", "--data", standin_data().string(), "--home", dir_.string(),
                                   "--frames", "10", "--size", "320x240", "--bench", "0.5"},
                                  {}, dir_);
  ASSERT_EQ(r.code, 0) << r.err;
  unsigned fps = 0, w = 0, h = 0, ticks = 0;
  // Room for the 15 characters that %15s may store and the closing zero. The seconds are read as
  // text so that their printed form, 0.5, can be compared.
  char secs[16] = {};
  ASSERT_EQ(std::sscanf(r.out.c_str(), "bench: %u frames/s uncapped at %ux%u (%u ticks in %15s s)", &fps, &w, &h,
                        &ticks, secs),
            5)
      << r.out;
  EXPECT_EQ(w, 320u);
  EXPECT_EQ(h, 240u);
  EXPECT_STREQ(secs, "0.5");
  EXPECT_GT(ticks, 0u);
  EXPECT_EQ(r.out.back(), '\n');
}

// The rate is rounded to a whole number, 181.6 to 182 and 59.4 to 59. The seconds lose needless
// decimals, so 5.0 prints as 5, while 2.5, 120 and -1 stay as they are.
TEST(EntryHeadless, BenchLineFormat) {
  EXPECT_EQ(bench_line(181.6, 1280, 720, 290, 5.0), "bench: 182 frames/s uncapped at 1280x720 (290 ticks in 5 s)\n");
  EXPECT_EQ(bench_line(59.4, 640, 480, 0, 2.5), "bench: 59 frames/s uncapped at 640x480 (0 ticks in 2.5 s)\n");
  EXPECT_EQ(bench_line(0, 8, 8, 0, 0.1), "bench: 0 frames/s uncapped at 8x8 (0 ticks in 0.1 s)\n");
  EXPECT_EQ(bench_line(33.4, 8, 8, 588, 10), "bench: 33 frames/s uncapped at 8x8 (588 ticks in 10 s)\n");
  EXPECT_EQ(bench_line(0, 8, 8, 0, 120), "bench: 0 frames/s uncapped at 8x8 (0 ticks in 120 s)\n");
  EXPECT_EQ(bench_line(0, 8, 8, 0, -1), "bench: 0 frames/s uncapped at 8x8 (0 ticks in -1 s)\n");
}

TEST(EntryHeadless, ScriptedInputHoldsTheScriptsKeys) {
  // An entry is first step, last step and key, with both ends included. Step 7 therefore lies in
  // 5-9 and in 7-7 and holds keys 0 and 12 together.
  const std::vector<ScriptEntry> script = {{5, 9, 0}, {7, 7, 12}, {3, 2, 1}, {0, 0, 26}};
  const InputState at0 = scripted_input(script, 0), at7 = scripted_input(script, 7), at10 = scripted_input(script, 10);
  EXPECT_EQ(at0.snapshot.keys[26], 1);
  EXPECT_EQ(at0.snapshot.keys[0], 0);
  EXPECT_EQ(at7.snapshot.keys[0], 1);
  EXPECT_EQ(at7.snapshot.keys[12], 1);
  // A last step below the first never holds its key.
  for (std::uint32_t step : {2u, 3u}) EXPECT_EQ(scripted_input(script, step).snapshot.keys[1], 0);
  // Step 10 is one past the end of the longest entry, 5-9, so no key is down.
  for (std::uint8_t k : at10.snapshot.keys) EXPECT_EQ(k, 0);
  // The script fills only the key snapshot; held keys, mouse and fingers stay empty.
  EXPECT_EQ(at7.held, 0u);
  EXPECT_FALSE(at7.mouse.has_value());
  EXPECT_TRUE(at7.snapshot.fingers.empty());
}

// The width follows the window's aspect at a height of 480: 1280 * 480 / 720 is 853.3, giving 853.
// It is kept within 270 and 1920, so 100x1000 gives 270 and not 48, and 10000x100 gives 1920. An
// empty window counts as square, 480.
TEST(EntryHeadless, LogicalWidthOfTheWindow) {
  struct Case {
    std::uint32_t w, h;
    float want;
  };
  for (const Case& c : {Case{1280, 720, 853}, Case{640, 480, 640}, Case{100, 1000, 270}, Case{10000, 100, 1920},
                        Case{0, 0, 480}, Case{1, 960, 270}}) {
    EXPECT_EQ(logical_width_for(c.w, c.h), c.want) << c.w << "x" << c.h;
  }
}

}  // namespace
}  // namespace qn

namespace qn {
namespace {

// What the start-up overrides must reach before the battle enters: with
// the arena chosen after the entry, both arenas played the same battle.
TEST_F(EntryFiles, ArenaChoiceReachesTheFirstBattle) {
  ASSERT_TRUE(fs::exists(standin_data())) << standin_data();
  // Returns the log's text, so a failed run is noted with EXPECT; ASSERT needs a function that
  // returns nothing. Each call needs its own name, or it could read the log of an earlier run.
  const auto hash_log = [&](const std::string& name, std::vector<std::string> extra, const fs::path& home) {
    const fs::path log = dir_ / (name + ".log");
    std::vector<std::string> args = {"--headless", "--data", standin_data().string(), "--home", home.string(),
                                     "--frames", "95", "--script", kTitleToBattle + ",5-94:left,5-94:z",
                                     "--hash-log", log.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    const ProgramRun r = run_qnplus(args, {}, dir_);
    EXPECT_EQ(r.code, 0) << r.err;
    return slurp_file(log);
  };
  const std::string classic = hash_log("classic", {"--arena", "classic"}, dir_);
  const std::string hd = hash_log("hd", {"--arena", "hd"}, dir_);
  // Steps 5 to 94 make 90 lines for both arenas, so the difference found below lies in the hashes
  // and not in the length.
  EXPECT_EQ(std::count(hd.begin(), hd.end(), '\n'), 90);
  EXPECT_EQ(std::count(classic.begin(), classic.end(), '\n'), 90);
  EXPECT_NE(classic, hd);
  // The settings file's arena is read from the home folder; the command
  // line replaces it.
  const fs::path home = dir_ / "home";
  // A separate home, so the arena in its settings file cannot reach the runs that use dir_ as
  // home.
  fs::create_directory(home);
  write(home / "qn-vode.ini", "[game]\narena = hd\n");
  EXPECT_EQ(hash_log("from-file", {}, home), hd);
  EXPECT_EQ(hash_log("file-and-option", {"--arena", "classic"}, home), classic);
  // The HD arena follows the window's aspect from the first step.
  EXPECT_NE(hash_log("hd-square", {"--arena", "hd", "--size", "480x480"}, dir_), hd);
  // The classic arena plays the same battle whatever the window's shape.
  EXPECT_EQ(hash_log("classic-square", {"--arena", "classic", "--size", "480x480"}, dir_), classic);
}

// Too wide, too high and both at once are refused, for a screenshot as well as for the bench.
// 100000x100000 is ten thousand million pixels, more than 32 bits can count.
TEST_F(EntryFiles, PictureSizeTheGpuCannotRenderIsFatalBeforeRendering) {
  ASSERT_TRUE(fs::exists(standin_data())) << standin_data();
  struct Case {
    std::string size;
    std::vector<std::string> job;
  };
  const fs::path shot = dir_ / "big.png";
  const Case cases[] = {
      {"20000x10", {"--screenshot", shot.string()}},
      {"10x20000", {"--screenshot", shot.string()}},
      {"100000x100000", {"--screenshot", shot.string()}},
      {"20000x10", {"--bench", "0.1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::vector<std::string> args = {"--headless", "--data", standin_data().string(), "--home", dir_.string(),
                                     "--frames", "2", "--size", c.size};
    args.insert(args.end(), c.job.begin(), c.job.end());
    const ProgramRun r = run_qnplus(args, {}, dir_);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    // The text stops before the limit itself, because that number depends on the GPU.
    EXPECT_EQ(r.err.rfind("ERROR: the picture size " + c.size + " is beyond the GPU's limit of ", 0), 0u) << r.err;
    EXPECT_FALSE(fs::exists(shot));
  }
  // Without a screenshot nothing is drawn, so any size runs the steps.
  const ProgramRun r = run_qnplus({"--headless", "--data", standin_data().string(), "--home", dir_.string(),
                                   "--frames", "2", "--size", "100000x100000"},
                                  {}, dir_);
  EXPECT_EQ(r.code, 0) << r.err;
}

// Zero, negative and not-a-number times still exit with 0 and report no ticks and a rate of 0, so
// no division by an empty time shows up as inf or nan.
TEST_F(EntryFiles, BenchTakesAnyNumberAndNoTimeIsNoRate) {
  ASSERT_TRUE(fs::exists(standin_data())) << standin_data();
  for (const char* secs : {"0", "-1", "nan", "-inf"}) {
    SCOPED_TRACE(secs);
    const ProgramRun r = run_qnplus({"--headless", "--data", standin_data().string(), "--home", dir_.string(),
                                     "--frames", "3", "--size", "64x64", "--bench", secs},
                                    {}, dir_);
    ASSERT_EQ(r.code, 0) << r.err;
    // Compared only up to the seconds, which leaves open how nan and -inf are printed.
    EXPECT_EQ(r.out.rfind("bench: 0 frames/s uncapped at 64x64 (0 ticks in ", 0), 0u) << r.out;
  }
}

}  // namespace
}  // namespace qn
