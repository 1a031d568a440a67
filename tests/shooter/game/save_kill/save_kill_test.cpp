// The save functions killed at random points: every file on disk is always
// a whole old or a whole new one, and what a next start reads is the real
// file, never a temporary left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "shooter/game/replay/replay.h"
#include "shooter/game/replay/replay_state.h"
#include "shooter/game/score_table/score_table.h"
#include "shooter/game/settings/file_replace.h"
#include "shooter/game/settings/settings.h"

namespace qn {
namespace {

namespace fs = std::filesystem;

// Contents of generation g: large enough that a write takes many blocks.
std::string pad_of(std::uint32_t g) {
  std::string s;
  for (int i = 0; i < 4000; ++i) s += std::to_string(g * 7919u + static_cast<std::uint32_t>(i) % 13u);
  return s;
}

std::vector<std::uint8_t> record_of(std::uint32_t g) {
  std::vector<std::uint8_t> b(48000);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(g * 31u + i * 7u);
  return b;
}

struct Files {
  fs::path dir, settings, scores, record;
  explicit Files(const fs::path& d)
      : dir(d), settings(d / "qn-vode.ini"), scores(d / "score_hd.dat"), record(d / "rec" / "temp.rec") {}
};

void save_generation(const Files& f, std::uint32_t g) {
  Settings s;
  s.path = f.settings;
  settings_set_u32(s, "kill.generation", g);
  settings_set_str(s, "kill.pad", pad_of(g));
  (void)settings_save(s);

  ScoreTable t = empty_score_table();
  t.path = f.scores;
  default_scores(t);
  t.entries[0].score = g;
  t.entries[0].time = g * 3u;
  (void)write_score_file(t);

  ReplayState r;
  r.mode = ReplayMode::Record;
  r.path = f.record;
  r.data = record_of(g);
  finish_record(r);
}

// The generation each file holds as its reader sees it; -1 when a file is
// missing or not one whole generation.
struct Seen {
  std::int64_t settings = -1, scores = -1, record = -1;
};

Seen read_back(const Files& f) {
  Seen seen;
  const Settings s = settings_load(f.settings);
  const std::uint32_t g = settings_get_u32(s, "kill.generation", 0xFFFFFFFFu);
  if (g != 0xFFFFFFFFu && settings_get(s, "kill.pad") == pad_of(g)) seen.settings = g;

  ScoreTable t = empty_score_table();
  t.path = f.scores;
  if (load_scores(t) && t.entries[0].time == t.entries[0].score * 3u) seen.scores = t.entries[0].score;

  std::ifstream in(f.record, std::ios::binary);
  const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), {});
  if (b.size() == 48000 && b == record_of(static_cast<std::uint32_t>((b[0] * 0xDF) & 0xFF))) {
    // record_of(g) starts with g * 31 mod 256; 223 is its inverse.
    seen.record = (b[0] * 0xDF) & 0xFF;
  }
  return seen;
}

TEST(SaveUnderKill, FilesAreAlwaysWholeOldOrNewOnes) {
  const Files f(fs::temp_directory_path() / ("qn_save_kill_" + std::to_string(::getpid())));
  fs::remove_all(f.dir);
  fs::create_directories(f.record.parent_path());
  save_generation(f, 0);
  ASSERT_EQ(read_back(f).settings, 0);
  ASSERT_EQ(read_back(f).scores, 0);
  ASSERT_EQ(read_back(f).record, 0);

  std::mt19937 rng(20261219);
  std::uint32_t next = 1;
  Seen last{0, 0, 0};
  int kills_mid_save = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  int runs = 0;
  for (; runs < 400 && std::chrono::steady_clock::now() < until; ++runs) {
    const std::uint32_t first = next;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (std::uint32_t g = first;; ++g) save_generation(f, g);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 20000));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    const Seen now = read_back(f);
    ASSERT_GE(now.settings, last.settings) << "run " << runs;
    ASSERT_GE(now.scores, last.scores) << "run " << runs;
    ASSERT_GE(now.record, 0) << "run " << runs;
    if (fs::exists(replace_temp_path(f.settings)) || fs::exists(replace_temp_path(f.scores)) ||
        fs::exists(replace_temp_path(f.record)))
      ++kills_mid_save;
    EXPECT_FALSE(fs::exists(f.scores.string() + ".broken")) << "run " << runs;
    last = now;
    // The next run starts past every generation written so far.
    next = static_cast<std::uint32_t>(std::max(now.settings, now.scores)) + 1;
  }
  // A save of the next start replaces a leftover temporary, and readers
  // read the real files only.
  save_generation(f, next);
  const Seen after = read_back(f);
  EXPECT_EQ(after.settings, next);
  EXPECT_EQ(after.scores, next);
  EXPECT_FALSE(fs::exists(replace_temp_path(f.settings)));
  EXPECT_FALSE(fs::exists(replace_temp_path(f.scores)));
  EXPECT_FALSE(fs::exists(replace_temp_path(f.record)));
  std::printf("%d runs, %d killed with a temporary file on disk, last generation %u\n", runs, kills_mid_save, next);
  EXPECT_GT(kills_mid_save, 0) << "no kill landed inside a save";
  fs::remove_all(f.dir);
}

}  // namespace
}  // namespace qn
