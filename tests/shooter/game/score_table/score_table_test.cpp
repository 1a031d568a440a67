/*
 * Checks the score table against files in the fixture's folder: ranking, screen text, file layout,
 * the import of older scores and the making of the HD file. The usual path fills a table with
 * default rows, inserts scores, saves, and loads into a second table, so the rows compared came
 * from the disk and not from memory. A file is a 12-byte header and one record per rule key, 136
 * bytes in a plain table and 168 in an HD one, which adds 4 bytes of arena size for each of the
 * eight rows.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shooter/game/profile/profile.h"
#include "shooter/game/score_table/score_table.h"
#include "tests/shooter/game/score_table/score_files.h"

namespace qn {
namespace {

using namespace score_test;

TEST_F(ScoreFiles, TwoRuleKeysKeepBothOnSave) {
  const std::uint64_t other = 0x0002000300000000ull;  // stock 3, extend 2
  ScoreTable a = table("qn.sco", false);
  default_scores(a);
  ASSERT_TRUE(write_score_file(a));
  ScoreTable b = table("qn.sco", false, other);
  EXPECT_FALSE(load_scores(b));  // no record for this key yet
  default_scores(b);
  insert_score(b, 55555, 100, 3, 1, name("BBB"), 640.0f, 480.0f);
  ASSERT_TRUE(save_scores(b));
  const Bytes file = read(dir / "qn.sco");
  // The count at offset 4 agrees with the size: two records of 136 bytes, each with 8 bytes ahead
  // of eight 16-byte rows.
  EXPECT_EQ(at32(file, 4), 2u);
  EXPECT_EQ(file.size(), 12u + 2 * 136u);

  // Saving the first key again replaces its record in place.
  insert_score(a, 90000, 7, 2, 0, name("AAA"), 640.0f, 480.0f);
  // Table a was filled before b's record reached the file and knows nothing of it. The save has to
  // keep what is on disk; writing a's record alone would lose the other key's scores.
  ASSERT_TRUE(save_scores(a));
  EXPECT_EQ(read(dir / "qn.sco").size(), 12u + 2 * 136u);

  ScoreTable la = table("qn.sco", false), lb = table("qn.sco", false, other);
  ASSERT_TRUE(load_scores(la));
  ASSERT_TRUE(load_scores(lb));
  EXPECT_EQ(la.entries[0], (ScoreEntry{90000, 7, 2, 0, name("AAA")}));
  EXPECT_EQ(la.entries[1].score, 80000u);
  EXPECT_EQ(lb.entries[3], (ScoreEntry{55555, 100, 3, 1, name("BBB")}));
  EXPECT_EQ(lb.entries[0].score, 80000u);
  // The mark of a fresh score is not stored: a has one at row 0, the table loaded from its record
  // has none.
  EXPECT_EQ(la.new_entry, -1);
}

TEST_F(ScoreFiles, HdSizesTravelWithTheirRowsAndACutRecordHasNone) {
  ScoreTable t = table("qn-hd.sco", true);
  default_scores(t);
  insert_score(t, 45000, 0, 1, 0, name("WID"), 1137.6f, 480.0f);
  EXPECT_EQ(t.new_entry, 4);
  // The new top row pushes WID from index 4 to 5, and its size must move with it. 1137.6 is stored
  // as 1137; 70000 and -3 are held to 0..65535.
  insert_score(t, 90000, 0, 1, 0, name("TOP"), 70000.0f, -3.0f);  // sizes clamped
  EXPECT_EQ(t.arena_sizes[0], (ArenaSize{65535, 0}));
  EXPECT_EQ(t.arena_sizes[5], (ArenaSize{1137, 480}));
  ASSERT_TRUE(write_score_file(t));
  Bytes file = read(dir / "qn-hd.sco");
  ASSERT_EQ(file.size(), 12u + 168u);

  ScoreTable whole = table("qn-hd.sco", true);
  ASSERT_TRUE(load_scores(whole));
  EXPECT_EQ(whole.arena_sizes, t.arena_sizes);

  // Cut right after the entries: the rows load, the sizes are (0, 0).
  file.resize(12 + 8 + 128);
  write(dir / "qn-hd.sco", file);
  ScoreTable cut = table("qn-hd.sco", true);
  ASSERT_TRUE(load_scores(cut));
  EXPECT_EQ(cut.entries, t.entries);
  for (const ArenaSize& s : cut.arena_sizes) EXPECT_EQ(s, ArenaSize{});
  // A size of (0, 0) is printed as ---, so a row without a size still fills its ARENA column.
  EXPECT_NE(score_screen_text(cut, false).text.find("6TH WID 0000045000   1   0  00:00:00      ---\n"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "qn-hd.sco.broken"));
}

TEST_F(ScoreFiles, InsertRanksAndScreenText) {
  ScoreTable t = table("qn.sco", false);
  default_scores(t);
  insert_score(t, 9999, 0, 1, 0, name("LOW"), 640, 480);
  EXPECT_EQ(t.new_entry, -1);
  insert_score(t, 10000, 0, 1, 0, name("EQ8"), 640, 480);  // equal to the eighth
  EXPECT_EQ(t.new_entry, 7);
  // A tie ranks above the older row: the old 80000 moves to index 1 and EQ8 drops off the end,
  // which leaves 20000 last.
  insert_score(t, 80000, 3725, 12, 3, name("EQ1"), 640, 480);  // equal to the first
  EXPECT_EQ(t.new_entry, 0);
  EXPECT_EQ(t.entries[1].score, 80000u);
  EXPECT_EQ(t.entries[7].score, 20000u);

  const ScoreScreenText s = score_screen_text(t, false);
  EXPECT_EQ(s.text.substr(0, 35), "   NAME SCORE      STG DEAD TIME\n\n\n");
  // 3725 seconds are 1 hour, 2 minutes and 5 seconds. The new row stands between the colour codes
  // @@1 and @@0, so @@11ST is @@1 followed by 1ST.
  EXPECT_NE(s.text.find("@@11ST EQ1 0000080000  12   3  01:02:05@@0\n\n\n2ND ---"), std::string::npos);
  // The two colour codes take three characters each and are not drawn, hence 6 less.
  EXPECT_EQ(s.visible_length, s.text.size() - 6);

  ScoreTable hidden = t;
  hidden.new_entry = -1;
  hidden.entries[2].name = name("AB");
  // Passing true masks names with three asterisks, even the two-letter AB, but leaves the --- of a
  // default row. Without a new entry there are no colour codes, so both lengths agree.
  const ScoreScreenText h = score_screen_text(hidden, true);
  EXPECT_NE(h.text.find("1ST *** "), std::string::npos);
  EXPECT_NE(h.text.find("2ND --- "), std::string::npos);
  EXPECT_NE(h.text.find("3RD *** "), std::string::npos);
  EXPECT_EQ(h.visible_length, h.text.size());

  // Colour codes, line breaks and bytes outside ASCII never reach the screen.
  ScoreTable odd = hidden;
  odd.entries[0].name = name("@@1");
  odd.entries[1].name = name("A\nB");
  // Bytes are judged one at a time: 0x83 becomes a question mark, and the 0x41 after it is still
  // an A.
  odd.entries[2].name = {'\x83', '\x41', 0, 0};
  odd.entries[3].name = name("X");
  const std::string text = score_screen_text(odd, false).text;
  EXPECT_EQ(text.find('@'), std::string::npos);
  EXPECT_NE(text.find("1ST ??1 "), std::string::npos);
  EXPECT_NE(text.find("2ND A?B "), std::string::npos);
  EXPECT_NE(text.find("3RD ?A  "), std::string::npos);
  EXPECT_NE(text.find("4TH X   "), std::string::npos);

  ScoreTable hd = table("qn-hd.sco", true);
  default_scores(hd);
  insert_score(hd, 50000, 0, 1, 0, name("HD"), 854.0f, 480.0f);
  const std::string hd_text = score_screen_text(hd, false).text;
  EXPECT_EQ(hd_text.substr(0, 45), "   NAME SCORE      STG DEAD TIME     ARENA\n\n\n");
  EXPECT_NE(hd_text.find("4TH HD  0000050000   1   0  00:00:00   854X480@@0"), std::string::npos);
}

TEST_F(ScoreFiles, OlderScoresAreImportedOnce) {
  Profile p;
  p.path = dir / "qn.ini";
  parse_ini_text(p,
                 "[Score]\n1=12345 7 2\n1name=ABCDEF\n2=abc\n3=-1 70000 +5\n3name=@@\n4=900\n5=800\n6=700\n7=600\n"
                 "8=500 1 1 extra\n8name=\n");
  ScoreTable t = empty_score_table();
  import_old_scores(t, dir / "qn.sco", p);
  EXPECT_EQ(t.path, dir / "qn.sco");
  EXPECT_EQ(t.entries[0].score, 80000u);  // memory holds the defaults until the key loads
  ASSERT_TRUE(load_scores(t));
  // An old line holds score, stage and deaths but no time, so the time is 0. The name is cut to
  // three characters.
  EXPECT_EQ(t.entries[0], (ScoreEntry{12345, 0, 7, 2, name("ABC")}));
  // Text that is no number counts as 0, and a missing name key gives ---.
  EXPECT_EQ(t.entries[1], (ScoreEntry{0, 0, 0, 0, name("---")}));
  // -1 wraps to the largest 32-bit value, and 70000 becomes 70000 - 65536 = 4464 in 16 bits. Rows
  // keep their old numbers; sorting would have put this one first.
  EXPECT_EQ(t.entries[2], (ScoreEntry{0xFFFFFFFFu, 0, static_cast<std::uint16_t>(70000), 5, name("@@")}));
  // An empty name key gives a blank name, unlike a missing one. Text after the third number is
  // ignored.
  EXPECT_EQ(t.entries[7], (ScoreEntry{500, 0, 1, 1, {}}));
  EXPECT_NE(score_screen_text(t, false).text.find("3RD ??  4294967295"), std::string::npos);

  // The file exists now: nothing is imported again, even from other scores.
  Profile other;
  other.path = dir / "qn.ini";
  parse_ini_text(other, "[Score]\n1=1 1 1\n");
  ScoreTable again = empty_score_table();
  import_old_scores(again, dir / "qn.sco", other);
  ASSERT_TRUE(load_scores(again));
  EXPECT_EQ(again.entries[0].score, 12345u);

  // A missing key 5 (or an empty one) imports nothing: the default rows.
  for (const char* fifth : {"", "5=\n"}) {
    fs::remove(dir / "qn.sco");
    Profile gap;
    gap.path = dir / "qn.ini";
    parse_ini_text(gap, std::string("[Score]\n1=5 5 5\n2=4\n3=3\n4=2\n") + fifth + "6=1\n");
    ScoreTable g = empty_score_table();
    import_old_scores(g, dir / "qn.sco", gap);
    ASSERT_TRUE(load_scores(g));
    // 80000 instead of 5 shows that the import is all or nothing: the readable keys before the gap
    // are not taken either.
    EXPECT_EQ(g.entries[0].score, 80000u) << fifth;
    EXPECT_EQ(g.entries[0].name, name("---"));
  }
}

// A profile that exists but was not read still holds the old scores: no
// qn.sco is made in that run (it would stop every later import), and a
// score entered then is not saved.
TEST_F(ScoreFiles, NoFileIsMadeFromAnUnreadProfile) {
  Profile p;
  p.path = dir / "qn.ini";
  p.unread = "file too large";
  ScoreTable t = empty_score_table();
  import_old_scores(t, dir / "qn.sco", p);
  EXPECT_FALSE(fs::exists(dir / "qn.sco"));
  EXPECT_EQ(t.path, dir / "qn.sco");
  insert_score(t, 90000, 0, 1, 0, name("NEW"), 640.0f, 480.0f);
  EXPECT_FALSE(save_scores(t));
  EXPECT_FALSE(fs::exists(dir / "qn.sco"));

  // The next run reads the profile and imports its scores.
  Profile read_now;
  read_now.path = dir / "qn.ini";
  parse_ini_text(read_now, "[Score]\n1=12345 7 2\n1name=OLD\n2=8\n3=7\n4=6\n5=5\n6=4\n7=3\n8=2\n");
  ScoreTable next = empty_score_table();
  import_old_scores(next, dir / "qn.sco", read_now);
  ASSERT_TRUE(load_scores(next));
  EXPECT_EQ(next.entries[0].score, 12345u);
}

TEST_F(ScoreFiles, HdFileIsCreatedOnlyWhenMissing) {
  ScoreTable t = empty_score_table();
  open_hd_scores(t, dir / "qn-hd.sco");
  EXPECT_TRUE(t.hd);
  EXPECT_EQ(t.path, dir / "qn-hd.sco");
  EXPECT_EQ(read(dir / "qn-hd.sco").size(), 12u + 168u);
  const Bytes kept = header(0, 168);
  write(dir / "qn-hd.sco", kept);
  ScoreTable u = empty_score_table();
  open_hd_scores(u, dir / "qn-hd.sco");
  // Comparing the whole content, not just the size, shows that an existing file is left as it was.
  EXPECT_EQ(read(dir / "qn-hd.sco"), kept);
  // A folder that cannot hold the file yet: the table keeps its path, and
  // the file is made once the folder is there.
  ScoreTable v = empty_score_table();
  // The capture has to start before the call, because the warning is printed inside it.
  testing::internal::CaptureStderr();
  open_hd_scores(v, dir / "later" / "qn-hd.sco");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot write " + (dir / "later" / "qn-hd.sco").string()),
            std::string::npos);
  EXPECT_EQ(v.path, dir / "later" / "qn-hd.sco");
  EXPECT_EQ(v.entries[0].score, 80000u);
  fs::create_directory(dir / "later");
  ASSERT_TRUE(save_scores(v));
  EXPECT_EQ(read(dir / "later" / "qn-hd.sco").size(), 12u + 168u);
}

}  // namespace
}  // namespace qn
