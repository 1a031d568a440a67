/*
 * Pins the byte format that carries a boss between stages: write_boss_state appends a 128-byte
 * header and one 24-byte record per used slot, and read_boss_state restores them. A boss comes
 * from new_boss with a decoded plan, is filled by reset_boss and may grow through rounds of
 * fight_stage and evolve_boss before it is written. Restored bosses are judged mainly by writing
 * them again and comparing bytes. The plan is not taken from the block, so the reading boss has to
 * be built from the same plan. Later tests feed edited, self-referencing and randomly mutated
 * blocks to the reader.
 */
#include <gtest/gtest.h>

#include <functional>

#include "shooter/game/enm/boss.h"
#include "shooter/game/enm/evolve.h"
#include "shooter/game/enm/title.h"
#include "shooter/game/text/fonts.h"
#include "vector_art/lib/art_pack.h"
#include "tests/shooter/game/enm/plan_bytes.h"
#include "tests/shooter/game/enm/stage_sim.h"
#include "tools/standin/standin_plan.h"

namespace qn {
namespace {

// A plan that fails to decode marks the test as failed but still returns an empty Plan, so the
// caller carries on; a fatal ASSERT cannot be used in a function that returns a value.
Plan standin_plan() {
  auto plan = decode_plan(standin_plan_dat());
  EXPECT_TRUE(plan.has_value());
  return plan.value_or(Plan{});
}

// Bosses are compared through this image, so a field that the block does not carry can differ
// unnoticed and needs a check of its own.
std::vector<std::uint8_t> block_of(const Boss& boss) {
  std::vector<std::uint8_t> out;
  write_boss_state(boss, out);
  return out;
}

TEST(BossBlock, LayoutOfTheFirstBoss) {
  Boss boss = new_boss(standin_plan());
  std::uint32_t seed = 1;
  reset_boss(boss, seed);
  const auto b = block_of(boss);
  ASSERT_EQ(b.size(), 128u + 24u * static_cast<std::size_t>(boss.used));
  // Little-endian read. The top byte is widened to unsigned before its shift, because 0xC0 shifted
  // by 24 as a plain int would run into the sign bit.
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (b[at + 1] << 8) | (b[at + 2] << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
  };
  // The cast restores the sign: bytes FF FF join to 65535 and come out as -1.
  auto i16 = [&](std::size_t at) { return static_cast<std::int16_t>(b[at] | (b[at + 1] << 8)); };
  EXPECT_EQ(static_cast<std::int32_t>(u32(0)), boss.used);
  EXPECT_EQ(u32(28), 0xFF00FF00u);
  EXPECT_EQ(i16(32), boss.speed);
  EXPECT_EQ(u32(44), boss.taken);
  EXPECT_EQ(i16(48), 1);
  EXPECT_EQ(u32(72), boss.milestones);
  EXPECT_EQ(b[118], boss.name.word);
  EXPECT_EQ(b[119], boss.name.second);
  EXPECT_EQ(i16(120), boss.name.type);
  EXPECT_EQ(b[126], 0);
  EXPECT_EQ(b[127], 0);
  // Slot 127 first.
  EXPECT_EQ(u32(128), 0xC0000000u);
  // Records run from the highest slot downwards, 24 bytes each, so slot 126 starts at 128 + 24 =
  // 152.
  EXPECT_EQ(u32(128 + 24), 0x40000000u);
  EXPECT_EQ(static_cast<std::int32_t>(u32(128 + 4)), boss.slots[127].kind);
  EXPECT_EQ(i16(128 + 22), boss.slots[127].level);
}

TEST(BossBlock, RoundTripIsExactAtEveryStageOfTwelve) {
  const Plan plan = standin_plan();
  Boss boss = new_boss(plan);
  std::uint32_t seed = 12345;
  std::uint32_t battle = 99;
  reset_boss(boss, seed);
  for (int stage = 0; stage <= 12; ++stage) {
    SCOPED_TRACE(stage);
    // Stage 0 checks the boss as reset leaves it. From then on the fight has to come first, since
    // its gain is what the evolution spends.
    if (stage > 0) {
      const test::StageOutcome out = test::fight_stage(boss, battle, 2);
      evolve_boss(boss, out.gain, stage, seed);
    }
    const auto written = block_of(boss);
    // The copy is reset with another seed, so a match has to come from the block and not from an
    // equal start.
    Boss copy = new_boss(plan);
    std::uint32_t other = 777;
    reset_boss(copy, other);
    std::size_t pos = 0;
    ASSERT_TRUE(read_boss_state(copy, written, pos));
    EXPECT_EQ(pos, written.size());
    EXPECT_EQ(block_of(copy), written);
    // Used slots fill the array from 127 down: with used at 3 this visits 127, 126 and 125.
    for (int i = 127; i >= 128 - boss.used; --i) {
      EXPECT_EQ(copy.slots[i].table, boss.slots[i].table) << i;
      EXPECT_EQ(copy.slots[i].index, boss.slots[i].index) << i;
    }
  }
  // The stand-in plan grew a real tree over twelve stages.
  EXPECT_GT(boss.used, 20);
  // Guards the coverage: without several specials the round trips would hardly exercise that list.
  EXPECT_GE(boss.special_count, 4);
}

// The writer appends behind the three bytes already there, and the reader moves the position just
// past its own block. With four used slots it would go from 3 to 3 + 128 + 96 = 227, leaving the
// trailing 0xEE unread.
TEST(BossBlock, ReadStartsAtTheGivenPosition) {
  Boss boss = new_boss(standin_plan());
  std::uint32_t seed = 4;
  reset_boss(boss, seed);
  std::vector<std::uint8_t> file = {1, 2, 3};
  write_boss_state(boss, file);
  file.push_back(0xEE);
  Boss copy = new_boss(boss.plan);
  std::size_t pos = 3;
  ASSERT_TRUE(read_boss_state(copy, file, pos));
  EXPECT_EQ(pos, file.size() - 1);
}

TEST(BossBlock, UsedZeroRestoresTheHeaderOnly) {
  Boss boss = new_boss(standin_plan());
  std::uint32_t seed = 4;
  reset_boss(boss, seed);
  auto b = block_of(boss);
  b.resize(128);
  b[0] = b[1] = b[2] = b[3] = 0;
  b[36] = 0x34;  // reach
  b[37] = 0x01;
  Boss copy = new_boss(boss.plan);
  std::uint32_t other = 9;
  reset_boss(copy, other);
  // Slot 124 serves as the witness that a block without records leaves the existing slots as they
  // were.
  const auto slots_before = copy.slots[124].id;
  std::size_t pos = 0;
  ASSERT_TRUE(read_boss_state(copy, b, pos));
  EXPECT_EQ(copy.used, 0);
  EXPECT_EQ(copy.reach, 0x134);
  EXPECT_EQ(copy.slots[124].id, slots_before);
}

TEST(BossBlock, PartsWithoutDefinitionOrFromTheExtraTableReadBack) {
  // Path 2 has no definition (the core stands in); path 1's children come
  // from the extra table, one of them with a kind of its own.
  test::DefSpec core{.kind = 0x1000001};
  std::vector<test::DefSpec> extra = {{.path = 8, .kind = 0x8000001}, {.path = 9, .kind = 0x2030001}};
  std::vector<test::DefSpec> parts = {{.path = 1, .kind = 0x2010001, .children = 2}};
  auto plan = decode_plan(test::plan_bytes(core, extra, parts));
  ASSERT_TRUE(plan);
  Boss boss = new_boss(*plan);
  std::uint32_t seed = 8;
  reset_boss(boss, seed);
  grow_part(boss, 124, 0);
  attach_parts(boss, true, 126, 0x40000001, 0, seed);
  ASSERT_EQ(boss.slots[123].table, -1);
  // The id joins the side bit 0x40000000 with path 9, the second extra entry, hence table 2 and
  // index 1 below. These assertions make sure the unusual slots exist before the round trip is
  // tried.
  const auto c1 = find_slot(boss, 0x40000009);
  ASSERT_TRUE(c1);
  ASSERT_EQ(boss.slots[*c1].table, 2);
  ASSERT_EQ(boss.slots[*c1].kind, 0x2030001);

  const auto written = block_of(boss);
  // This copy is never reset, so its slots can only come from the block and the plan.
  Boss copy = new_boss(*plan);
  std::size_t pos = 0;
  ASSERT_TRUE(read_boss_state(copy, written, pos));
  EXPECT_EQ(copy.slots[123].table, -1);
  EXPECT_EQ(copy.slots[*c1].table, 2);
  EXPECT_EQ(copy.slots[*c1].index, 1);
  EXPECT_EQ(block_of(copy), written);
}

// Offsets of the block, for crafting bad ones.
constexpr std::size_t kUsed = 0, kGroup0 = 8, kTaken = 44, kSpecialCount = 48, kSpecials = 50;
// From 80 to the name word at 118 lie 38 bytes, room for 19 two-byte entries; a count of 20 would
// run into the name.
constexpr std::size_t kMilestoneCount = 76, kMilestoneLog = 80, kNameWord = 118, kNameSecond = 119;
// Record n describes slot 127 - n, so the edits at 24 * 3 hit slot 124. Within a record the id is
// at 0, the kind at 4, the depth at 12, the type at 20 and the level at 22.
constexpr std::size_t kMaxDepth = 40, kSlot0 = 128;

// Overwrites in place, low byte first, and never grows the vector, so the four bytes must already
// exist.
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

TEST(BossBlock, BadBlocksAreRefusedAndLeaveTheBossAlone) {
  const Plan plan = standin_plan();
  Boss source = new_boss(plan);
  std::uint32_t seed = 31;
  std::uint32_t battle = 5;
  reset_boss(source, seed);
  for (int stage = 1; stage <= 4; ++stage) {
    const auto out = test::fight_stage(source, battle, 2);
    evolve_boss(source, out.gain, stage, seed);
  }
  const auto good = block_of(source);
  // Two cases below depend on this: a count of 1 must disagree with the taken bits, and copying
  // the first special over the second must hit an entry in use.
  ASSERT_GE(source.special_count, 2);

  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> edit;
  };
  // Each edit starts from the good block and breaks one rule. Setting 0x80 in the third byte of
  // the taken word sets bit 23, and 0xFFFF at 58 + 2 * 3 makes the level of type 3 equal to -1.
  // The record count plus one claims a single slot more than the bytes hold.
  const Case cases[] = {
      {"empty", [](auto& b) { b.clear(); }},
      {"three bytes", [](auto& b) { b.resize(3); }},
      {"header cut short", [](auto& b) { b.resize(127); }},
      {"last record cut short", [](auto& b) { b.pop_back(); }},
      {"used negative", [](auto& b) { put32(b, kUsed, 0xFFFFFFFFu); }},
      {"used 128", [](auto& b) { put32(b, kUsed, 128); }},
      {"used past the records", [](auto& b) { put32(b, kUsed, static_cast<std::uint32_t>((b.size() - 128) / 24 + 1)); }},
      {"taken bit outside the types", [](auto& b) { b[kTaken + 2] |= 0x80; }},
      {"special count 7", [](auto& b) { put16(b, kSpecialCount, 7); }},
      {"special count disagrees with taken", [](auto& b) { put16(b, kSpecialCount, 1); }},
      {"special type 7", [](auto& b) { b[kSpecials] = 7; }},
      {"special type not taken", [](auto& b) { b[kSpecials + 1] = b[kSpecials]; }},
      {"milestone count 20", [](auto& b) { put16(b, kMilestoneCount, 20); }},
      {"milestone code 19", [](auto& b) { b[kMilestoneLog] = 19; }},
      {"name word 26", [](auto& b) { b[kNameWord] = 26; }},
      {"second word 200", [](auto& b) { b[kNameSecond] = 200; }},
      {"group 5", [](auto& b) { put16(b, kGroup0, 5); }},
      {"max depth 11", [](auto& b) { put16(b, kMaxDepth, 11); }},
      {"slot type 7", [](auto& b) { b[kSlot0 + 24 + 20] = 7; }},
      {"slot type -1", [](auto& b) { b[kSlot0 + 24 * 3 + 20] = 0xFF; }},
      {"slot id 0", [](auto& b) { put32(b, kSlot0 + 24 * 3, 0); }},
      {"slot id without side", [](auto& b) { put32(b, kSlot0 + 24 * 3, 0x00000001); }},
      {"slot depth 40", [](auto& b) { put16(b, kSlot0 + 24 * 3 + 12, 40); }},
      {"slot level 1025", [](auto& b) { put16(b, kSlot0 + 24 * 3 + 22, 1025); }},
      {"type level negative", [](auto& b) { put16(b, 58 + 2 * 3, 0xFFFF); }},
      {"kind the plan lacks", [](auto& b) { put32(b, kSlot0 + 24 * 3 + 4, 0x2077777); }},
      {"path the plan lacks", [](auto& b) { put32(b, kSlot0 + 24 * 3, 0x40000006); }},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Boss target = new_boss(plan);
    std::uint32_t other = 2024;
    // A seed unlike the source's gives the target contents of its own, so a partly applied block
    // can show up in the comparison.
    reset_boss(target, other);
    const auto before = block_of(target);
    const auto name_before = target.name;
    auto bad = good;
    c.edit(bad);
    std::size_t pos = 0;
    EXPECT_FALSE(read_boss_state(target, bad, pos));
    // A refusal is all or nothing: neither the position nor the boss may have moved.
    EXPECT_EQ(pos, 0u);
    EXPECT_EQ(block_of(target), before);
    // The low byte is enough here because a used count stays below 128.
    EXPECT_EQ(target.used, static_cast<std::int32_t>(before[0]));
    EXPECT_EQ(target.name.word, name_before.word);
  }
  // The unedited block still reads.
  Boss target = new_boss(plan);
  std::size_t pos = 0;
  // Without this control, a reader that refused everything would pass the loop above.
  EXPECT_TRUE(read_boss_state(target, good, pos));
}

}  // namespace
}  // namespace qn

namespace qn {
namespace {

TEST(BossBlock, SelfNestingBranchesInABlockCannotHangTheWalk) {
  // Position 7 under an id ORs ones into the path until the id is its own
  // child (0xFFFFFFFF). A block marking that chain as branches, with a core
  // definition that has eight children, must still evolve.
  test::DefSpec core{.kind = 0x1000001, .children = 8};
  auto plan = decode_plan(test::plan_bytes(core, {}, {}));
  ASSERT_TRUE(plan);
  Boss source = new_boss(*plan);
  std::uint32_t seed = 1;
  reset_boss(source, seed);
  // Clears the slots below the top three, which stay in place and account for the starting count
  // of 3.
  for (std::size_t i = 1; i < 125; ++i) source.slots[i] = PartSlot{};
  std::int32_t id = 0x40000001;
  std::size_t slot = 124;
  source.used = 3;
  // Each level adds three one-bits to path 1, giving 15, then 127. Eleven steps make 34 ones, more
  // than an id can hold, so the twelfth slot is its own child.
  for (int k = 0; k < 12; ++k, --slot) {
    PartSlot& s = source.slots[slot];
    s.id = id;
    s.kind = 0x1000001;
    s.state = kSlotCanGrow | kSlotBranch;
    s.depth = static_cast<std::int16_t>(path_depth(part_path(id)));
    s.type = 0;
    source.used += 1;
    id = child_id(id, 7);
  }
  // The loop has already stepped below the last slot it filled, hence the + 1.
  ASSERT_EQ(static_cast<std::uint32_t>(source.slots[slot + 1].id), 0xFFFFFFFFu);
  std::vector<std::uint8_t> block;
  write_boss_state(source, block);

  Boss boss = new_boss(*plan);
  std::size_t pos = 0;
  ASSERT_TRUE(read_boss_state(boss, block, pos));
  // Returning at all is the main check; a walk that followed the self-child without a bound would
  // never get here.
  evolve_boss(boss, 0, 1, seed);
  EXPECT_LE(boss.used, 127);
}

TEST(BossBlock, MutatedBlocksNeverBreakTheBoss) {
  const Plan plan = *decode_plan(standin_plan_dat());
  Boss source = new_boss(plan);
  std::uint32_t seed = 77;
  std::uint32_t battle = 78;
  reset_boss(source, seed);
  for (int stage = 1; stage <= 6; ++stage) {
    const auto out = test::fight_stage(source, battle, 2);
    evolve_boss(source, out.gain, stage, seed);
  }
  std::vector<std::uint8_t> good;
  write_boss_state(source, good);

  // A fixed seed makes the mutations repeat from run to run, so a failing round can be reproduced.
  std::uint32_t rng = 2026;
  int accepted = 0;
  for (int n = 0; n < 3000; ++n) {
    auto bad = good;
    const int edits = 1 + static_cast<int>(lcg_rand(rng) % 3);
    for (int e = 0; e < edits; ++e) {
      // Two draws are joined to widen the range before the remainder picks a byte. Edits may hit
      // the same byte twice or write its old value, so some blocks can stay unchanged.
      const std::size_t at = (lcg_rand(rng) << 15 | lcg_rand(rng)) % bad.size();
      bad[at] = static_cast<std::uint8_t>(lcg_rand(rng));
    }
    Boss boss = new_boss(plan);
    std::uint32_t s = 5;
    reset_boss(boss, s);
    std::size_t pos = 0;
    // Refusal is a valid outcome; only accepted blocks go on to the checks below.
    if (!read_boss_state(boss, bad, pos)) continue;
    ++accepted;
    // Whatever was accepted must evolve, name and summarise without fault.
    const auto out = test::fight_stage(boss, battle, 2);
    evolve_boss(boss, out.gain, 7, s);
    (void)boss_name_en(boss, load_fonts(ArtPack{}).title());
    (void)boss_name_ja(boss);
    std::array<std::int16_t, 14> summary{};
    EXPECT_LE(boss_stats_summary(boss, summary), 14);
  }
  // Keeps the test from passing with every block refused and nothing evolved.
  EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace qn
