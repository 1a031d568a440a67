/*
 * These tests check how a boss's part tree is built from a decoded plan and how it changes as
 * parts grow or are destroyed. Definitions are packed into plan bytes, decoded and handed to
 * new_boss; reset_boss then fills slots 127 down to 121 with three roots and four top-level parts,
 * and the slot numbers written in the tests rely on that order. Growth after that takes two calls:
 * grow_part turns a leaf into a branch, then attach_parts walks the tree and gives the children
 * slots. The seed is passed by reference through reset_boss and attach_parts, so a random draw
 * changes it for later calls.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/check.h"
#include "shooter/game/enm/boss.h"
#include "shooter/game/enm/evolve.h"
#include "shooter/game/task/random.h"
#include "tests/shooter/game/enm/plan_bytes.h"

namespace qn {
namespace {

constexpr std::int32_t kCore = 0x1000001;

// Core, the two top-level parts (path 1 grows into children 8, 9), and one
// fixed part under path 2's first child.
Plan small_plan(bool with_path2 = true) {
  // The plain range 300..700 and the alternative range 1..2 are far apart, so a root that took the
  // wrong one would fail the reset test.
  test::DefSpec core{.path = 0, .kind = kCore, .lo = 300, .hi = 700, .alt_lo = 1, .alt_hi = 2};
  std::vector<test::DefSpec> parts = {
      // Kind bit 25 set: a leaf takes the alternative range.
      {.path = 1, .flags = 0x10000, .kind = 0x2010001, .lo = 100, .hi = 900, .alt_lo = 256, .alt_hi = 768,
       .children = 2},
      {.path = 8, .flags = 0x10000, .kind = 0x2010002, .lo = 100, .hi = 200, .alt_lo = 100, .alt_hi = 200},
      {.path = 9, .kind = 0x8000001},
  };
  // This kind also has bit 25 set, so the leaf gets 30..40, not 10..20. It is added last, which
  // makes its index in the parts table 3.
  if (with_path2) parts.push_back({.path = 2, .kind = 0x6020001, .lo = 10, .hi = 20, .alt_lo = 30, .alt_hi = 40});
  auto plan = decode_plan(test::plan_bytes(core, {}, parts));
  QN_CHECK(plan.has_value(), "test plan");
  return *plan;
}

TEST(BossTree, NewBossHasFreeSlotsAndACopyOfThePlan) {
  const Plan plan = small_plan();
  const Boss boss = new_boss(plan);
  ASSERT_EQ(boss.slots.size(), 128u);
  ASSERT_EQ(boss.destroyed.size(), 257u);
  // Id 0 marks a free slot. Table -1 means that no definition table is referred to, and a filled
  // slot can have it too.
  for (const PartSlot& s : boss.slots) {
    EXPECT_EQ(s.table, -1);
    EXPECT_EQ(s.id, 0);
  }
  EXPECT_EQ(boss.plan.parts.size(), plan.parts.size());
  EXPECT_EQ(boss.used, 0);
  EXPECT_EQ(boss.destroyed_count, 0u);
}

TEST(BossTree, ResetBuildsRootsAndTopLevelParts) {
  Boss boss = new_boss(small_plan());
  std::uint32_t seed = 1;
  reset_boss(boss, seed);

  struct Expect {
    int slot;
    std::uint32_t id;
    std::int16_t table;
    std::int32_t kind;
    std::uint32_t state;
    std::int16_t depth, lo, hi, level;
  };
  // Slots are handed out from 127 downwards: the three roots first, then both parts of one flank,
  // then both of the other. The top two id bits give the flank (0x4 or 0x8 as the leading digit,
  // 0xC for the root with both bits), and the low bits hold the path. Path 1 shows 256..768
  // because its kind has bit 25 set.
  const Expect table[] = {
      {127, 0xC0000000, 0, kCore, 0, 0, 300, 700, 10},
      {126, 0x40000000, 0, kCore, 0, 0, 300, 700, 10},
      {125, 0x80000000, 0, kCore, 0, 0, 300, 700, 10},
      // New leaves take the level of their type (0 before any battle).
      {124, 0x40000001, 1, 0x2010001, kSlotCanGrow, 1, 256, 768, 0},
      {123, 0x40000002, 1, 0x6020001, kSlotCanGrow, 1, 30, 40, 0},
      {122, 0x80000001, 1, 0x2010001, kSlotCanGrow, 1, 256, 768, 0},
      {121, 0x80000002, 1, 0x6020001, kSlotCanGrow, 1, 30, 40, 0},
  };
  for (const Expect& e : table) {
    SCOPED_TRACE(e.slot);
    const PartSlot& s = boss.slots[e.slot];
    // Ids with the top bit set are negative as int32, so they are compared as unsigned values.
    EXPECT_EQ(static_cast<std::uint32_t>(s.id), e.id);
    EXPECT_EQ(s.table, e.table);
    EXPECT_EQ(s.kind, e.kind);
    EXPECT_EQ(s.state, e.state);
    EXPECT_EQ(s.depth, e.depth);
    EXPECT_EQ(s.angle_min, e.lo);
    EXPECT_EQ(s.angle_max, e.hi);
    EXPECT_EQ(s.level, e.level);
    EXPECT_EQ(s.type, 0);
  }
  EXPECT_EQ(boss.slots[124].index, 0);
  EXPECT_EQ(boss.slots[123].index, 3);
  EXPECT_EQ(boss.used, 7);
  for (int i = 1; i <= 120; ++i) EXPECT_EQ(boss.slots[i].id, 0) << i;
  EXPECT_EQ(boss.slots[0].id, 0);
  // Free slots hold id 0, yet a search for 0 must not return one of them.
  EXPECT_FALSE(find_slot(boss, 0));
  EXPECT_EQ(find_slot(boss, static_cast<std::int32_t>(0x80000002u)), 121);

  // The first evolution always takes VULCAN; four leaves of type 0 counted.
  EXPECT_EQ(boss.taken, 0x10000u);
  EXPECT_EQ(boss.special_count, 1);
  EXPECT_EQ(boss.stats[0], 4);
  EXPECT_EQ(boss.stats[7], 0);
  EXPECT_EQ(boss.stats[8], 4);
  // Bit 0 stands for code 0, the single entry in the log. Bit 18 is set as well but adds no entry,
  // so the count stays at 1.
  EXPECT_EQ(boss.milestones, 1u | (1u << 18));
  EXPECT_EQ(boss.milestone_count, 1);
  EXPECT_EQ(boss.milestone_log[0].code, 0);
  EXPECT_EQ(boss.milestone_log[0].weight, 1);
  EXPECT_EQ(boss.color, 0xFF00FF00u);
  EXPECT_EQ(boss.speed, 210);  // 200, plus 10 from the first evolution
  EXPECT_EQ(boss.max_depth, 1);
}

TEST(BossTree, LeavesAllowedTheTakenTypeDrawACountdown) {
  Boss boss = new_boss(small_plan());
  std::uint32_t seed = 1;
  reset_boss(boss, seed);
  // Path 1 allows type 0 (flag bit 16): a countdown 1..3 is drawn. Path 2
  // allows nothing: type 0 with countdown 1 and no draw.
  EXPECT_GE(boss.slots[124].countdown, 1);
  EXPECT_LE(boss.slots[124].countdown, 3);
  EXPECT_EQ(boss.slots[123].countdown, 1);
}

TEST(BossTree, PartWithoutDefinitionTakesTheCoreValues) {
  // Path 2 has no record in this plan, yet both top-level parts are still attached, so slot 123 is
  // filled all the same.
  Boss boss = new_boss(small_plan(/*with_path2=*/false));
  std::uint32_t seed = 7;
  reset_boss(boss, seed);
  const PartSlot& s = boss.slots[123];
  EXPECT_EQ(static_cast<std::uint32_t>(s.id), 0x40000002u);
  EXPECT_EQ(s.table, -1);
  EXPECT_EQ(s.kind, kCore);
  EXPECT_EQ(s.angle_min, 300);
  EXPECT_EQ(s.angle_max, 700);
  // The addresses are compared, so part_def has to return a reference into the boss's own plan,
  // not a copy of the core or the caller's plan.
  EXPECT_EQ(&part_def(boss, 123), &boss.plan.core);
}

TEST(BossTree, GrownPartAttachesItsChildren) {
  Boss boss = new_boss(small_plan());
  std::uint32_t seed = 1;
  reset_boss(boss, seed);
  grow_part(boss, 124, 0);
  // The walk starts at the grown part, whose parent is root slot 126. Its path 1 moves up three
  // bits to 8, and child positions 0 and 1 give the ids ending in 8 and 9.
  attach_parts(boss, true, 126, 0x40000001, 0, seed);
  auto c0 = find_slot(boss, 0x40000008);
  auto c1 = find_slot(boss, 0x40000009);
  ASSERT_TRUE(c0 && c1);
  EXPECT_EQ(boss.slots[*c0].depth, 2);
  EXPECT_EQ(boss.slots[*c0].state, kSlotCanGrow);
  EXPECT_EQ(boss.slots[*c1].kind, 0x8000001);
  EXPECT_EQ(boss.slots[*c1].state, 0u);  // kind bit 27: never grows
  EXPECT_EQ(boss.max_depth, 2);
  EXPECT_EQ(boss.used, 9);
  // Walking the tree again adds nothing.
  attach_parts(boss, true, 126, 0x40000001, 0, seed);
  EXPECT_EQ(boss.used, 9);
}

TEST(BossTree, ChildPositionsPastSevenOverlapTheParentsLastDigit) {
  EXPECT_EQ(child_id(0x40000001, 0), 0x40000008);
  EXPECT_EQ(child_id(0x40000001, 9), 0x40000009);  // 8 | 9
  EXPECT_EQ(child_id(0x40000001, 8), 0x40000008);
  // The flank bits stay in place while path 2 becomes 0x10, and position 3 is or-ed in to give
  // 0x13.
  EXPECT_EQ(static_cast<std::uint32_t>(child_id(static_cast<std::int32_t>(0xC0000002u), 3)), 0xC0000013u);

  // A branch asking for ten children gets only eight distinct slots.
  test::DefSpec core{.kind = kCore};
  // Positions 8 and 9 produce paths 8 and 9 again, which positions 0 and 1 already hold, so ten
  // requests fill eight slots.
  auto plan = decode_plan(test::plan_bytes(core, {}, {{.path = 1, .kind = 0x2010001, .children = 10}}));
  ASSERT_TRUE(plan);
  Boss boss = new_boss(*plan);
  std::uint32_t seed = 3;
  reset_boss(boss, seed);
  const int before = boss.used;
  grow_part(boss, 124, 0);
  attach_parts(boss, true, 126, 0x40000001, 0, seed);
  EXPECT_EQ(boss.used - before, 8);
}

TEST(BossTree, FullTreeStopsGrowingQuietly) {
  test::DefSpec core{.kind = kCore};
  auto plan = decode_plan(test::plan_bytes(core, {}, {{.path = 1, .kind = 0x2010001, .children = 7}}));
  ASSERT_TRUE(plan);
  Boss boss = new_boss(*plan);
  std::uint32_t seed = 3;
  reset_boss(boss, seed);
  // Fill every free slot with distinct ids, then ask for more.
  for (std::size_t i = 1; i < 128; ++i) {
    if (boss.slots[i].id == 0) {
      boss.slots[i].id = static_cast<std::int32_t>(0xC0000100u + i);
      boss.used += 1;
    }
  }
  ASSERT_EQ(boss.used, 127);
  grow_part(boss, 124, 0);
  attach_parts(boss, true, 126, 0x40000001, 0, seed);
  EXPECT_EQ(boss.used, 127);
  EXPECT_EQ(boss.slots[0].id, 0);
}

TEST(BossTree, LargeChildCountsCostAFewVisitsPerSlot) {
  // Every part a branch asking for 32,767 children of each kind: the walk
  // would otherwise run to a million visits, each searching the slots.
  test::DefSpec core{.kind = kCore, .children = 32767, .group_children = 32767, .group4_children = 32767,
                     .more_children = 32767};
  auto plan = decode_plan(test::plan_bytes(core, {}, {{.path = 1, .kind = 0x2030001, .children = 32767,
                                                       .group_children = 32767, .group4_children = 32767,
                                                       .more_children = 32767}}));
  ASSERT_TRUE(plan);
  Boss boss = new_boss(*plan);
  std::uint32_t seed = 3;
  reset_boss(boss, seed);
  boss.side[0].group = 7;
  for (PartSlot& s : boss.slots) {
    // Bit 0x2 is among those a grown part carries. It is set directly on the occupied slots
    // instead of calling grow_part for each one.
    if (s.id != 0) s.state |= 0x2;
  }
  const std::uint32_t visits = attach_parts(boss, false, 0, 0x40000000, 0, seed);
  EXPECT_GT(visits, 0u);
  // The limit depends on the number of slots and not on the child counts: 128 slots allow 8192
  // visits.
  EXPECT_LE(visits, kBossSlots * 64);
  EXPECT_LE(boss.used, 127);
}

TEST(BossTree, RecordDestroyedPartUpdatesTheCounters) {
  Boss boss = new_boss(small_plan());
  std::uint32_t seed = 1;
  reset_boss(boss, seed);
  record_destroyed_part(boss, 122, 1, 4);  // flank 1 (side index 1), rapid
  EXPECT_EQ(boss.destroyed_count, 1u);
  EXPECT_EQ(boss.destroyed[0].slot, 122);
  EXPECT_EQ(boss.side[1].grown4, 1);
  EXPECT_EQ(boss.side[0].grown4, 0);
  EXPECT_EQ(boss.pressure, 28 + 4);
  EXPECT_EQ(boss.tempo, 0);  // clamped at 0
  // With the earlier call this makes 301 records, but the list holds 257 entries and the count
  // must stop there.
  for (int i = 0; i < 300; ++i) record_destroyed_part(boss, 124, 2, 1);
  EXPECT_EQ(boss.destroyed_count, 257u);
  EXPECT_EQ(boss.pressure, 32);
}

TEST(BossTree, KeptTypeSurvivesWhileItIsAllowed) {
  Boss boss = new_boss(small_plan());
  std::uint32_t seed = 1;
  reset_boss(boss, seed);
  PartSlot& s = boss.slots[124];
  s.state |= kSlotKeepsType;
  s.countdown = 1;
  // Clearing the statistics means that the count checked below comes from this one walk over a
  // single leaf.
  boss.stats = {};
  attach_parts(boss, true, 126, 0x40000001, 0, seed);
  EXPECT_EQ(s.countdown, 0);
  EXPECT_EQ(s.type, 0);
  EXPECT_TRUE(s.state & kSlotKeepsType);
  EXPECT_EQ(boss.stats[8], 1);
  // With its countdown at 0 the leaf keeps type and level at every later walk.
  const std::uint32_t seed_before = seed;
  // 77 is a marker: a walk that refreshed the level would overwrite it. The unchanged seed shows
  // that no random number was drawn either.
  s.level = 77;
  attach_parts(boss, true, 126, 0x40000001, 0, seed);
  EXPECT_EQ(s.level, 77);
  EXPECT_EQ(seed, seed_before);
}

TEST(BossTree, StrayFlagBitsCannotMakeTheTypeDrawLoop) {
  // Bits outside 16..22 in both the taken set and the flags: the draw must
  // still finish (only bits 16..22 name types).
  test::DefSpec core{.kind = kCore};
  auto plan = decode_plan(test::plan_bytes(core, {}, {{.path = 1, .flags = 0x800000, .kind = 0x2010001}}));
  ASSERT_TRUE(plan);
  Boss boss = new_boss(*plan);
  std::uint32_t seed = 5;
  reset_boss(boss, seed);
  // Bit 23 is now in both sets, so a plain overlap test would find a match although no type in
  // bits 16..22 is shared. The leaf must end up like one that allows nothing: type 0, countdown 1.
  boss.taken |= 0x800000;
  // A countdown of 1 runs out during the next walk, which makes the leaf choose its type again.
  boss.slots[124].countdown = 1;
  attach_parts(boss, true, 126, 0x40000001, 0, seed);
  EXPECT_EQ(boss.slots[124].type, 0);
  EXPECT_EQ(boss.slots[124].countdown, 1);
}

}  // namespace
}  // namespace qn
