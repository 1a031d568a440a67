// Score files as the game reads and writes them: the walk over the records,
// broken files, and saves that fail.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <string>

#include "shooter/game/profile/profile.h"
#include "shooter/game/score_table/score_table.h"
#include "tests/shooter/game/score_table/score_files.h"

namespace qn {
namespace {

using namespace score_test;

constexpr std::uint64_t kOther = 0x0002000300000000ull;  // stock 3, extend 2

std::string captured_load(ScoreTable& t, bool& loaded) {
  testing::internal::CaptureStderr();
  loaded = load_scores(t);
  return testing::internal::GetCapturedStderr();
}

// The walk stops at the record of the key; only a record it reaches can be
// broken. Files the walk loads stay as they are.
TEST_F(ScoreFiles, LoadingWalksToTheRecordOfTheKey) {
  struct Case {
    const char* what;
    bool hd;
    Bytes bytes;
    bool loads;  // else: no record, or broken
    bool broken;
    std::uint32_t first;  // the first row's score when it loads
  };
  const Bytes mine = record(kDefaultRuleKey, 90000);
  const Bytes other = record(kOther, 50000);
  const Case cases[] = {
      {"count 3, the last record cut", false, cat(cat(header(3, 136), mine), Bytes(other.begin(), other.begin() + 60)),
       true, false, 90000},
      {"count 2, only one record there", false, cat(header(2, 136), mine), true, false, 90000},
      {"the key after another's record", false, cat(cat(header(2, 136), other), mine), true, false, 90000},
      {"the key after a record cut inside its key", false, cat(header(2, 136), Bytes(other.begin(), other.begin() + 4)),
       false, true, 0},
      {"the key's own rows cut", false, cat(header(1, 136), Bytes(mine.begin(), mine.begin() + 100)), false, true, 0},
      {"another key only", false, cat(header(1, 136), other), false, false, 0},
      {"a classic step in the HD file", true, cat(header(1, 136), mine), true, false, 90000},
      {"an HD step in the classic file", false, cat(header(1, 168), record(kDefaultRuleKey, 70000, 168)), true, false,
       70000},
      {"step 0: every record is the first", false, cat(header(0x7FFFFFFF, 0), other), false, false, 0},
      {"a step back before the header", false, cat(header(3, 0xFFFFFF00u), other), false, true, 0},
      {"a huge count walks only to the end", false, cat(header(0x7FFFFFFF, 1), other), false, true, 0},
      {"no records", false, header(0xFFFFFFF0u, 136), false, false, 0},
      {"short", false, {103, 0, 0}, false, true, 0},
      {"bad magic", false, [&] { Bytes b = cat(header(1, 136), mine); b[0] = 104; return b; }(), false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = c.hd ? "qn-hd.sco" : "qn.sco";
    fs::remove_all(dir);
    fs::create_directories(dir);
    write(dir / file, c.bytes);
    ScoreTable t = table(file, c.hd);
    t.new_entry = 3;
    bool loaded = false;
    const std::string err = captured_load(t, loaded);
    EXPECT_EQ(loaded, c.loads);
    EXPECT_EQ(err.find("Score data was broken.") != std::string::npos, c.broken) << err;
    if (c.loads) {
      EXPECT_EQ(t.entries[0].score, c.first);
      EXPECT_EQ(t.new_entry, 3);
      if (c.hd) {
        EXPECT_EQ(t.arena_sizes[0], ArenaSize{});
      }
    }
    if (c.broken) {
      EXPECT_EQ(read(dir / (file + ".broken")), c.bytes);
      EXPECT_EQ(t.entries[0].score, 80000u);
      ScoreTable again = table(file, c.hd);
      EXPECT_TRUE(load_scores(again));  // the defaults of this key alone
      EXPECT_EQ(read(dir / file).size(), 12u + (c.hd ? 168u : 136u));
    } else {
      EXPECT_EQ(read(dir / file), c.bytes);
      EXPECT_FALSE(fs::exists(dir / (file + ".broken")));
    }
  }
}

TEST_F(ScoreFiles, SavingWritesOnlyTheRecordOfTheKey) {
  // A third record cut inside its key.
  const Bytes file = cat(cat(header(3, 136), record(kDefaultRuleKey, 90000)), cat(record(kOther, 50000), {1, 2, 3, 4}));
  write(dir / "qn.sco", file);
  ScoreTable t = table("qn.sco", false);
  ASSERT_TRUE(load_scores(t));
  insert_score(t, 95000, 7, 2, 0, name("NEW"), 640, 480);
  ASSERT_TRUE(save_scores(t));
  const Bytes now = read(dir / "qn.sco");
  ASSERT_EQ(now.size(), file.size());
  // The header and the records behind are the old bytes.
  EXPECT_TRUE(std::equal(now.begin(), now.begin() + 12, file.begin()));
  EXPECT_TRUE(std::equal(now.begin() + 12 + 136, now.end(), file.begin() + 12 + 136));
  ScoreTable back = table("qn.sco", false);
  ASSERT_TRUE(load_scores(back));
  EXPECT_EQ(back.entries, t.entries);

  // Another key would go after the third record, whose key is cut: nothing
  // is written, and the refusal says why.
  ScoreTable o = table("qn.sco", false, 1);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(save_scores(o));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot write " + (dir / "qn.sco").string() +
                                                         ": score data is broken"),
            std::string::npos);
  EXPECT_EQ(read(dir / "qn.sco"), now);
}

TEST_F(ScoreFiles, SavesThatWouldDamageOrBloatTheFileAreRefused) {
  struct Case {
    const char* what;
    bool hd;
    Bytes bytes;
    const char* why;
  };
  const Case cases[] = {
      // 168 bytes into records 136 apart would run into the next one.
      {"HD rows into a classic step", true, cat(cat(header(2, 136), record(kDefaultRuleKey, 1)), record(kOther, 1)),
       "its records are 136 bytes apart, too close for one of 168"},
      {"step 0 would append over the first", false, cat(header(1, 0), record(kOther, 1)),
       "its records are 0 bytes apart"},
      {"an append 2 GiB out", false, cat(header(1, 0x7FFFFFFF), record(kOther, 1)), "it would grow past 16 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write(dir / "f.sco", c.bytes);
    ScoreTable t = table("f.sco", c.hd);
    default_scores(t);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(save_scores(t));
    EXPECT_NE(testing::internal::GetCapturedStderr().find(c.why), std::string::npos);
    EXPECT_EQ(read(dir / "f.sco"), c.bytes);
  }
  // A classic step in the HD file with no record after it takes the save.
  write(dir / "f.sco", cat(header(1, 136), record(kDefaultRuleKey, 1)));
  ScoreTable t = table("f.sco", true);
  default_scores(t);
  EXPECT_TRUE(save_scores(t));
}

TEST_F(ScoreFiles, EveryBreakKeepsItsOwnCopy) {
  const Bytes first = {103, 0, 0};
  const Bytes second = cat(header(2, 136), Bytes(20, 7));
  write(dir / "qn.sco.broken.3", {1, 2, 3});  // someone else's name in the run of names
  for (const Bytes* b : {&first, &second}) {
    write(dir / "qn.sco", *b);
    ScoreTable t = table("qn.sco", false);
    bool loaded = true;
    captured_load(t, loaded);
    EXPECT_FALSE(loaded);
  }
  EXPECT_EQ(read(dir / "qn.sco.broken"), first);
  EXPECT_EQ(read(dir / "qn.sco.broken.2"), second);
  EXPECT_EQ(read(dir / "qn.sco.broken.3"), (Bytes{1, 2, 3}));
  // A third break goes past the taken name.
  write(dir / "qn.sco", first);
  ScoreTable t = table("qn.sco", false);
  bool loaded = true;
  captured_load(t, loaded);
  EXPECT_EQ(read(dir / "qn.sco.broken.4"), first);
}

TEST_F(ScoreFiles, ABrokenFileThatCannotBeCopiedIsLeftAlone) {
  // The copy's name is taken by a folder at every try: no copy, no reset.
  const Bytes bad = {103, 0, 0};
  write(dir / "qn.sco", bad);
  fs::create_directory(dir / "qn.sco.broken.tmp");
  write(dir / "qn.sco.broken.tmp" / "x", {1});
  ScoreTable t = table("qn.sco", false);
  bool loaded = true;
  const std::string err = captured_load(t, loaded);
  EXPECT_NE(err.find("cannot keep a copy of " + (dir / "qn.sco").string()), std::string::npos) << err;
  EXPECT_EQ(read(dir / "qn.sco"), bad);
  EXPECT_EQ(t.entries[0].score, 80000u);  // the defaults in memory
}

// A file there but not readable whole is never written in the run; every
// failed save says so, the load once.
TEST_F(ScoreFiles, AFileThatCannotBeReadIsNeverWritten) {
  const fs::path fifo = dir / "qn.sco";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ScoreTable t = table("qn.sco", false);
  bool loaded = true;
  std::string err = captured_load(t, loaded);
  EXPECT_FALSE(loaded);
  EXPECT_NE(err.find("cannot read " + fifo.string() + ": not a regular file"), std::string::npos) << err;
  EXPECT_EQ(captured_load(t, loaded), "");  // said once

  default_scores(t);
  insert_score(t, 99999, 1, 1, 0, name("FIF"), 640, 480);
  for (int i = 0; i < 2; ++i) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(save_scores(t));
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "[warn] cannot write " + fifo.string() + ": file cannot be read (not a regular file)\n");
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  // Readable again later in the run: still left alone.
  fs::remove(fifo);
  write(fifo, cat(header(1, 136), record(kDefaultRuleKey, 1)));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(save_scores(t));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(read(fifo).size(), 12u + 136u);
  EXPECT_EQ(at32(read(fifo), 20), 1u);
}

// The start could not make the file: the imported rows wait in the table,
// and the first save that can makes the file with them.
TEST_F(ScoreFiles, AFileThatCouldNotBeMadeAtStartIsMadeByTheNextSave) {
  const fs::path home = dir / "home";
  write(home, {'x'});  // a file where the folder should be
  Profile p;
  p.path = home / "qn.ini";
  parse_ini_text(p, "[Score]\n1=12345 7 2\n1name=OLD\n2=1\n3=1\n4=1\n5=1\n6=1\n7=1\n8=1\n");
  ScoreTable t = empty_score_table();
  testing::internal::CaptureStderr();
  import_old_scores(t, home / "qn.sco", p);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot write " + (home / "qn.sco").string() +
                                                         ": Not a directory"),
            std::string::npos);
  ASSERT_EQ(t.path, home / "qn.sco");
  ASSERT_TRUE(load_scores(t));  // the imported rows, from the table itself
  EXPECT_EQ(t.entries[0].score, 12345u);

  // A game under other rules fails to save too, and is logged.
  std::array<ScoreTable, 2> tables{t, empty_score_table()};
  key_score_tables(tables, kOther);
  insert_score(tables[0], 85000, 5, 3, 1, name("ONE"), 640, 480);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(save_scores(tables[0]));
  EXPECT_NE(testing::internal::GetCapturedStderr().find(": Not a directory"), std::string::npos);

  // The folder comes; the options screen reloads the rules; a second game.
  fs::remove(home);
  fs::create_directory(home);
  key_score_tables(tables, kDefaultRuleKey);
  EXPECT_EQ(tables[0].entries[0].score, 12345u);
  key_score_tables(tables, kOther);
  EXPECT_EQ(tables[0].entries[0].name, name("ONE"));  // not reloaded away
  insert_score(tables[0], 90000, 5, 3, 1, name("TWO"), 640, 480);
  ASSERT_TRUE(save_scores(tables[0]));
  EXPECT_TRUE(tables[0].unsaved.empty());

  ScoreTable imported = table("home/qn.sco", false);
  ASSERT_TRUE(load_scores(imported));
  EXPECT_EQ(imported.entries[0], (ScoreEntry{12345, 0, 7, 2, name("OLD")}));
  ScoreTable played = table("home/qn.sco", false, kOther);
  ASSERT_TRUE(load_scores(played));
  EXPECT_EQ(played.entries[0].name, name("TWO"));
  EXPECT_EQ(played.entries[1].name, name("ONE"));
}

TEST_F(ScoreFiles, AScoreWhoseSaveFailedIsInTheFileAfterTheNextSave) {
  ScoreTable t = table("qn.sco", false);
  default_scores(t);
  ASSERT_TRUE(write_score_file(t));
  // A folder under the temporary's name makes every write fail.
  const fs::path blocker = dir / "qn.sco.tmp";
  fs::create_directory(blocker);
  write(blocker / "x", {1});
  insert_score(t, 45000, 9, 2, 1, name("AAA"), 640, 480);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(save_scores(t));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[warn] cannot write " + (dir / "qn.sco").string() + ": Is a directory\n");

  // Leaving the options screen reloads the tables: the row stays.
  std::array<ScoreTable, 2> tables{t, empty_score_table()};
  key_score_tables(tables, kDefaultRuleKey);
  EXPECT_EQ(tables[0].entries[4].name, name("AAA"));
  EXPECT_EQ(tables[0].new_entry, -1);

  fs::remove_all(blocker);
  insert_score(tables[0], 25000, 9, 2, 1, name("BBB"), 640, 480);
  ASSERT_TRUE(save_scores(tables[0]));
  ScoreTable back = table("qn.sco", false);
  ASSERT_TRUE(load_scores(back));
  EXPECT_EQ(back.entries[4].name, name("AAA"));
  EXPECT_EQ(back.entries[7].name, name("BBB"));
}

}  // namespace
}  // namespace qn
