/*
 * Runs load_profile on home folders in different states and checks the settings, score tables and
 * replay names it leaves in the game state. The cases are a home that does not exist, one with an
 * older profile and its scores, a second start on that same home, and a home that cannot be
 * created. fresh_home() gives a path with nothing on disk behind it, and write() puts files there
 * before the load.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "shooter/game/profile/load_profile.h"
#include "shooter/game/profile/profile.h"
#include "shooter/game/score_table/score_table.h"
#include "shooter/game/task/game_state.h"

namespace qn {
namespace {

namespace fs = std::filesystem;

// Removes the folder two levels above the home, so neither the home nor its parent exists and the
// load has to create the whole chain.
fs::path fresh_home(const std::string& name) {
  const fs::path home = fs::path(testing::TempDir()) / ("qn_load_" + name) / "nested" / "home";
  fs::remove_all(home.parent_path().parent_path());
  return home;
}

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

TEST(LoadProfile, EmptyHomeGetsItsFoldersAndDefaultTables) {
  auto s = std::make_unique<GameState>();
  // Names left from earlier play; the load must clear both.
  s->pending_replay = "rec/old.rec";
  s->last_replay = "rec/older.rec";
  const fs::path home = fresh_home("empty");
  load_profile(*s, home);
  EXPECT_EQ(s->home, home);
  EXPECT_TRUE(fs::is_directory(home / "rec"));
  EXPECT_EQ(s->profile.path, home / "qn.ini");
  EXPECT_TRUE(s->profile.sections.empty());
  EXPECT_FALSE(fs::exists(home / "qn.ini"));  // written only by the options screen
  EXPECT_TRUE(s->settings_store.key_values.empty());
  EXPECT_EQ(s->hd_arena, 0);
  EXPECT_EQ(fs::file_size(home / "qn.sco"), 12u + 136u);
  EXPECT_EQ(fs::file_size(home / "qn-hd.sco"), 12u + 168u);
  EXPECT_FALSE(s->score_tables[0].hd);
  EXPECT_TRUE(s->score_tables[1].hd);
  for (const ScoreTable& t : s->score_tables) {
    EXPECT_EQ(t.entries[0].score, 80000u);
    EXPECT_EQ(t.rule_key, s->rule_key);
    EXPECT_EQ(t.new_entry, -1);
  }
  EXPECT_EQ(s->pending_replay, "");
  EXPECT_EQ(s->last_replay, "");
  EXPECT_EQ(s->option_bits & 0x3u, 0u);
}

TEST(LoadProfile, OlderProfileScoresAndTheHdArena) {
  auto s = std::make_unique<GameState>();
  const fs::path home = fresh_home("older");
  // A score line holds the score and then two numbers, with the name under its own key: "1=123456
  // 9 4" and "1name=QNV" become one entry. Lines with a score alone are accepted too.
  write(home / "qn.ini",
        "[Option]\r\nRecAllStage=1\r\nAppPause=0\r\n[Score]\r\n1=123456 9 4\r\n1name=QNV\r\n2=100000\r\n3=90000\r\n"
        "4=1000\r\n5=900\r\n6=800\r\n7=700\r\n8=600 2 1\r\n8name=END\r\n");
  write(home / "qn-vode.ini", "[game]\narena = HD\n");
  load_profile(*s, home);
  EXPECT_EQ(s->hd_arena, 1);
  // RecAllStage=1 sets bit 0x1, and AppPause=0 leaves bit 0x2 clear.
  EXPECT_EQ(s->option_bits & 0x3u, 0x1u);
  // The HD table is first when the HD arena is chosen.
  EXPECT_TRUE(s->score_tables[0].hd);
  const ScoreTable& classic = s->score_tables[1];
  EXPECT_FALSE(classic.hd);
  EXPECT_EQ(classic.entries[0], (ScoreEntry{123456, 0, 9, 4, {'Q', 'N', 'V', 0}}));
  EXPECT_EQ(classic.entries[7], (ScoreEntry{600, 0, 2, 1, {'E', 'N', 'D', 0}}));
  // The older scores go to the classic table alone; the HD table starts from the defaults.
  EXPECT_EQ(s->score_tables[0].entries[0].score, 80000u);
  // qn.ini itself is left as it was.
  std::ifstream in(home / "qn.ini", std::ios::binary);
  // The carriage return is the proof: a rewritten profile would have bare newlines.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}).substr(0, 10), "[Option]\r\n");

  // Next start: qn.sco exists, the older scores are not read again.
  write(home / "qn.ini", "[Score]\n1=5 5 5\n");
  // A value that only begins with hd does not choose the HD arena.
  write(home / "qn-vode.ini", "[game]\narena = hdx\n");
  auto again = std::make_unique<GameState>();
  load_profile(*again, home);
  EXPECT_EQ(again->hd_arena, 0);
  EXPECT_FALSE(again->score_tables[0].hd);
  EXPECT_EQ(again->score_tables[0].entries[0].score, 123456u);
}

TEST(LoadProfile, HomeThatCannotBeMadeFallsBackToDefaults) {
  const fs::path base = fresh_home("blocked").parent_path();
  // A regular file now stands where the parent folder of the home should be, so creating the home
  // fails.
  write(base, "a file in the way");
  auto s = std::make_unique<GameState>();
  testing::internal::CaptureStderr();
  load_profile(*s, base / "home");
  // The captured text is dropped unchecked; the capture only keeps it out of the test log.
  testing::internal::GetCapturedStderr();
  // The tables keep their files, so a later save tries again.
  EXPECT_EQ(s->score_tables[0].path, base / "home" / "qn.sco");
  EXPECT_EQ(s->score_tables[1].path, base / "home" / "qn-hd.sco");
  EXPECT_EQ(s->score_tables[0].entries[0].score, 80000u);
  EXPECT_EQ(s->score_tables[1].entries[7].score, 10000u);
}

}  // namespace
}  // namespace qn
