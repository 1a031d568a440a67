/*
 * Runs whole battles from scripted keys and collects state hashes along the way, to show that play
 * is repeatable. One test compares live runs with equal and different seeds; the others record a
 * stage and play it back. The record is written when the battle scene is left, so the live world
 * must leave before another world plays from the same home folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shooter/game/hashlog/hash_log.h"
#include "shooter/game/replay/replay.h"
#include "tests/shooter/game/enm/battle/battle_world.h"

namespace qn {
namespace {

using test::BattleWorld;

// Keys of a scripted pilot: still until the stage starts, then firing while
// weaving left and right.
std::uint16_t pilot(int step) {
  if (step < 125) return 0;
  std::uint16_t k = key::kShot;
  // The direction changes every 40 steps: 125 / 40 is 3, odd, so the ship first goes left, then
  // right from step 160.
  k |= (step / 40) % 2 ? key::kLeft : key::kRight;
  // The first weapon press comes at step 194, since 97 still falls in the idle stretch.
  if (step % 97 == 0) k |= key::kWeapon;
  return k;
}

// Stops early if the scene ends, so callers check the length of the result before they trust a
// comparison.
std::vector<std::uint64_t> hashes_of(BattleWorld& w, int steps, bool live_keys) {
  std::vector<std::uint64_t> out;
  w.s.frame_hook = [&](GameState& s) { out.push_back(state_hash(s)); };
  for (int i = 0; i < steps; ++i) {
    if (!w.step(live_keys ? pilot(i) : static_cast<std::uint16_t>(0))) break;
  }
  return out;
}

TEST(BattleRuns, SameSeedSameStepsOtherSeedOther) {
  BattleWorld a, b, c;
  for (BattleWorld* w : {&a, &b, &c}) w->s.seed = 42;
  c.s.seed = 43;
  for (BattleWorld* w : {&a, &b, &c}) ASSERT_TRUE(w->start());
  const auto ha = hashes_of(a, 700, true);
  const auto hb = hashes_of(b, 700, true);
  const auto hc = hashes_of(c, 700, true);
  // Without this check, two runs that both broke off early could still compare equal.
  EXPECT_EQ(ha.size(), 700u);
  EXPECT_EQ(ha, hb);
  EXPECT_NE(ha, hc);
}

TEST(BattleRuns, RecordedStagePlaysBackStepForStep) {
  const std::filesystem::path home = std::filesystem::path(testing::TempDir()) / "qn_battle_replay";
  // A record left by an earlier run would let the exists check below pass without anything being
  // written.
  std::filesystem::remove_all(home);

  BattleWorld live;
  live.s.home = home;
  set_play_mode(live.s, 0, std::nullopt);
  ASSERT_TRUE(live.start());
  const auto recorded = hashes_of(live, 900, true);
  ASSERT_EQ(recorded.size(), 900u);
  const std::uint32_t seed = live.s.replay.stage_seed;
  // Leaving the battle writes the stage's record.
  live.slot.current->leave(live.s);
  ASSERT_TRUE(std::filesystem::exists(home / "rec" / "temp.rec"));

  BattleWorld play;
  play.s.home = home;
  play.s.seed = 12345;  // the record's seed takes over at the intro
  set_play_mode(play.s, 2, std::string("rec/temp.rec"));
  ASSERT_TRUE(play.start());
  // No live keys are given, so a match with the recording has to come from the keys in the record.
  const auto played = hashes_of(play, 900, false);
  ASSERT_EQ(played.size(), 900u);
  EXPECT_EQ(play.s.replay.stage_seed, seed);
  EXPECT_EQ(play.s.stage, 1);
  // From the intro step on the played stage is the recorded one.
  int first_equal = -1;
  for (int i = 0; i < 900; ++i) {
    if (recorded[static_cast<std::size_t>(i)] == played[static_cast<std::size_t>(i)]) {
      first_equal = i;
      break;
    }
  }
  EXPECT_GE(first_equal, 0);
  EXPECT_LE(first_equal, 121);
  // The intro runs at index 120, after the 120 steps before it. From 121 on, each hash must match;
  // before that the two worlds may differ because they started from different seeds.
  for (int i = 121; i < 900; ++i) {
    ASSERT_EQ(recorded[static_cast<std::size_t>(i)], played[static_cast<std::size_t>(i)]) << "step " << i;
  }
}

TEST(BattleRuns, ReplayCycleGoesOnToTheNextRecordAndWraps) {
  const std::filesystem::path home = std::filesystem::path(testing::TempDir()) / "qn_battle_cycle";
  std::filesystem::remove_all(home);
  BattleWorld live;
  live.s.home = home;
  set_play_mode(live.s, 0, std::nullopt);
  ASSERT_TRUE(live.start());
  hashes_of(live, 300, true);
  live.slot.current->leave(live.s);
  // The copies have the same content, so only the file name tells which record is being played.
  for (const char* n : {"a.rec", "b.rec", "c.rec"}) {
    std::filesystem::copy_file(home / "rec" / "temp.rec", home / "rec" / n);
  }

  BattleWorld play;
  play.s.home = home;
  play.s.last_replay = "rec/a.rec";
  set_play_mode(play.s, 1, std::string("rec/a.rec"));
  ASSERT_TRUE(play.start());
  std::vector<std::string> shown;
  for (int round = 0; round < 3; ++round) {
    // Shot skips to the next record: a short fade, then a new battle.
    for (int i = 0; i < 130; ++i) ASSERT_TRUE(play.step());
    EXPECT_EQ(play.s.stage, 1);
    ASSERT_TRUE(play.step(key::kShot));
    // Long enough to outlast the fade and let the next battle open its record, whose name is then
    // noted.
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(play.step());
    EXPECT_EQ(play.s.play_mode, 1u);
    EXPECT_EQ(play.s.replay.mode, ReplayMode::Play);
    shown.push_back(play.s.replay.path.filename().string());
  }
  // Play began on a.rec, so the first skip shows b.rec, and the third wraps from c.rec back to
  // a.rec.
  EXPECT_EQ(shown, (std::vector<std::string>{"b.rec", "c.rec", "a.rec"}));
  EXPECT_FALSE(std::filesystem::exists(home / "rec" / "temp.rec"));
}

}  // namespace
}  // namespace qn
