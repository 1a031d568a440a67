/*
 * Records stages to disk, plays them back and checks the bytes in between, then covers refused
 * files, clamped values, the names records are kept under and the choice of the next replay.
 * record_stage() makes a record with known values, and a second Home usually plays it, so what is
 * restored must have come from the file. Playing follows a fixed order: set the play mode, open
 * the record, spawn the ship, read the first frame, start, then ask for keys step by step. A
 * record is a header, the boss block, the player record and a stream of key runs, and the tests
 * compute byte offsets from that layout.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <sys/stat.h>

#include "shooter/data/file_bytes.h"
#include "shooter/game/actor/actors.h"
#include "shooter/game/actor/kinds.h"
#include "shooter/game/actor/player.h"
#include "shooter/game/replay/replay.h"
#include "shooter/game/task/game_state.h"
#include "tests/shooter/game/test_game_state.h"

namespace qn {
namespace {

namespace fs = std::filesystem;

// A game state with a home folder of its own, a pool, sheet patterns, the
// spawn templates and the first boss of an empty plan.
struct Home {
  // Must stay declared before s, which refers into it.
  std::unique_ptr<GameState> owner = std::make_unique<GameState>();
  GameState& s = *owner;

  explicit Home(const std::string& name) {
    s.home = fs::path(testing::TempDir()) / ("qn_replay_" + name);
    // Clears what an earlier run left, since several tests depend on exactly which records the
    // folder holds.
    fs::remove_all(s.home);
    fs::create_directories(s.home / "rec");
    test::set_up_test_game(s);
  }
  // Dereferences the spawn result unchecked, so it needs a free slot in the pool.
  std::uint16_t ship(float x, float y) { return *spawn_actor(s, -1, 0, 0, x, y, 8, 0, KindInit::none()); }
  fs::path temp() const { return s.home / "rec" / "temp.rec"; }
  std::vector<std::uint8_t> bytes(const fs::path& p) const { return read_file_bounded(p, 1 << 24).bytes; }
  void write(const fs::path& p, const std::vector<std::uint8_t>& b) const {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
};

// Turns a boss into its stored bytes. The tests use the bytes to compare two bosses as a whole and
// their number to find what follows the block.
std::vector<std::uint8_t> boss_block(const Boss& b) {
  std::vector<std::uint8_t> out;
  write_boss_state(b, out);
  return out;
}

struct Recorded {
  std::vector<ReplayKeys> live;  // what the recording step returned
  std::uint32_t seed = 0;
  std::size_t player_at = 0;     // offset of the player record
};

// Records one stage: stage 3, 2 lives left of 3, score 500, timer 1000 plus
// 200 bonus, then the key steps.
Recorded record_stage(Home& h, const std::vector<std::uint16_t>& keys, std::uint16_t first_edges) {
  GameState& s = h.s;
  // The values that go into the record have to be set before start_record below; the mode comes
  // first because it also sets the path to write.
  set_play_mode(s, 0, std::nullopt);
  setup_game_rules(s.game, rules_to_key(GameRules{0, 180, 3, 2}));
  s.game.lives = 2;
  s.game.extend_count = 17;
  s.game.timer = 1000;
  s.game.bonus = 200;
  s.stage = 3;
  s.score = 500;
  const std::uint16_t ship = h.ship(200.0f, 300.0f);
  s.spawn.aim.aim_x = 210.0f;
  s.spawn.aim.aim_y = 150.0f;
  s.spawn.aim.aim_angle = 33;
  s.spawn.aim.aim_width = 0;  // a width of 0 reaches the record as it is
  Recorded r;
  // A copy, so that predicting the draw does not advance the game's own seed.
  std::uint32_t expected_seed = s.seed;
  const std::uint32_t drawn = lcg_rand(expected_seed);
  r.seed = start_record(s, true, ship);
  EXPECT_EQ(r.seed, drawn);
  // The game continues from the drawn number itself, which is also what the record stores.
  EXPECT_EQ(s.seed, drawn);
  // This holds for the 32-byte classic header. An HD record stores the arena width at offset 32,
  // ahead of the boss block, so this offset does not fit one.
  r.player_at = 32 + boss_block(s.boss).size();
  std::uint16_t prev = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // The first step takes its edges from the caller, because keys may already be held when the
    // stage begins. Later edges are the bits not held one step before: 0x101 after 0x100 gives
    // 0x1.
    const std::uint16_t edges = i == 0 ? first_edges : static_cast<std::uint16_t>(keys[i] & ~prev);
    r.live.push_back(replay_input(s.replay, keys[i], edges));
    prev = keys[i];
  }
  // Writes temp.rec; until this call the tests have no file to read.
  finish_record(s.replay);
  return r;
}

// Reads two bytes, low byte first, without a bounds check. On a 32-bit field it gives the low
// half, which is enough for the small values recorded here.
std::uint16_t u16_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

TEST(ReplayRecord, WrittenThenPlayedGivesTheSameStage) {
  Home rec("roundtrip");
  const std::vector<std::uint16_t> keys = {0x100, 0x100, 0x101, 0x101, 0x101, 0, 0x808, 0x808, 0x8, 0x200};
  const Recorded r = record_stage(rec, keys, 0x100);
  ASSERT_TRUE(fs::exists(rec.temp()));
  const std::vector<std::uint8_t> file = rec.bytes(rec.temp());
  ASSERT_GE(file.size(), 32u);
  EXPECT_EQ(u16_at(file, 0), 103);
  EXPECT_EQ(u16_at(file, 4), r.seed);
  EXPECT_EQ(u16_at(file, 8), 3);
  EXPECT_EQ(u16_at(file, 12), 500);
  // 1000 on the timer and the bonus of 200 are stored as one sum.
  EXPECT_EQ(u16_at(file, 16), 1200);
  EXPECT_EQ(u16_at(file, 20), 2);
  EXPECT_EQ(u16_at(file, 22), 17);
  EXPECT_EQ(u16_at(file, 28), 3);
  EXPECT_EQ(u16_at(file, 30), 2);
  // The live keys pass; edges after the first step come from the keys.
  EXPECT_EQ(r.live[0].edges, 0x100);
  EXPECT_EQ(r.live[1].edges, 0);
  EXPECT_EQ(r.live[2].edges, 0x1);
  // Step 5 held nothing, so both bits are new: 0x808 & ~0 = 0x808.
  EXPECT_EQ(r.live[6].edges, 0x808);

  // A separate game, so that nothing checked below can be left over from the recording.
  Home play("roundtrip_play");
  fs::copy_file(rec.temp(), play.temp());
  set_play_mode(play.s, 2, std::string("rec/temp.rec"));
  ASSERT_TRUE(open_replay(play.s));
  EXPECT_EQ(boss_block(play.s.boss), boss_block(rec.s.boss));
  EXPECT_EQ(play.s.stage, 2);         // the intro adds 1
  EXPECT_EQ(play.s.game.lives, 3);    // the start takes 1
  EXPECT_EQ(play.s.game.extend_count, 17);
  EXPECT_EQ(play.s.game.timer, 1200);
  // The bonus is already part of the restored timer; keeping it here as well would count it twice.
  EXPECT_EQ(play.s.game.bonus, 0);
  EXPECT_EQ(play.s.score, 500u);
  EXPECT_EQ(play.s.game.rules, (GameRules{0, 180, 3, 2}));
  const std::uint16_t ship = play.ship(320.0f, 400.0f);
  // Moves the ship from its spawn point at 320, 400 to the recorded 200, 300, so the ship has to
  // exist before this call.
  ASSERT_TRUE(read_replay_frame(play.s, ship));
  EXPECT_EQ(play.s.actors.at(ship).position_tf().tx(), 200.0f);
  EXPECT_EQ(play.s.actors.at(ship).position_tf().ty(), 300.0f);
  EXPECT_EQ(play.s.spawn.aim.aim_x, 210.0f);
  EXPECT_EQ(play.s.spawn.aim.aim_angle, 33);
  EXPECT_EQ(play.s.spawn.aim.aim_width, 0);

  // A seed that must not survive: when playing, start_record puts back the recorded one instead of
  // drawing.
  play.s.seed = 999;
  EXPECT_EQ(start_record(play.s, true, ship), r.seed);
  EXPECT_EQ(play.s.seed, r.seed);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // Live input is ignored while playing.
    const ReplayKeys k = replay_input(play.s.replay, 0xFFFF, 0xFFFF);
    EXPECT_EQ(k.keys, r.live[i].keys) << i;
    EXPECT_EQ(k.edges, r.live[i].edges) << i;
  }
  // The last keys once more, then nothing for ever.
  EXPECT_EQ(replay_input(play.s.replay, 1, 1).keys, 0x200);
  for (int i = 0; i < 3; ++i) {
    const ReplayKeys k = replay_input(play.s.replay, 1, 1);
    EXPECT_EQ(k.keys, 0);
    EXPECT_EQ(k.edges, 0);
  }
}

TEST(ReplayRecord, KeyStreamRuns) {
  {  // The same keys for the whole stage: the edge word and one pair.
    Home h("runs_same");
    const Recorded r = record_stage(h, std::vector<std::uint16_t>(300, 0x104), 0x4);
    const std::vector<std::uint8_t> b = h.bytes(h.temp());
    // The key stream begins right after the player record, with one 16-bit word for the first
    // edges. Pairs of 4 bytes follow, keys first and then the number of steps they were held.
    const std::size_t keys_at = r.player_at + kPlayerRecordSize;
    ASSERT_EQ(b.size(), keys_at + 2 + 4);
    // The edge word cannot be worked out from the keys: 0x104 is held on the first step, but only
    // 0x4 of it is new.
    EXPECT_EQ(u16_at(b, keys_at), 0x4);
    EXPECT_EQ(u16_at(b, keys_at + 2), 0x104);
    EXPECT_EQ(u16_at(b, keys_at + 4), 300);
  }
  {  // A change on every step: pairs of run 1.
    Home h("runs_change");
    std::vector<std::uint16_t> keys;
    for (int i = 0; i < 20; ++i) keys.push_back(static_cast<std::uint16_t>(i % 2 ? 0x1 : 0x2));
    const Recorded r = record_stage(h, keys, 0);
    const std::vector<std::uint8_t> b = h.bytes(h.temp());
    const std::size_t keys_at = r.player_at + kPlayerRecordSize;
    // 20 pairs of 4 bytes are 80 bytes, the worst case for this coding, since no two neighbouring
    // steps share their keys.
    ASSERT_EQ(b.size(), keys_at + 2 + 20 * 4);
    for (int i = 0; i < 20; ++i) {
      EXPECT_EQ(u16_at(b, keys_at + 2 + 4 * i), keys[static_cast<std::size_t>(i)]);
      EXPECT_EQ(u16_at(b, keys_at + 4 + 4 * i), 1);
    }
  }
  {  // A run past 16 bits continues in another pair of the same keys.
    Home h("runs_long");
    const Recorded r = record_stage(h, std::vector<std::uint16_t>(70000, 0x100), 0);
    const std::vector<std::uint8_t> b = h.bytes(h.temp());
    const std::size_t keys_at = r.player_at + kPlayerRecordSize;
    // 70000 steps need two pairs, 8 bytes in all: 65535 steps in the first and the remaining 4465
    // in the second.
    ASSERT_EQ(b.size(), keys_at + 2 + 8);
    EXPECT_EQ(u16_at(b, keys_at + 4), 65535);
    EXPECT_EQ(u16_at(b, keys_at + 6), 0x100);
    EXPECT_EQ(u16_at(b, keys_at + 8), 70000 - 65535);
  }
}

// A refused record must leave the game as it was, so open_replay has to check all of these parts
// before it changes the state.
TEST(ReplayRecord, BrokenRecordsAreRefused) {
  Home rec("broken_source");
  record_stage(rec, {0x100, 0x100}, 0);
  const std::vector<std::uint8_t> good = rec.bytes(rec.temp());
  // Each change is made to a fresh copy of the good record, so the cases do not build on one
  // another.
  auto with = [&](auto change) {
    std::vector<std::uint8_t> b = good;
    change(b);
    return b;
  };
  auto set16 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  // Offsets in the boss block, after the 32-byte header: `used`, then the
  // block header with the pattern log's count at 72, total at 74 and the
  // entries from 76.
  constexpr std::size_t kCount = 32 + 4 + 72, kTotal = 32 + 4 + 74, kLog = 32 + 4 + 76;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  // The lengths sit just below a limit: 31 of the 32 header bytes, and 19 of the 20 in format 101.
  // The HD case writes 0x4F and 0x04, which is 1103 with the low byte first, and its 35 bytes
  // would be enough for a classic header. A count of 0xFFFF is -1 as a signed 16-bit number.
  const Case cases[] = {
      {"empty", {}},
      {"three bytes", {103, 0, 0}},
      {"unknown magic", with([](auto& b) { b[0] = 7; })},
      {"magic 102", with([](auto& b) { b[0] = 102; })},
      {"header cut", std::vector<std::uint8_t>(good.begin(), good.begin() + 31)},
      {"hd header cut", with([](auto& b) { b.resize(35); b[0] = 0x4F; b[1] = 0x04; })},
      {"old header cut", with([](auto& b) { b.resize(19); b[0] = 101; })},
      {"seed past 15 bits", with([](auto& b) { b[5] = 0x80; })},
      {"boss block cut", std::vector<std::uint8_t>(good.begin(), good.begin() + 100)},
      {"log count past the log", with([&](auto& b) { set16(b, kCount, 20); })},
      {"log count negative", with([&](auto& b) { set16(b, kCount, 0xFFFF); })},
      {"log code past 18", with([&](auto& b) { b[kLog] = 19; })},
      {"total not the last weight", with([&](auto& b) { set16(b, kTotal, 40); })},
      {"weights falling", with([&](auto& b) {
         // An entry is two bytes, code and weight. The two weights become 5 and then 2, and the
         // total is set to 2 to match the last one, so the falling order is what remains wrong.
         set16(b, kCount, 2);
         b[kLog + 1] = 5;
         b[kLog + 2] = 3;
         b[kLog + 3] = 2;
         set16(b, kTotal, 2);
       })},
  };
  for (const Case& c : cases) {
    // The distance from the start of the array is the index of the case, which gives each one its
    // own folder.
    Home play(std::string("broken_") + std::to_string(&c - cases));
    play.write(play.temp(), c.bytes);
    set_play_mode(play.s, 2, std::string("rec/temp.rec"));
    const std::vector<std::uint8_t> boss_before = boss_block(play.s.boss);
    // These values differ from those in the record, so a load that stopped halfway would show. The
    // HD arena serves the same purpose, as the record is classic.
    play.s.score = 77;
    play.s.stage = 4;
    play.s.seed = 4321;
    play.s.game.timer = 55;
    set_arena(play.s, Arena{800.0f, 480.0f, 1});
    testing::internal::CaptureStderr();
    EXPECT_FALSE(open_replay(play.s)) << c.what;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot play " + play.temp().string() + ": "), std::string::npos) << c.what << ": " << err;
    EXPECT_EQ(boss_block(play.s.boss), boss_before) << c.what;
    EXPECT_EQ(play.s.score, 77u) << c.what;
    EXPECT_EQ(play.s.stage, 4) << c.what;
    EXPECT_EQ(play.s.seed, 4321u) << c.what;
    EXPECT_EQ(play.s.game.timer, 55) << c.what;
    EXPECT_EQ(play.s.arena, (Arena{800.0f, 480.0f, 1})) << c.what;
    EXPECT_TRUE(play.s.replay.data.empty()) << c.what;
  }
  // The untouched record opens.
  Home play("broken_good");
  play.write(play.temp(), good);
  set_play_mode(play.s, 2, std::string("rec/temp.rec"));
  // Shows that the refusals above come from the changes and not from the source record.
  EXPECT_TRUE(open_replay(play.s));
}

TEST(ReplayRecord, MissingPlayerRecordFailsTheFirstFrame) {
  Home rec("no_player");
  set_play_mode(rec.s, 0, std::nullopt);
  // The false leaves out the player record, so the ship number 0 is not used to store one.
  start_record(rec.s, false, 0);
  finish_record(rec.s.replay);  // no steps: header and boss block alone
  Home play("no_player_play");
  fs::copy_file(rec.temp(), play.temp());
  set_play_mode(play.s, 2, std::string("rec/temp.rec"));
  // Header and boss block are whole, so opening succeeds; the missing part is noticed only when
  // the first frame is read.
  ASSERT_TRUE(open_replay(play.s));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(read_replay_frame(play.s, play.ship(320.0f, 400.0f)));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[warn] cannot play " + play.temp().string() + ": no player record\n");
  EXPECT_TRUE(play.s.replay.data.empty());
}

TEST(ReplayRecord, RefusalsOfFilesThatCannotBeReadSayWhy) {
  Home play("unreadable");
  // A sparse file of 4 GiB: refused by its size, never read.
  const fs::path huge = play.s.home / "huge.rec";
  { std::ofstream(huge, std::ios::binary).put(103); }
  // Growing the file this way normally takes up no disk blocks. Its first two bytes read as 103, a
  // known format, so the contents would not be the first reason to refuse it.
  fs::resize_file(huge, 4ull << 30);
  const fs::path folder = play.s.home / "folder.rec";
  fs::create_directory(folder);
  for (const auto& [path, why] : {std::pair{huge, "file too large"}, std::pair{folder, "not a regular file"},
                                  std::pair{play.s.home / "none.rec", "No such file or directory"}}) {
    set_play_mode(play.s, 2, path.string());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(open_replay(play.s));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[warn] cannot play " + path.string() + ": " + why + "\n");
  }
  // Removed so that later tools do not meet a 4 GiB file in the temporary folder.
  fs::remove(huge);
}

TEST(ReplayRecord, HdWidthIsClampedAndOldFormatIsClassic) {
  Home rec("hd_source");
  // An arena with hd set makes start_record use format 1103 and store the width after the usual 32
  // bytes.
  set_arena(rec.s, Arena{900.0f, 480.0f, 1});
  record_stage(rec, {0x1}, 0);
  const std::vector<std::uint8_t> good = rec.bytes(rec.temp());
  ASSERT_EQ(u16_at(good, 0), 1103);
  ASSERT_EQ(u16_at(good, 32), 900);
  // A width out of range does not refuse the record: 200 is raised to 270, 3000 is lowered to
  // 1920, and 900 is kept.
  for (const auto& [stored, width] : {std::pair{200, 270.0f}, std::pair{3000, 1920.0f}, std::pair{900, 900.0f}}) {
    std::vector<std::uint8_t> b = good;
    b[32] = static_cast<std::uint8_t>(stored);
    b[33] = static_cast<std::uint8_t>(stored >> 8);
    Home play("hd_" + std::to_string(stored));
    play.write(play.temp(), b);
    set_play_mode(play.s, 2, std::string("rec/temp.rec"));
    ASSERT_TRUE(open_replay(play.s));
    EXPECT_EQ(play.s.arena.width, width);
    EXPECT_EQ(play.s.arena.hd, 1);
    // The spawn limits must follow the clamped width: 270 gives 206, where the stored 200 would
    // give 136.
    EXPECT_EQ(play.s.spawn.bounds[2], width - 64.0f);
  }

  // Format 101: 20 header bytes, default rules, the classic arena.
  Home classic("old_source");
  record_stage(classic, {0x1}, 0);
  std::vector<std::uint8_t> b = classic.bytes(classic.temp());
  // Removes bytes 20 to 31, the part that format 101 does not have, so the boss block follows the
  // 20-byte header directly.
  b.erase(b.begin() + 20, b.begin() + 32);
  // Changing the low byte is enough, since 103 and 101 both have a high byte of 0.
  b[0] = 101;
  Home play("old");
  // Starts out in HD, so the classic arena checked below has to come from opening the record.
  set_arena(play.s, Arena{900.0f, 480.0f, 1});
  play.write(play.temp(), b);
  set_play_mode(play.s, 2, std::string("rec/temp.rec"));
  ASSERT_TRUE(open_replay(play.s));
  EXPECT_EQ(play.s.arena, kClassicArena);
  EXPECT_EQ(play.s.game.rules, (GameRules{0, 180, 0, 0}));
  EXPECT_EQ(play.s.game.lives, -1);
  EXPECT_EQ(play.s.stage, 2);
  // Also shows that the shorter header was counted correctly, because the player record is still
  // found after the boss block.
  EXPECT_TRUE(read_replay_frame(play.s, play.ship(1.0f, 1.0f)));
}

TEST(ReplayRecord, KeptRecordsAndTheNextReplay) {
  Home h("kept");
  // Bit 0x1 asks for a record of each stage, which is what produces stage03.rec.
  h.s.option_bits |= 0x1;
  h.s.stage = 3;
  record_stage(h, {0x1}, 0);
  h.s.stage = 3;
  // One recording becomes both last.rec and stage03.rec, and the temporary file is gone
  // afterwards.
  keep_record(h.s, true);
  EXPECT_FALSE(fs::exists(h.temp()));
  EXPECT_TRUE(fs::exists(h.s.home / "rec" / "last.rec"));
  EXPECT_TRUE(fs::exists(h.s.home / "rec" / "stage03.rec"));
  EXPECT_EQ(h.s.pending_replay, "rec/stage01.rec");

  // The pending name is missing: the folder by name, wrapping.
  const std::vector<std::uint8_t> rec = h.bytes(h.s.home / "rec" / "last.rec");
  h.write(h.s.home / "rec" / "NOTES.REC", rec);
  h.write(h.s.home / "rec" / "notes.txt", rec);
  h.write(h.s.home / "rec" / "bad.rec", {1, 2, 3, 4});
  // The extension matches in any case and the .txt file is passed over. Names go in byte order, so
  // capital N comes before the small letters; bad.rec would be next but cannot be played.
  EXPECT_EQ(next_replay(h.s), std::optional<std::string>("rec/NOTES.REC"));
  // The pending name is used up even though its file was missing.
  EXPECT_EQ(h.s.pending_replay, "");
  EXPECT_EQ(next_replay(h.s), std::optional<std::string>("rec/last.rec"));
  EXPECT_EQ(next_replay(h.s), std::optional<std::string>("rec/stage03.rec"));
  EXPECT_EQ(next_replay(h.s), std::optional<std::string>("rec/NOTES.REC"));

  // A final-form boss named for the first time keeps its own record; a
  // name with a weapon or a suffix does not.
  struct NameCase {
    BossName name;
    bool kept;
  };
  const NameCase names[] = {
      {{14, 0xFF, -1, -1, -1}, true},  {{25, 0xFF, -1, -1, -1}, true}, {{13, 0xFF, -1, -1, -1}, false},
      {{18, 0xFF, 3, 2, -1}, false},   {{18, 0xFF, -1, -1, 4}, false}, {{0xFF, 0xFF, -1, -1, -1}, false},
  };
  for (const NameCase& c : names) {
    Home b("kept_boss_" + std::to_string(&c - names));
    record_stage(b, {0x1}, 0);
    b.s.boss.name = c.name;
    keep_record(b.s, false);
    char file[32];
    // The file number is the word less 14: 14 gives boss00 and 25 gives boss11. For a word of 13
    // the name is boss-1.rec, which must not appear.
    std::snprintf(file, sizeof file, "boss%02d.rec", c.name.word - 14);
    EXPECT_EQ(fs::exists(b.s.home / "rec" / file), c.kept) << int{c.name.word};
    // Both files are absent whether or not a boss record was kept: false leaves out last.rec, and
    // the temporary file always goes.
    EXPECT_FALSE(fs::exists(b.temp()));
    EXPECT_FALSE(fs::exists(b.s.home / "rec" / "last.rec"));
  }

  Home empty("kept_empty");
  EXPECT_EQ(next_replay(empty.s), std::nullopt);
}

// Plays the record at `name` (relative to the home) and returns the keys
// of `steps` steps.
std::vector<ReplayKeys> play_keys(Home& h, const std::string& name, std::size_t steps) {
  set_play_mode(h.s, 2, name);
  // Returned empty when the record cannot be opened or has no first frame, so a caller comparing
  // sizes sees the failure.
  std::vector<ReplayKeys> out;
  if (!open_replay(h.s)) return out;
  const std::uint16_t ship = h.ship(320.0f, 400.0f);
  if (!read_replay_frame(h.s, ship)) return out;
  start_record(h.s, true, ship);
  // The live input is a bit that no recorded stage here uses, so it would stand out if it leaked
  // into the result.
  for (std::size_t i = 0; i < steps; ++i) out.push_back(replay_input(h.s.replay, 0x8000, 0x8000));
  return out;
}

bool same_keys(const std::vector<ReplayKeys>& a, const std::vector<ReplayKeys>& b) {
  // The lengths are compared first, which also keeps the loop inside b.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].keys != b[i].keys || a[i].edges != b[i].edges) return false;
  }
  return true;
}

TEST(ReplayRecord, EveryKeptNamePlaysBackTheStage) {
  Home h("kept_play");
  h.s.option_bits |= 0x1;
  std::vector<std::uint16_t> keys;
  // Mixes long and short runs: steps 0 to 6 hold 0x104, then 14 steps hold 0x900 except for 0 at
  // each multiple of 5, such as step 10, and step 21 begins again with 0x104.
  for (int i = 0; i < 500; ++i) keys.push_back(static_cast<std::uint16_t>((i / 7) % 3 == 0 ? 0x104 : (i % 5 ? 0x900 : 0)));
  const Recorded r = record_stage(h, keys, 0x100);
  h.s.boss.name = BossName{14, 0xFF, -1, -1, -1};  // a final form met for the first time
  keep_record(h.s, true);
  for (const char* name : {"rec/last.rec", "rec/stage03.rec", "rec/boss00.rec"}) {
    // name[4] is the first letter after "rec/", which is l, s or b, so each copy is played in its
    // own folder.
    Home play(std::string("kept_play_") + name[4]);
    fs::copy_file(h.s.home / name, play.s.home / name);
    EXPECT_TRUE(same_keys(play_keys(play, name, keys.size()), r.live)) << name;
    EXPECT_EQ(play.s.stage, 2) << name;
    EXPECT_EQ(play.s.seed, r.seed) << name;
  }
}

TEST(ReplayRecord, LongRunsOfEqualKeysPlayBack) {
  // 40,000 steps fit one pair whose run reads above 32,767; 70,000 take two.
  for (const std::size_t steps : {std::size_t{40000}, std::size_t{65535}, std::size_t{70000}}) {
    Home h("long_" + std::to_string(steps));
    const Recorded r = record_stage(h, std::vector<std::uint16_t>(steps, 0x101), 0x1);
    // Plays in the home that recorded it, since opening the record restores what the keys need.
    // The 3 extra steps show what follows the end of the stream.
    std::vector<ReplayKeys> played = play_keys(h, "rec/temp.rec", steps + 3);
    ASSERT_EQ(played.size(), steps + 3);
    EXPECT_TRUE(same_keys(std::vector<ReplayKeys>(played.begin(), played.begin() + static_cast<std::ptrdiff_t>(steps)),
                          r.live))
        << steps;
    // The last keys once more, then nothing.
    EXPECT_EQ(played[steps].keys, 0x101) << steps;
    EXPECT_EQ(played[steps + 1].keys, 0) << steps;
    EXPECT_EQ(played[steps + 2].edges, 0) << steps;
  }
}

TEST(ReplayRecord, StoredValuesAreClampedWhenRead) {
  Home rec("clamp_source");
  record_stage(rec, {0x1}, 0);
  std::vector<std::uint8_t> b = rec.bytes(rec.temp());
  // Stores the low byte first, the order the record uses for its 32-bit fields.
  auto set32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  set32(8, 0x80000000u);   // stage INT32_MIN: held to the first stage
  set32(12, 0xFFFFFFFFu);  // the score is unsigned
  set32(16, 0x7FFFFFFFu);  // timer: the battle's steps on it must not wrap
  b[20] = 0xFF;            // lives 32767: one more does not wrap
  b[21] = 0x7F;
  Home play("clamp");
  play.write(play.temp(), b);
  set_play_mode(play.s, 2, std::string("rec/temp.rec"));
  ASSERT_TRUE(open_replay(play.s));
  // The stage is first held to 1, then the usual 1 is taken off for the intro. Subtracting from
  // INT32_MIN directly would overflow.
  EXPECT_EQ(play.s.stage, 0);
  EXPECT_EQ(play.s.score, 0xFFFFFFFFu);
  EXPECT_EQ(play.s.game.timer, 1 << 30);
  // Playing normally starts with one life more than was stored, but 32767 is already the largest
  // signed 16-bit value.
  EXPECT_EQ(play.s.game.lives, 32767);

  // The other ends: a stage past the 16-bit final stage, a timer far below 0.
  set32(8, 0x7FFFFFFFu);
  set32(16, 0x80000000u);
  play.write(play.temp(), b);
  // The path is still set, so opening again reads the new bytes and replaces what the first open
  // restored.
  ASSERT_TRUE(open_replay(play.s));
  // The largest stage is held to 65535, and 1 is taken off for the intro.
  EXPECT_EQ(play.s.stage, 65534);
  EXPECT_EQ(play.s.game.timer, -(1 << 30));
}

TEST(ReplayRecord, PlayModesAndTheRecordFolder) {
  Home h("modes");
  // Takes away the home as well, so make_record_dir has to create both levels.
  fs::remove_all(h.s.home);
  h.s.pending_replay = "rec/a.rec";
  h.s.last_replay = "rec/b.rec";
  make_record_dir(h.s);
  EXPECT_TRUE(fs::is_directory(h.s.home / "rec"));
  EXPECT_EQ(h.s.pending_replay, "");
  EXPECT_EQ(h.s.last_replay, "");

  set_play_mode(h.s, 0, std::nullopt);
  EXPECT_EQ(h.s.play_mode, 0u);
  EXPECT_EQ(h.s.replay.mode, ReplayMode::Record);
  EXPECT_EQ(h.s.replay.path, h.s.home / "rec" / "temp.rec");
  set_play_mode(h.s, 1, std::string("rec/x.rec"));
  EXPECT_EQ(h.s.play_mode, 1u);
  EXPECT_EQ(h.s.replay.mode, ReplayMode::Play);
  EXPECT_EQ(h.s.replay.path, h.s.home / "rec" / "x.rec");
  set_play_mode(h.s, 2, std::string("/elsewhere/y.rec"));  // an absolute path stands
  // Joining paths with an absolute right side drops the left side, so the home does not appear
  // here.
  EXPECT_EQ(h.s.replay.path, fs::path("/elsewhere/y.rec"));
  EXPECT_FALSE(h.s.replay.started);

  // The run state starts afresh with every record, in every mode: a record
  // started after a played one holds only its own steps.
  set_play_mode(h.s, 0, std::nullopt);
  const std::uint16_t ship = h.ship(100.0f, 100.0f);
  start_record(h.s, true, ship);
  replay_input(h.s.replay, 0x1, 0x1);
  replay_input(h.s.replay, 0x1, 0);
  start_record(h.s, true, ship);  // writes the first, opens a second
  replay_input(h.s.replay, 0x2, 0x2);
  finish_record(h.s.replay);
  const std::vector<std::uint8_t> b = h.bytes(h.temp());
  const std::size_t keys_at = 32 + boss_block(h.s.boss).size() + kPlayerRecordSize;
  // 6 bytes are the edge word and a single pair. Steps carried over from the first record would
  // add a second pair for 0x1.
  ASSERT_EQ(b.size(), keys_at + 6);
  EXPECT_EQ(u16_at(b, keys_at), 0x2);
  EXPECT_EQ(u16_at(b, keys_at + 2), 0x2);
  EXPECT_EQ(u16_at(b, keys_at + 4), 1);
}

TEST(ReplayRecord, CycleSkipsRecordsThatCannotPlayAndWraps) {
  Home h("cycle");
  record_stage(h, {0x1, 0x2}, 0);
  const std::vector<std::uint8_t> good = h.bytes(h.temp());
  fs::remove(h.temp());
  for (const char* n : {"a.rec", "b.rec", "c.rec"}) h.write(h.s.home / "rec" / n, good);
  // What open_replay refuses is never chosen.
  std::vector<std::uint8_t> magic102 = good, wide_seed = good;
  magic102[0] = 102;
  // Byte 6 holds bits 16 to 23 of the seed, and a seed may have no more than 15 bits.
  wide_seed[6] = 1;
  h.write(h.s.home / "rec" / "a0.rec", magic102);
  h.write(h.s.home / "rec" / "a1.rec", wide_seed);
  // A complete header with no boss block after it.
  h.write(h.s.home / "rec" / "a2.rec", std::vector<std::uint8_t>(good.begin(), good.begin() + 32));
  h.write(h.s.home / "rec" / "a3.rec", {});
  fs::create_directory(h.s.home / "rec" / "a4.rec");
  ASSERT_EQ(::mkfifo((h.s.home / "rec" / "a5.rec").c_str(), 0600), 0);  // never blocks the listing

  std::vector<std::string> order;
  // The bad names sort after a.rec and before b.rec, because a dot comes before a digit. The step
  // from a to b therefore has to pass over each of them.
  for (int i = 0; i < 4; ++i) order.push_back(next_replay(h.s).value_or("none"));
  EXPECT_EQ(order, (std::vector<std::string>{"rec/a.rec", "rec/b.rec", "rec/c.rec", "rec/a.rec"}));
  // The search starts after the last name played, and nothing follows c.rec, so it goes back to
  // the beginning.
  h.s.last_replay = "rec/c.rec";
  EXPECT_EQ(next_replay(h.s), std::optional<std::string>("rec/a.rec"));
  // A pending name that cannot play falls back to the folder.
  h.s.pending_replay = "rec/a0.rec";
  // The last one played was a.rec, so the search continues from there and not from the refused
  // name.
  EXPECT_EQ(next_replay(h.s), std::optional<std::string>("rec/b.rec"));
  EXPECT_EQ(h.s.pending_replay, "");
  // An unfinished record is removed, never chosen.
  h.write(h.temp(), good);
  // The contents are good, so it is the name alone that rules this file out.
  h.s.pending_replay = "rec/temp.rec";
  EXPECT_EQ(next_replay(h.s), std::optional<std::string>("rec/c.rec"));
  EXPECT_FALSE(fs::exists(h.temp()));
}

TEST(ReplayRecord, FirstPlaceKeepsTheLastRecordAsBest) {
  Home h("best");
  record_stage(h, {0x1, 0x2}, 0);
  // Turns the recording into last.rec, the file that keep_best_record copies from.
  keep_record(h.s, true);
  const fs::path best = h.s.home / "rec" / "best.rec";
  struct Case {
    std::uint32_t play_mode;
    std::int32_t new_entry;
    bool kept;
  };
  // Only play mode 0 with a new entry in place 0 keeps the record: no entry, a lower place or
  // another play mode each prevent it. The kept case must stay last, because the comparison after
  // the loop needs best.rec.
  for (const Case& c : {Case{0, -1, false}, Case{0, 3, false}, Case{1, 0, false}, Case{0, 0, true}}) {
    // Without this, a file from an earlier case would count as kept.
    fs::remove(best);
    h.s.play_mode = c.play_mode;
    h.s.score_tables[0].new_entry = c.new_entry;
    keep_best_record(h.s);
    EXPECT_EQ(fs::exists(best), c.kept) << c.play_mode << " " << c.new_entry;
  }
  // last.rec must still be there, so the best record is a copy and not a renamed file.
  EXPECT_EQ(h.bytes(best), h.bytes(h.s.home / "rec" / "last.rec"));
}

}  // namespace
}  // namespace qn
