#include <gtest/gtest.h>

#include "engine/core/check.h"
#include "shooter/game/enm/boss.h"
#include "shooter/game/enm/evolve.h"
#include "shooter/game/task/random.h"
#include "tests/shooter/game/enm/plan_bytes.h"
#include "tests/shooter/game/enm/stage_sim.h"
#include "tools/standin/standin_plan.h"

namespace qn {
namespace {

constexpr std::int32_t kCore = 0x1000001;
constexpr std::int32_t kF1 = 0x40000000;
constexpr std::int32_t kF2 = static_cast<std::int32_t>(0x80000000u);

// T0 = 1 (path 1), T1 = 1 (path 2), no weapon-group kinds: a flank whose
// first grown part is path 1 gets group 1 at once, at 100 percent.
Plan growth_plan() {
  test::DefSpec core{.kind = kCore};
  std::vector<test::DefSpec> parts = {
      {.path = 1, .flags = 0x7F0000, .kind = 0x2010001, .children = 2},
      {.path = 2, .flags = 0x7F0000, .kind = 0x2020001, .children = 1},
      {.path = 8, .flags = 0x7F0000, .kind = 0x2010003},  // grows; not a counted kind
      {.path = 9, .flags = 0x7F0000, .kind = 0x8000001},
      {.path = 16, .flags = 0x7F0000, .kind = 0x8000001},
  };
  auto plan = decode_plan(test::plan_bytes(core, {}, parts));
  QN_CHECK(plan.has_value(), "test plan");
  return *plan;
}

Boss first_boss(std::uint32_t& seed) {
  Boss boss = new_boss(growth_plan());
  reset_boss(boss, seed);
  test::start_stage(boss);
  return boss;
}

std::uint16_t slot_of(const Boss& boss, std::int32_t id) {
  auto s = find_slot(boss, id);
  QN_CHECK(s.has_value(), "slot");
  return *s;
}

bool grown(const Boss& boss, std::int32_t id) { return boss.slots[slot_of(boss, id)].state & kSlotBranch; }

TEST(Evolution, TwoPointsGrowOnePartPerFlank) {
  std::uint32_t seed = 1;
  Boss boss = first_boss(seed);
  // Three destructions; the pairwise walk spends one point per flank.
  record_destroyed_part(boss, slot_of(boss, kF1 | 1), 1, 1);
  record_destroyed_part(boss, slot_of(boss, kF1 | 2), 1, 1);
  record_destroyed_part(boss, slot_of(boss, kF2 | 1), 1, 1);
  evolve_boss(boss, 299999, 1, seed);
  EXPECT_TRUE(grown(boss, kF1 | 1));
  EXPECT_FALSE(grown(boss, kF1 | 2));
  EXPECT_TRUE(grown(boss, kF2 | 1));
  // The grown parts' children were attached.
  EXPECT_TRUE(find_slot(boss, kF1 | 010));
  EXPECT_TRUE(find_slot(boss, kF1 | 011));
  EXPECT_TRUE(find_slot(boss, kF2 | 010));
  EXPECT_EQ(boss.side[0].grown1, 1);
  EXPECT_EQ(boss.side[1].grown1, 1);
}

TEST(Evolution, ChainedDestructionsDoNotGrowInTheLimitedWalk) {
  std::uint32_t seed = 1;
  Boss boss = first_boss(seed);
  record_destroyed_part(boss, slot_of(boss, kF1 | 1), 4, 1);
  record_destroyed_part(boss, slot_of(boss, kF1 | 2), 3, 1);
  evolve_boss(boss, 0, 1, seed);
  EXPECT_FALSE(grown(boss, kF1 | 1));
  EXPECT_FALSE(grown(boss, kF1 | 2));
}

TEST(Evolution, ScorePointsBuyMorePartsOnceBothFlanksHaveAGroup) {
  // Stage 2 with both flanks carrying a group. Two parts on flank 0 and one
  // on flank 1 were destroyed; the pairwise walk grows one per flank, and only
  // a large gain leaves points for the single walk that grows the second.
  struct Case {
    std::uint32_t gain;
    bool second_grows;
  };
  for (const Case c : {Case{0, false}, Case{299999, false}, Case{600000, true}, Case{1500000, true}}) {
    SCOPED_TRACE(c.gain);
    std::uint32_t seed = 1;
    Boss boss = first_boss(seed);
    record_destroyed_part(boss, slot_of(boss, kF1 | 1), 1, 1);
    record_destroyed_part(boss, slot_of(boss, kF2 | 1), 1, 1);
    evolve_boss(boss, 0, 1, seed);
    ASSERT_EQ(boss.side[0].group, 1);
    ASSERT_EQ(boss.side[1].group, 1);

    test::start_stage(boss);
    record_destroyed_part(boss, slot_of(boss, kF1 | 2), 1, 1);
    record_destroyed_part(boss, slot_of(boss, kF1 | 010), 1, 1);
    record_destroyed_part(boss, slot_of(boss, kF1 | 011), 1, 1);  // fixed: never grows
    record_destroyed_part(boss, slot_of(boss, kF2 | 2), 1, 1);
    evolve_boss(boss, c.gain, 2, seed);
    EXPECT_TRUE(grown(boss, kF1 | 2));
    EXPECT_TRUE(grown(boss, kF2 | 2));
    EXPECT_EQ(grown(boss, kF1 | 010), c.second_grows);
    EXPECT_FALSE(grown(boss, kF1 | 011));
    EXPECT_TRUE(find_slot(boss, kF1 | 020));
  }
}

TEST(Evolution, WithoutScoreOnlyTwoPointsAreSpent) {
  std::uint32_t seed = 1;
  Boss boss = first_boss(seed);
  record_destroyed_part(boss, slot_of(boss, kF1 | 1), 1, 1);
  record_destroyed_part(boss, slot_of(boss, kF2 | 1), 1, 1);
  evolve_boss(boss, 0, 1, seed);
  test::start_stage(boss);
  record_destroyed_part(boss, slot_of(boss, kF1 | 2), 1, 1);
  record_destroyed_part(boss, slot_of(boss, kF2 | 2), 1, 1);
  // Gain 0 at stage 3 with one special taken: 2 points, both spent pairwise,
  // none left for a special weapon.
  const auto specials_before = boss.special_count;
  evolve_boss(boss, 0, 3, seed);
  EXPECT_TRUE(grown(boss, kF1 | 2));
  EXPECT_TRUE(grown(boss, kF2 | 2));
  EXPECT_EQ(boss.special_count, specials_before);
}

TEST(Evolution, PlayerDirectionChoosesTheSpecialWeapon) {
  // The row comes from the strictly largest direction count; VULCAN is taken
  // first, so the next special is the row's first untaken entry.
  struct Case {
    std::array<std::int32_t, 3> sides;
    int type;
  };
  const Case cases[] = {
      {{90, 10, 10}, 2},
      {{10, 90, 10}, 1},
      {{10, 10, 90}, 3},
      {{0, 50, 49}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    std::uint32_t seed = 5;
    Boss boss = first_boss(seed);
    boss.player_side = c.sides;
    evolve_boss(boss, 0, 1, seed);
    EXPECT_EQ(boss.special_count, 2);
    EXPECT_EQ(boss.specials[1], c.type);
    EXPECT_EQ(boss.forced_type, c.type);
    EXPECT_EQ(boss.taken, 0x10000u | (0x10000u << c.type));
  }
}

TEST(Evolution, TiedDirectionsDrawTheRow) {
  const int rows[3][2] = {{0, 2}, {1, 1}, {2, 3}};  // row, its entry 1
  for (std::uint32_t start : {1u, 2u, 3u, 10u, 77u}) {
    std::uint32_t seed = start;
    Boss boss = first_boss(seed);
    boss.player_side = {40, 40, 3};
    std::uint32_t peek = seed;
    const int row = static_cast<int>(lcg_rand(peek) % 3);
    evolve_boss(boss, 0, 1, seed);
    EXPECT_EQ(boss.specials[1], rows[row][1]) << start;
  }
}

TEST(Evolution, SpecialWeaponScheduleByStage) {
  struct Case {
    int stage;
    int special_count;
    std::uint32_t gain;
    bool takes;
  };
  const Case cases[] = {
      {0, 1, 0, true},   {1, 5, 0, true},          {2, 1, 0, true},  {2, 3, 0, false},
      {4, 3, 0, true},   {6, 5, 0, false},         {8, 5, 0, true},  {9, 6, 9000000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage * 10 + c.special_count);
    std::uint32_t seed = 9;
    Boss boss = first_boss(seed);
    boss.special_count = static_cast<std::int16_t>(c.special_count);
    boss.taken = 0;
    for (int k = 0; k < c.special_count; ++k) {
      boss.specials[k] = static_cast<std::uint8_t>(k);
      boss.taken |= 0x10000u << k;
    }
    evolve_boss(boss, c.gain, c.stage, seed);
    EXPECT_EQ(boss.special_count, c.special_count + (c.takes ? 1 : 0));
  }
}

TEST(Evolution, RapidDestructionsWithoutAGroupLeadToGroupFour) {
  std::uint32_t seed = 2;
  Boss boss = first_boss(seed);
  // T2 = 2: two rapid destructions on flank 1 while it has no group.
  record_destroyed_part(boss, slot_of(boss, kF2 | 1), 5, 2);
  record_destroyed_part(boss, slot_of(boss, kF2 | 2), 5, 2);
  evolve_boss(boss, 0, 1, seed);
  EXPECT_EQ(boss.side[1].group, 4);
  EXPECT_EQ(boss.side[1].grown4, 0);
  EXPECT_EQ(boss.side[0].group, 0);
}

TEST(Evolution, GroupsMilestonesAndPromotionToGroupThree) {
  std::uint32_t seed = 3;
  Boss boss = first_boss(seed);
  record_destroyed_part(boss, slot_of(boss, kF1 | 1), 1, 1);
  record_destroyed_part(boss, slot_of(boss, kF2 | 1), 1, 1);
  evolve_boss(boss, 0, 1, seed);
  // Group 1 at 100 percent on both flanks.
  EXPECT_EQ(boss.side[0].percent, 100);
  EXPECT_EQ(boss.side[1].percent, 100);
  // Codes in the order learned: 0 (reset), 1 (after stage 1), 2 and 9 (flank
  // 0 group 1 with flank 1 group 1), 3 (flank 1 group 1).
  ASSERT_EQ(boss.milestone_count, 5);
  const int codes[] = {0, 1, 2, 9, 3};
  const int weights[] = {1, 2, 3, 8, 9};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(boss.milestone_log[i].code, codes[i]);
    EXPECT_EQ(boss.milestone_log[i].weight, weights[i]);
  }
  EXPECT_EQ(boss.milestone_weight, 9);
  EXPECT_EQ(boss.milestones, (1u << 0) | (1u << 1) | (1u << 2) | (1u << 3) | (1u << 9) | (1u << 18));

  // Both flanks were at 100 percent: the next evolution promotes them to 3.
  test::start_stage(boss);
  evolve_boss(boss, 0, 2, seed);
  EXPECT_EQ(boss.side[0].group, 3);
  EXPECT_EQ(boss.side[1].group, 3);
  EXPECT_EQ(boss.milestone_count, 5);  // nothing new is learned twice
}

TEST(Evolution, GrowingDefinitionFlagsSetBossFlags) {
  test::DefSpec core{.kind = kCore};
  std::vector<test::DefSpec> parts = {
      {.path = 1, .flags = 0x100, .kind = 0x2010001},
      {.path = 2, .flags = 0x20, .kind = 0x2020001},
  };
  auto plan = decode_plan(test::plan_bytes(core, {}, parts));
  ASSERT_TRUE(plan);
  Boss boss = new_boss(*plan);
  std::uint32_t seed = 1;
  reset_boss(boss, seed);
  grow_part(boss, 124, 0);
  EXPECT_EQ(boss.flags & 0x10000, 0x10000u);
  EXPECT_EQ(boss.slots[124].state & 0xA, 0xAu);
  grow_part(boss, 121, 1);
  EXPECT_EQ(boss.flags & 0x20000, 0x20000u);
  EXPECT_EQ(boss.side[1].grown2, 1);
}

TEST(Evolution, GrownAngleFollowsTheLastAngleWithoutOverflow) {
  struct Case {
    std::int16_t lo, hi, alo, ahi, last;
    std::int16_t expect;
  };
  const Case cases[] = {
      {100, 300, 0, 1000, 500, 200},
      {100, 300, 50, 50, 999, 100},                    // empty alternative span
      {-32768, 32767, -32768, 32767, 32767, 32767},    // the product passes 2^31
      {0, -32768, 0, -1, 32767, static_cast<std::int16_t>(static_cast<std::uint16_t>(-1073709056 & 0xFFFF))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last);
    test::DefSpec core{.kind = kCore};
    auto plan = decode_plan(test::plan_bytes(
        core, {},
        {{.path = 1, .flags = 0x8, .kind = 0x1, .lo = c.lo, .hi = c.hi, .alt_lo = c.alo, .alt_hi = c.ahi}}));
    ASSERT_TRUE(plan);
    Boss boss = new_boss(*plan);
    std::uint32_t seed = 1;
    reset_boss(boss, seed);
    boss.slots[124].last_angle = c.last;
    grow_part(boss, 124, 0);
    EXPECT_EQ(boss.slots[124].angle_min, c.expect);
    EXPECT_EQ(boss.slots[124].angle_max, c.expect);
  }
}

TEST(Evolution, SameSeedSameGrowth) {
  auto run = [](std::uint32_t seed, std::uint32_t battle) {
    Boss boss = new_boss(*decode_plan(standin_plan_dat()));
    reset_boss(boss, seed);
    std::vector<std::uint8_t> all;
    for (int stage = 1; stage <= 12; ++stage) {
      const auto out = test::fight_stage(boss, battle, 2);
      evolve_boss(boss, out.gain, stage, seed);
      write_boss_state(boss, all);
    }
    all.push_back(static_cast<std::uint8_t>(seed));
    return all;
  };
  EXPECT_EQ(run(1, 2), run(1, 2));
  EXPECT_NE(run(1, 2), run(3, 2));
}

TEST(Evolution, ResetEvolvesWithTheStatisticsTheBossStillHolds) {
  // The first evolution reads whatever the last battle left: a second game
  // in the same process meets another first boss than the first game did.
  const Plan plan = growth_plan();
  auto leave_a_battle = [](Boss& b) {
    b.player_side = {5, 900, 2};
    b.travel = 5000.0f;
    b.samples = 10;
    b.close_frames = 500;
    b.frames = 600;
    record_destroyed_part(b, 124, 1, 8);
  };
  Boss fresh = new_boss(plan);
  std::uint32_t seed_a = 42;
  reset_boss(fresh, seed_a);

  Boss reused = new_boss(plan);
  std::uint32_t seed_b = 42;
  reset_boss(reused, seed_b);
  leave_a_battle(reused);
  seed_b = 42;
  reset_boss(reused, seed_b);

  // The same statistics on a boss that never fought give the same boss.
  Boss built = new_boss(plan);
  std::uint32_t seed_c = 42;
  reset_boss(built, seed_c);
  leave_a_battle(built);
  seed_c = 42;
  reset_boss(built, seed_c);

  std::vector<std::uint8_t> a, b, c;
  write_boss_state(fresh, a);
  write_boss_state(reused, b);
  write_boss_state(built, c);
  EXPECT_NE(a, b);
  EXPECT_EQ(b, c);
  EXPECT_EQ(seed_b, seed_c);
  EXPECT_EQ(reused.destroyed_count, 1u);
}

TEST(Evolution, StandInPlanGrowsEveryWeaponGroup) {
  const Plan plan = *decode_plan(standin_plan_dat());
  EXPECT_GT(plan.tag_counts[0], 0u);
  EXPECT_GT(plan.tag_counts[1], 0u);
  EXPECT_GT(plan.tag_counts[3], 0u);
  EXPECT_GT(plan.tag_counts[4], 0u);
  EXPECT_GT(plan.tag_counts[5], 0u);
  EXPECT_FALSE(plan.extra_parts.empty());
  EXPECT_FALSE(plan.pieces.empty());
  // Over a few seeds the flanks reach groups 1, 2 and 4 and attach their parts.
  std::uint32_t groups_seen = 0;
  std::uint32_t group_states = 0;
  int deepest = 0;
  for (std::uint32_t start = 1; start <= 8; ++start) {
    Boss boss = new_boss(plan);
    std::uint32_t seed = start;
    std::uint32_t battle = start * 7919u;
    reset_boss(boss, seed);
    for (int stage = 1; stage <= 12; ++stage) {
      const auto out = test::fight_stage(boss, battle, 2);
      evolve_boss(boss, out.gain, stage, seed);
      for (const BossSide& s : boss.side) groups_seen |= 1u << s.group;
    }
    for (const PartSlot& s : boss.slots) group_states |= s.state & (kSlotGroup1 | kSlotGroup2 | kSlotGroup4);
    deepest = std::max<int>(deepest, boss.max_depth);
  }
  EXPECT_TRUE(groups_seen & (1u << 1));
  EXPECT_TRUE(groups_seen & (1u << 2));
  EXPECT_TRUE(groups_seen & (1u << 4));
  EXPECT_EQ(group_states, kSlotGroup1 | kSlotGroup2 | kSlotGroup4);
  EXPECT_GE(deepest, 3);
}

}  // namespace
}  // namespace qn
