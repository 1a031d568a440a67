/*
 * Checks that the state hash is the 64-bit FNV-1a hash of a text dump of the game state, and that
 * the hash log writes a line with it for each hooked step. The expected dumps are spelled out
 * here, so a change to field order or number format makes the tests fail. Hashing on other threads
 * and hashing from a snapshot both have to agree with the direct route, and the log has to keep
 * the order of steps.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "shooter/game/actor/actors.h"
#include "shooter/game/hashlog/fnv.h"
#include "shooter/game/hashlog/hash_log.h"
#include "shooter/game/hashlog/snapshot.h"
#include "shooter/game/hashlog/writer.h"
#include "shooter/game/task/game_state.h"

namespace qn {
namespace {

constexpr const char* kIdentity =
    "Transform { m: [[1.0, 0.0, 0.0], [0.0, 1.0, 0.0], [0.0, 0.0, 1.0]] }";

// The hash covers the whole text, so a new printed actor field has to be added here in the place
// where the writer puts it. For the untouched actors compared here, hit_id equals the slot number.
std::string fresh_actor_text(std::uint32_t flags, int hit_id) {
  return "Actor { flags: " + std::to_string(flags) +
         ", hit_points: 1, low_hit_points: 0, team: 0, age: 0, hit_age: 0, debris: 0, angle: 0, "
         "start_angle: 0, speed: 0.0, acceleration: 0.0, bounded: false, sprite: Null, color: 4294967295, "
         "work: [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0], control: false, hit_id: " +
         std::to_string(hit_id) +
         ", id: 0, layer: 0, matrix_angle: 0, scale: 1.0, parent: 65535, next_sibling: 65535, "
         "prev_sibling: 65535, first_child: 65535, last_child: 65535, draw_prev: 65535, draw_next: 65535, "
         "relative_tf: false, screen: " + kIdentity + ", relative: " + kIdentity + " }";
}

struct HashWorld {
  // owner has to stay above s: members are set up in order of declaration, and s refers to the
  // object that owner holds.
  std::unique_ptr<GameState> owner = std::make_unique<GameState>();
  GameState& s = *owner;
  HashWorld() { s.actors = new_actor_pool(); }
};

TEST(GameDebugText, FieldsInOrderWithOptionalSlots) {
  Game g;
  g.flags = 6;
  g.timer = -3;
  g.lives = -1;
  g.rules = GameRules{1, 999, 3, 2};
  g.boss = 9;
  StringOut out;
  write_game_debug(out, g);
  EXPECT_EQ(out.text(),
            "Game { flags: 6, timer: -3, bonus: 0, frames: 0, lives: -1, extend_count: 0, rules: GameRules "
            "{ mode: 1, time_limit: 999, stock: 3, extend: 2 }, player: None, boss: Some(9) }");
}

TEST(StateHash, CoversSeedGameLiveCountAndNonFreeSlots) {
  HashWorld w;
  const std::string game =
      "Game { flags: 0, timer: 0, bonus: 0, frames: 0, lives: 0, extend_count: 0, rules: GameRules { mode: "
      "0, time_limit: 180, stock: 0, extend: 0 }, player: None, boss: None }";
  // The layout is seed, game and live count, then |slot:actor for each slot that is not free. Slot
  // 0 of a new pool already appears, with flags 1048576.
  std::string expected = "1 " + game + " 0|0:" + fresh_actor_text(1048576, 0);
  StringOut text;
  write_state_text(text, w.s);
  EXPECT_EQ(text.text(), expected);
  EXPECT_EQ(state_hash(w.s), fnv1a64(expected));

  // A free slot is left out whatever its other fields hold.
  w.s.actors.at(5).hit_points = 77;
  EXPECT_EQ(state_hash(w.s), fnv1a64(expected));

  // A removed slot waiting for the sweep is printed with its stale fields.
  w.s.actors.at(7).flags = kFlagRemoved;
  // Above 2147483647, so the seed has to be printed unsigned, while live_count below has to keep
  // its minus sign.
  w.s.seed = 4000000000u;
  w.s.actors.live_count = -2;
  expected = "4000000000 " + game + " -2|0:" + fresh_actor_text(1048576, 0) + "|7:" + fresh_actor_text(1048576, 7);
  EXPECT_EQ(state_hash(w.s), fnv1a64(expected));
}

TEST(HashLog, OpenInstallsTheHookAndEachStepAppendsALine) {
  HashWorld w;
  const auto dir = std::filesystem::temp_directory_path() / ("qn-statehash-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = (dir / "h.txt").string();
  ASSERT_TRUE(open_hash_log(w.s, path).ok());
  ASSERT_TRUE(static_cast<bool>(w.s.frame_hook));
  w.s.frame_counter = 41;
  w.s.frame_hook(w.s);
  w.s.frame_counter = 42;
  w.s.seed = 2;
  w.s.frame_hook(w.s);
  // The hashing runs on other threads, so both lines must be waited for before the file is read.
  drain_hash_log();
  std::ifstream in(path);
  std::stringstream got;
  got << in.rdbuf();
  // Only the seed is put back. frame_counter stays at 42, and the first line still matches because
  // the dump leaves that counter out.
  w.s.seed = 1;
  const std::string first = format_hash_line(41, state_hash(w.s));
  w.s.seed = 2;
  const std::string second = format_hash_line(42, state_hash(w.s));
  EXPECT_EQ(got.str(), first + second);
  EXPECT_NE(first.substr(3), second.substr(3));
  close_hash_log_file();
  std::filesystem::remove_all(dir);

  HashWorld v;
  const Status bad = open_hash_log(v.s, "/nonexistent-qn-dir/h.txt");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().rfind("/nonexistent-qn-dir/h.txt: ", 0), 0u);
  EXPECT_FALSE(static_cast<bool>(v.s.frame_hook));
}


TEST(HashLog, StepsHashedOffThreadLandInStepOrderWithTheSameHashes) {
  HashWorld w;
  const auto dir = std::filesystem::temp_directory_path() / ("qn-statehash-order-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = (dir / "h.txt").string();
  ASSERT_TRUE(open_hash_log(w.s, path).ok());
  // Steps of different lengths, so workers finish them out of order.
  std::string expected;
  for (std::uint32_t step = 0; step < 300; ++step) {
    w.s.frame_counter = 1000 + step;
    w.s.seed = step * 7919u;
    // Gives slots 1 to 1500 and leaves slot 0 alone: step 41 gives 1517 % 1500 = 17, so slot 18.
    const std::size_t slot = 1 + (step * 37) % 1500;
    w.s.actors.at(slot).flags = (step % 3 == 0) ? 0u : step + 1;
    w.s.actors.at(slot).speed = static_cast<float>(step) * 0.25f;
    w.s.actors.live_count = static_cast<std::int16_t>(step % 200);
    if (step % 50 == 0) {
      // Fills 399 slots at steps 0, 100 and 200 and frees them at 50, 150 and 250, so the dump's
      // length swings widely.
      for (std::size_t i = 1; i < 400; ++i) w.s.actors.at(i).flags = step % 100 == 0 ? 1u : 0u;
    }
    // Worked out on this thread before the hook. The next pass changes the state at once, so the
    // hook has to capture it before it returns.
    expected += format_hash_line(w.s.frame_counter, state_hash(w.s));
    w.s.frame_hook(w.s);
    if (step == 150) {
      // A direct line waits for the steps handed over before it.
      write_hash_line(99, 0x99);
      expected += format_hash_line(99, 0x99);
    }
  }
  close_hash_log_file();  // drains
  std::ifstream in(path);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), expected);
  std::filesystem::remove_all(dir);
}

TEST(StateSnapshot, TextEqualsTheStateText) {
  HashWorld w;
  w.s.seed = 12;
  w.s.game.boss = 3;
  w.s.actors.live_count = 2;
  w.s.actors.at(3).flags = 5;
  w.s.actors.at(3).work[4] = 0xdeadbeef;
  w.s.actors.at(1536).flags = 1;
  // Negative zero compares equal to 0.0 but has its sign bit set, so a snapshot that lost the sign
  // could print a different text.
  w.s.actors.at(1536).scale = -0.0f;
  w.s.actors.at(9).hit_points = 4;  // free slot
  StateSnapshot snap;
  snap.slots.assign(5, 0);  // stale storage from an earlier step
  take_snapshot(snap, w.s);
  StringOut from_snapshot;
  write_snapshot_text(from_snapshot, snap);
  StringOut from_state;
  write_state_text(from_state, w.s);
  EXPECT_EQ(from_snapshot.text(), from_state.text());
  EXPECT_EQ(snapshot_hash(snap), state_hash(w.s));
  // The five stale entries are gone, and slot 9 is left out because its flags are 0.
  EXPECT_EQ(snap.slots, (std::vector<std::uint32_t>{0, 3, 1536}));
}

}  // namespace
}  // namespace qn
