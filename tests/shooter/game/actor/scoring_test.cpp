/*
 * Checks what the loss of a boss part does to the score, the boss's tallies and the structures
 * above the part, and what a player death feeds back into the boss. A part actor names its boss
 * slot in a work word, and the scoring functions follow that index to the slot's side, type and
 * level. Its points are a base value times a chain factor, from ancestors removed with it, or a
 * rapid factor, from the time since the first hit. Most tests set ages and flags by hand and call
 * one function directly; ClearActors goes through real removals to compare play with emptying the
 * tree.
 */
#include <gtest/gtest.h>

#include "shooter/game/actor/scoring.h"
#include "shooter/game/actor/weapons.h"
#include "shooter/game/enm/battle/battle_scene.h"
#include "shooter/game/enm/boss.h"
#include "world.h"

namespace qn {
namespace {

using test::World;

// A world whose boss has 128 slots; slot 10 is a side-1 part (id
// 0x40000001), slot 11 a side-2 part.
struct BossWorld : World {
  // All slots are blank except 10 and 11, so the tests can use the others as free slots. Types 0
  // and 3 differ so that a value booked under the wrong type shows up.
  BossWorld() {
    s.boss.slots.assign(kBossSlots, PartSlot{});
    s.boss.destroyed.assign(kBossDestroyedMax, DestroyedPart{});
    s.boss.slots[10].id = 0x40000001;
    s.boss.slots[10].type = 0;
    s.boss.slots[11].id = static_cast<std::int32_t>(0x80000001u);
    s.boss.slots[11].type = 3;
    s.stage = 1;
  }

  // An actor of kind `kind` for boss slot `index` (no kind code runs).
  std::uint16_t part(std::int16_t kind, std::uint32_t index, std::uint16_t parent = 0, std::int32_t hp = 20) {
    // Parent 0 is the root, so it stands for no parent here. Hit points are not set on the actor:
    // the rapid rate uses the hit points at the first hit, which are kept in a work word.
    const std::uint16_t a = parent == 0 ? plain(100, 100) : child(parent, 0, 10);
    Actor& p = at(a);
    // The id is written after the spawn, so the kind's init never runs and control stays as plain
    // or child left it. Tests that need kind code set control themselves.
    p.id = kind;
    p.team = 97;
    p.work[kPartSlotWord] = index;
    set_work_i32(p, kPartFirstHpWord, hp);
    set_part_leaf_count(p, 1);
    return a;
  }
};

TEST(RapidRate, WrapSafeAndUnchangedOnShortRuns) {
  struct Case {
    std::int32_t first_hp;
    std::uint16_t age, hit_age;
    std::int32_t rate;
  };
  // The rate is first_hp * 100 divided by the steps from first hit to destruction, both ends
  // counted: 20 * 100 / 6 = 333. The difference is taken in 16 bits, so 99 - 100 wraps to 65535,
  // but adding the one must be done in a wider type or the divisor becomes 0.
  const Case cases[] = {
      {20, 100, 100, 2000},      // destroyed on the step of the first hit
      {20, 105, 100, 333},       // 6 steps
      {40, 65535, 0, 0},         // 65,536 steps: the 16-bit f would be 0
      {40, 99, 100, 0},          // hit age past age: wrapped, 65,536 steps
      {1000, 65534, 0, 1},       // 65,535 steps
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rapid_rate(c.first_hp, c.age, c.hit_age), c.rate) << c.age << " " << c.hit_age;
  }
}

TEST(RapidRate, Multiplier) {
  // The pairs 110 and 111, 164 and 165, 329 and 330 fix three thresholds exactly. For the factors
  // 8 and 16 only a rate inside the range is checked.
  const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 1},   {110, 1},  {111, 2},  {164, 2},
                                                         {165, 4}, {220, 8},  {275, 16}, {329, 16},
                                                         {330, 32}, {5000, 32}};
  for (auto [rate, r] : cases) EXPECT_EQ(rapid_multiplier(rate), r) << rate;
}

TEST(ScoreDestruction, QuickKillScoresRapidAndBooks) {
  BossWorld w;
  const std::uint16_t p = w.part(40, 10);
  w.at(p).angle = 77;
  w.at(p).age = 50;
  w.at(p).hit_age = 50;
  w.s.boss.side_parts = {3, 3};
  const std::int32_t base = score_destruction(w.s, p);
  EXPECT_EQ(base, 1000);
  // Hit and destroyed in the same step: 20 * 100 / 1 = 2000 is far above 330, so the factor is 32.
  // The boss tallies split the result into 1000 base points and 31 * 1000 extra, which add up to
  // the score.
  EXPECT_EQ(w.s.score, 32u * 1000u);
  EXPECT_EQ(w.s.boss.rapid_points, 31 * 1000);
  EXPECT_EQ(w.s.boss.rapid_destroys, 1);
  EXPECT_EQ(w.s.boss.chain_destroys, 0);
  EXPECT_EQ(w.s.boss.base_points, 1000);
  EXPECT_EQ(w.s.boss.slots[10].rapid_count, 1);
  EXPECT_EQ(w.s.boss.slots[10].last_angle, 77);
  EXPECT_EQ(w.s.boss.slots[10].level, 20);
  EXPECT_EQ(w.s.boss.side_parts[0], 2);
  ASSERT_EQ(w.s.boss.destroyed_count, 1u);
  EXPECT_EQ(w.s.boss.destroyed[0].slot, 10);
  EXPECT_EQ(w.s.boss.destroyed[0].chain, 1);
  EXPECT_EQ(w.s.boss.destroyed[0].rapid, 32);

  // A slow kill: no rapid multiplier.
  const std::uint16_t q = w.part(44, 11);
  // 500 - 10 + 1 = 491 steps give 2000 / 491 = 4, so the factor stays 1 and the base of 2000
  // counts once.
  w.at(q).age = 500;
  w.at(q).hit_age = 10;
  score_destruction(w.s, q);
  EXPECT_EQ(w.s.score, 32u * 1000u + 2000u);
  EXPECT_EQ(w.s.boss.side_parts[1], 2);
  EXPECT_EQ(w.s.boss.destroyed[1].rapid, 1);
}

TEST(ScoreDestruction, ChainWithAncestorsInTheSameRemoval) {
  BossWorld w;
  w.s.boss.slots[12].id = 0x40000009;
  const std::uint16_t top = w.part(33, 12);
  const std::uint16_t mid = w.part(34, 12, top);
  const std::uint16_t leaf = w.part(41, 10, mid);
  w.at(leaf).age = w.at(leaf).hit_age = 3;  // would be rapid on its own
  // The parent goes in the same removal: chain 2, no rapid.
  w.at(mid).flags = kFlagRemoved;
  // The chain factor doubles for each removed ancestor: 2 with mid, 4 with mid and top. It
  // replaces the rapid factor, so 1200 base points score 2400, of which 1200 are booked as chain
  // points.
  score_destruction(w.s, leaf);
  EXPECT_EQ(w.s.boss.destroyed[0].chain, 2);
  EXPECT_EQ(w.s.boss.destroyed[0].rapid, 1);
  EXPECT_EQ(w.s.score, 2u * 1200u);
  EXPECT_EQ(w.s.boss.chain_points, 1200);
  EXPECT_EQ(w.s.boss.slots[10].level, 0);  // chained parts do not raise the level
  // Both ancestors: chain 4.
  w.at(top).flags = kFlagRemoved;
  score_destruction(w.s, leaf);
  EXPECT_EQ(w.s.boss.destroyed[1].chain, 4);
}

TEST(ScoreDestruction, CorePointsGrowWithStageAndSpeed) {
  BossWorld w;
  const std::uint16_t core = w.part(32, 10);
  w.at(core).age = 900;
  w.s.boss.speed = 40;
  w.s.stage = 3;
  // The base is (stage * 10 + speed) * 1000 - 10000. Stage 3 at speed 40 gives 60000, and each
  // further stage adds 10000.
  EXPECT_EQ(destruction_base_points(w.s, core), (30 + 40) * 1000 - 10000);
  w.s.stage = 4;
  EXPECT_EQ(destruction_base_points(w.s, core), (40 + 40) * 1000 - 10000);
}

TEST(ScoreDestruction, ExtendsEveryHundredPartsWithRuleTwo) {
  BossWorld w;
  w.s.game.rules.extend = 2;
  w.s.game.rules.stock = 3;
  // One part short of the hundred: the next one fills the count, which goes back to 0 and gives a
  // life.
  w.s.game.extend_count = 99;
  w.s.game.lives = 2;
  const std::uint16_t p = w.part(40, 10);
  w.at(p).age = 400;
  score_destruction(w.s, p);
  EXPECT_EQ(w.s.game.extend_count, 0);
  EXPECT_EQ(w.s.game.lives, 3);
}

TEST(ScoreDestruction, TimeLimitExtendNeedsOneHundredAndOneParts) {
  // A time limit starts the count at -1; the scoring path still counts.
  BossWorld w;
  setup_game_rules(w.s.game, rules_to_key(GameRules{0, 180, 3, 2}));
  ASSERT_EQ(w.s.game.extend_count, -1);
  ASSERT_EQ(w.s.game.lives, 3);
  for (int i = 0; i < 101; ++i) {
    const std::uint16_t p = w.part(40, 10);
    w.at(p).age = 400;
    score_destruction(w.s, p);
    // From -1 the count stands at 99 after a hundred parts, so the life comes with i = 100, the
    // 101st part.
    ASSERT_EQ(w.s.game.lives, i < 100 ? 3 : 4) << i;
  }
  EXPECT_EQ(w.s.game.extend_count, 0);
}

TEST(ScoreDestruction, CraftedStageAndPlanPointsSaturate) {
  // A replay carries the stage and the plan the points: neither may wrap.
  BossWorld w;
  const std::uint16_t core = w.part(32, 10);
  w.s.boss.speed = 1200;
  w.s.stage = 65534;
  // (65534 * 10 + 1200) * 1000 - 10000 = 656530000 still fits in 32 bits. The extreme stages do
  // not, and have to stop at the limits instead of wrapping.
  EXPECT_EQ(destruction_base_points(w.s, core), 656530000);
  w.s.stage = INT32_MAX;
  EXPECT_EQ(destruction_base_points(w.s, core), INT32_MAX);
  w.s.stage = INT32_MIN;
  EXPECT_EQ(destruction_base_points(w.s, core), INT32_MIN);

  w.s.score = 0xFFFFFF00u;
  w.s.boss.base_points = INT32_MAX - 5;
  w.s.boss.chain_points = INT32_MAX - 5;
  w.s.boss.rapid_points = INT32_MAX - 5;
  // The three tallies stop at INT32_MAX, but the returned product is the full 64-bit value. The
  // cut to the 32-bit score happens in add_points, at both ends: a sum below zero gives 0.
  EXPECT_EQ(book_part_points(w.s.boss, 0xFFFFFFFFll, 32, 32), 32ll * 32 * 0xFFFFFFFFll);
  EXPECT_EQ(w.s.boss.base_points, INT32_MAX);
  EXPECT_EQ(w.s.boss.chain_points, INT32_MAX);
  EXPECT_EQ(w.s.boss.rapid_points, INT32_MAX);
  EXPECT_EQ(add_points(w.s.score, 32ll * 32 * 0xFFFFFFFFll), 0xFFFFFFFFu);
  EXPECT_EQ(add_points(5, -100), 0u);
  EXPECT_EQ(add_points(5, 100), 105u);
}

TEST(ScoreDestruction, LoopingSoundStops) {
  BossWorld w;
  const std::uint16_t p = w.part(49, 10);
  w.at(p).work[kPartFlagsWord] = kPartLoopSound | kPartRotates | kPartHardened;
  w.at(p).age = 400;
  w.s.boss.looping_parts = 1;
  w.s.boss.side_flagged = {1, 0};
  w.s.boss.side_hardened = {1, 0};
  score_destruction(w.s, p);
  EXPECT_EQ(w.s.boss.looping_parts, 0);
  // The bit and the counter have to change together, as looping_parts counts the parts whose loop
  // is still playing.
  EXPECT_EQ(w.at(p).work[kPartFlagsWord] & kPartLoopSound, 0u);
  EXPECT_EQ(w.s.boss.side_flagged[0], 0);
  EXPECT_EQ(w.s.boss.side_hardened[0], 0);
}

TEST(ScorePartRemoved, WeightsLiveCountAndTypeLevel) {
  BossWorld w;
  const std::uint16_t p = w.part(44, 11);
  w.at(p).work[kPartStrengthWord] = 30;
  w.at(p).age = 400;
  w.s.boss.slots[11].level = 100;
  // The table holds seven types per side: slot 11 is on the second side and has type 3, hence
  // index 1 * 7 + 3.
  w.s.boss.stats[1 * 7 + 3] = 200;
  w.s.boss.parts_alive = 5;
  score_part_removed(w.s, p);
  EXPECT_EQ(w.s.boss.stats[1 * 7 + 3], 200 - 80);
  EXPECT_EQ(w.s.boss.parts_alive, 4);
  EXPECT_EQ(w.s.boss.type_level[3], 120);
}

TEST(StructureChildLost, HitPointsShrinkAndTheLastPartGetsAHatch) {
  BossWorld w;
  w.s.boss.slots[12].id = 0x40000009;
  const std::uint16_t st = w.part(33, 12);
  set_part_leaf_count(w.at(st), 3);
  w.at(st).hit_points = 600;
  const std::uint16_t a = w.part(40, 10, st);
  const std::uint16_t b = w.part(40, 10, st);
  structure_child_lost(w.s, st, a);
  EXPECT_EQ(part_leaf_count(w.at(st)), 2);
  // With n leaves before the loss, hit points are scaled by (n + 2) / (n + 3): n = 3 takes 600 to
  // 500, then n = 2 takes 500 to 400. The hatch appears when the count reaches 1.
  EXPECT_EQ(w.at(st).hit_points, 600 * 5 / 6);
  EXPECT_EQ(w.s.boss.hatch_count, 0);
  structure_child_lost(w.s, st, b);
  EXPECT_EQ(part_leaf_count(w.at(st)), 1);
  EXPECT_EQ(w.at(st).hit_points, 500 * 4 / 5);
  EXPECT_EQ(w.s.boss.hatch_count, 1);
  // A child that is not a damageable part changes nothing.
  const std::uint16_t deco = w.child(st, 0, 0);
  // 161 is 0xA1, which lacks the target bit 0x40 that the parts' 97 (0x61) has.
  w.at(deco).team = 161;
  structure_child_lost(w.s, st, deco);
  EXPECT_EQ(part_leaf_count(w.at(st)), 1);
}

TEST(StructureChildLost, ClimbsToParentStructures) {
  BossWorld w;
  const std::uint16_t outer = w.part(33, 10);
  const std::uint16_t inner = w.part(34, 10, outer);
  w.at(outer).control = true;  // the climb follows actors with kind code only
  set_part_leaf_count(w.at(outer), 6);
  set_part_leaf_count(w.at(inner), 4);
  w.at(outer).hit_points = w.at(inner).hit_points = 90;
  const std::uint16_t leaf = w.part(46, 10, inner);
  structure_child_lost(w.s, inner, leaf);
  EXPECT_EQ(part_leaf_count(w.at(inner)), 3);
  EXPECT_EQ(part_leaf_count(w.at(outer)), 5);
  // The outer structure scales by its own count: n = 6 gives 8 / 9, so 90 becomes 80.
  EXPECT_EQ(w.at(outer).hit_points, 90 * 8 / 9);
}

TEST(PlayerKilled, OnlyLiveBossActorsNameASlot) {
  BossWorld w;
  const std::uint16_t ship = w.plain(0, 0);
  w.at(ship).id = 1;
  w.s.boss.pressure = 300;
  // A part's shot carries the part's slot.
  const std::uint16_t shot = w.plain(0, 0);
  w.at(shot).work[0] = 10;
  on_player_killed(w.s, shot, ship);
  EXPECT_EQ(w.s.boss.slots[10].level, 50);
  EXPECT_NE(w.s.boss.slots[10].state & kSlotKeepsType, 0u);
  // Slot 10 has type 0, so its new level of 50 also appears under type_level[0].
  EXPECT_EQ(w.s.boss.type_level[0], 50);
  EXPECT_EQ(w.s.boss.pressure, 250);
  EXPECT_EQ(w.s.dead_count, 1);
  EXPECT_EQ(w.s.boss.deaths, 1);

  struct Case {
    const char* what;
    std::int16_t kind;
    bool control;
    std::uint32_t word;
    bool removed;
  };
  // Each actor has a number in work[0] that must not be used as a slot. Slot 20 is blank, 5000
  // lies beyond the 128 slots, and a removed shot still carries its 10 because removal does not
  // clear the work words.
  const Case ignored[] = {
      {"bomb", 48, true, 10, false},         {"beam actor index", 43, true, 10, false},
      {"free slot", 0, false, 20, false},    {"past the table", 0, false, 5000, false},
      {"removed shot", 0, false, 10, true},
  };
  for (const Case& c : ignored) {
    BossWorld v;
    const std::uint16_t s2 = v.plain(0, 0);
    v.at(s2).id = 1;
    const std::uint16_t k = v.plain(0, 0);
    v.at(k).id = c.kind;
    v.at(k).control = c.control;
    v.at(k).work[0] = c.word;
    if (c.removed) v.at(k).flags = kFlagRemoved;
    on_player_killed(v.s, k, s2);
    EXPECT_EQ(v.s.boss.slots[10].level, 0) << c.what;
    EXPECT_EQ(v.s.boss.slots[10].state, 0u) << c.what;
    EXPECT_EQ(v.s.dead_count, 1) << c.what;  // the death still counts
  }
  // Not the ship: nothing at all.
  BossWorld u;
  const std::uint16_t other = u.plain(0, 0);
  on_player_killed(u.s, other, other);
  EXPECT_EQ(u.s.dead_count, 0);
}

TEST(ClearActors, NoScoringOrBookingWhileTheTreeIsEmptied) {
  // A weapon part with kind code and a firing beam under it; emptied by
  // clear_actors in one world and removed in play in the other.
  for (const bool in_play : {false, true}) {
    BossWorld w;
    const std::uint16_t weapon = w.part(42, 10);
    w.at(weapon).control = true;
    w.at(weapon).age = w.at(weapon).hit_age = 5;
    set_attack_parameters(w.s, 42, weapon, 50);
    set_work_i32(w.at(weapon), kPartModeWord, 5);
    run_attack(w.s, 42, weapon);
    // Without this check the final zero would prove nothing, since it would also hold if no beam
    // had ever been fired.
    ASSERT_EQ(w.s.spawn.beam_counts[0], 1);
    w.s.boss.parts_alive = 1;
    w.s.screen_fade.length = 30;
    w.s.screen_fade.current = {255, 255, 255, 128};
    if (in_play) {
      remove_actor(w.s, weapon, false, true);
      // Age equals hit age, so the rapid factor is 32 on a base of 1200.
      EXPECT_EQ(w.s.score, 32u * 1200u);
      EXPECT_EQ(w.s.boss.destroyed_count, 1u);
      EXPECT_EQ(w.s.boss.parts_alive, 0);
    } else {
      clear_actors(w.s);
      EXPECT_EQ(w.s.score, 0u);
      EXPECT_EQ(w.s.boss.destroyed_count, 0u);
      EXPECT_EQ(w.s.boss.parts_alive, 1);
      EXPECT_EQ(w.s.boss.slots[10].level, 0);
      EXPECT_EQ(w.s.screen_fade.length, 0);
      EXPECT_EQ(w.s.screen_fade.current[3], 0);
      EXPECT_EQ(w.at(0).first_child, kNoSlot);
    }
    EXPECT_EQ(w.s.spawn.beam_counts[0], 0);  // the beam's release happens either way
  }
}

// Explosion pieces that found no free slot are stored as 0: the root is
// never turned, recoloured or removed through them.
TEST(ExplosionPieces, SlotZeroIsNone) {
  World w;
  auto e = spawn_actor(w.s, 19, 0, 0, 100, 100, 8, 0, KindInit::none());
  ASSERT_TRUE(e);
  w.at(*e).work[0] = 0;
  w.at(*e).work[1] = 0;
  w.at(*e).work[2] = 0;
  // A copy, not a reference: the checks below need the root as it was before the updates.
  const Actor root = w.at(0);
  for (int i = 0; i < 40; ++i) update_actors(w.s);
  EXPECT_EQ(w.at(0).angle, root.angle);
  EXPECT_EQ(w.at(0).color, root.color);
  EXPECT_EQ(w.at(0).flags, kFlagRemoved);
}

}  // namespace
}  // namespace qn
