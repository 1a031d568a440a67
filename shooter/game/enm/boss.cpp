/*
 * Keeps the boss's part tree in a flat slot table, adjusts its tuning as parts are destroyed, and
 * stores the state in a byte block for replays. new_boss sizes the tables, then reset_boss places
 * three root parts and runs the first evolution. attach_parts walks the tree from an id, creating
 * absent parts and counting leaves in boss.stats. Slots fill from 127 downwards and an id of 0
 * marks an empty one; write_boss_state and read_boss_state rely on that order to match records
 * with slots.
 */
#include "shooter/game/enm/boss.h"

#include <algorithm>

#include "engine/core/check.h"
#include "shooter/game/enm/boss_rand.h"
#include "shooter/game/enm/evolve.h"

namespace qn {
namespace {

using boss_detail::next_rand;

constexpr std::uint32_t kKindFixed = 0x8000000;      // never grows
constexpr std::uint32_t kKindAltAngles = 0x6000000;  // take alt_angle_range
constexpr std::uint32_t kSpecialMask = 0x7F0000;     // bits 16..22: types 0..6

// Either bit of kKindAltAngles is enough to select the alternative range, since the test is for a
// non-zero overlap and not for the full mask.
std::pair<std::int16_t, std::int16_t> angle_pair(const PartDef& def) {
  if ((static_cast<std::uint32_t>(def.kind) & kKindAltAngles) == 0)
    return {def.angle_range[0], def.angle_range[1]};
  return {def.alt_angle_range[0], def.alt_angle_range[1]};
}

// Type 2 gives 0x40000. A type outside 0..6 gives 0, which matches no mask, so the draw loop
// rejects it and header_valid can use 0 as its sign of a bad type.
std::uint32_t type_bit(int type) {
  return (type >= 0 && type < 7) ? (0x10000u << type) : 0u;
}

// Rapid destructions a grown part may take before it hardens.
int rapid_limit(std::int32_t kind) {
  // The order decides for a kind with both bits: 0x40000 is tested first, so it gets 3 and not 5.
  const auto k = static_cast<std::uint32_t>(kind);
  if (k & 0x40000) return 3;
  if (k & 0x2000000) return 5;
  return 4;
}

// Names a definition by table: 0 is the core, 1 plan.parts, 2 plan.extra_parts and -1 no
// definition found. part_def resolves both 0 and -1 to the core, so a part without a definition
// still has usable values.
struct DefRef {
  std::int16_t table;
  std::uint16_t index;
};

// Searches from the back, so the last of several matching definitions wins. Without a kind the
// path alone decides.
std::optional<DefRef> find_in(const std::vector<PartDef>& table, std::int16_t which, std::int32_t path,
                              std::optional<std::int32_t> kind) {
  for (std::size_t i = table.size(); i-- > 0;) {
    if (table[i].path == path && (!kind || table[i].kind == *kind))
      return DefRef{which, static_cast<std::uint16_t>(i)};
  }
  return std::nullopt;
}

// The definition a new slot of this id takes.
DefRef definition_for(const Plan& plan, std::int32_t path, std::int32_t group_kind) {
  if (path == 0) return {0, 0};
  // A group child must match both path and kind in plan.parts and does not fall back to the extra
  // table. A plain child takes any kind, with plan.parts searched before plan.extra_parts.
  if (group_kind != 0) {
    if (auto r = find_in(plan.parts, 1, path, group_kind)) return *r;
  } else {
    if (auto r = find_in(plan.parts, 1, path, std::nullopt)) return *r;
    if (auto r = find_in(plan.extra_parts, 2, path, std::nullopt)) return *r;
  }
  return {-1, 0};
}

// Slots 0..6 of stats count leaves by special type, 7 sums their levels and 8 counts the leaves,
// so 7 divided by 8 is the mean level.
void count_leaf(Boss& boss, const PartSlot& s) {
  QN_CHECK(s.type >= 0 && s.type < 14, "part type out of range");
  boss.stats[s.type] += 1;
  boss.stats[7] += s.level;
  boss.stats[8] += 1;
}

// Draws a leaf's special type, countdown and level.
void draw_type_and_level(Boss& boss, PartSlot& s, bool from_parent, std::uint16_t parent_slot,
                         std::uint32_t& seed) {
  // The slot number comes from the address of s, so s must be an element of boss.slots and not a
  // copy.
  const PartDef& def = part_def(boss, static_cast<std::size_t>(&s - boss.slots.data()));
  // Only bits 16..22 name types; masking first keeps the retry loop below
  // finite whatever the flags hold.
  const std::uint32_t mask = boss.taken & def.flags & kSpecialMask;
  // A kept type survives only while the boss still has it and the definition allows it. Countdown
  // 0 then also stops attach_walk from drawing this leaf again.
  if ((s.state & kSlotKeepsType) && (type_bit(s.type) & mask)) {
    s.countdown = 0;
    return;
  }
  s.state &= ~kSlotKeepsType;
  std::int32_t parent_level = 0;
  int parent_type = 0;
  bool parent_keeps = false;
  if (from_parent) {
    QN_CHECK_INDEX(parent_slot, boss.slots.size());
    const PartSlot& p = boss.slots[parent_slot];
    parent_level = p.level;
    parent_type = p.type;
    parent_keeps = (p.state & kSlotKeepsType) != 0;
  }
  int type = 0;
  int countdown = 1;
  // With no type allowed the leaf becomes type 0 with countdown 1, so the next walk that reaches
  // it draws again and can pick up a type taken since.
  if (mask != 0) {
    int cand;
    // Type -1 marks a slot that attach_walk has just created, so a parent's kept type passes to
    // new children but not to older leaves being redrawn. After that a forced type goes before a
    // pick from the list.
    if (s.type == -1 && from_parent && parent_keeps) {
      cand = parent_type;
    } else if (boss.forced_type >= 0) {
      cand = boss.forced_type;
    } else {
      QN_CHECK(boss.special_count > 0, "no special weapon to pick from");
      const int k = next_rand(seed) % boss.special_count;
      QN_CHECK_INDEX(k, boss.specials.size());
      cand = boss.specials[k];
    }
    while ((type_bit(cand) & mask) == 0) cand = next_rand(seed) % 7;
    // Gives 1..3, the number of later walks until the next draw. This and the draws above advance
    // the shared seed, so changing their number or order changes every later result from that
    // seed.
    countdown = next_rand(seed) % 3 + 1;
    type = cand;
  }
  QN_CHECK_INDEX(type, boss.type_level.size());
  const std::int32_t l = boss.type_level[type];
  const std::int32_t m = std::max({l * 100 / 70, static_cast<std::int32_t>(s.level), parent_level});
  s.level = static_cast<std::int16_t>(m < 10 ? 10 : std::min(m, l));
  s.type = static_cast<std::int8_t>(type);
  s.countdown = static_cast<std::int8_t>(countdown);
}

}  // namespace

// Counts three-bit groups up to the highest non-zero one: path 10 is octal 12 and gives depth 2,
// path 0 gives 0. The mask drops the top two bits, which leaves 30 bits and a depth of at most 10,
// the limit the block reader also applies.
int path_depth(std::int32_t path) {
  auto p = static_cast<std::uint32_t>(path) & 0x3FFFFFFFu;
  int d = 0;
  while (p != 0) {
    p >>= 3;
    ++d;
  }
  return d;
}

// Gives full-sized tables with empty slots and no roots. reset_boss checks for the slot table size
// and must run before there is a tree to walk.
Boss new_boss(const Plan& plan) {
  Boss boss;
  boss.slots.assign(kBossSlots, PartSlot{});
  boss.destroyed.assign(kBossDestroyedMax, DestroyedPart{});
  boss.plan = plan;
  return boss;
}

// The reference points into boss.plan, so it must not be held across a change of the plan.
const PartDef& part_def(const Boss& boss, std::size_t slot) {
  QN_CHECK_INDEX(slot, boss.slots.size());
  const PartSlot& s = boss.slots[slot];
  if (s.table == 1) {
    QN_CHECK_INDEX(s.index, boss.plan.parts.size());
    return boss.plan.parts[s.index];
  }
  if (s.table == 2) {
    QN_CHECK_INDEX(s.index, boss.plan.extra_parts.size());
    return boss.plan.extra_parts[s.index];
  }
  return boss.plan.core;
}

// An id of 0 would match empty slots, so it is refused first. The scan stops at slot 1 because
// slot 0 is not used for parts.
std::optional<std::uint16_t> find_slot(const Boss& boss, std::int32_t id) {
  if (id == 0) return std::nullopt;
  for (std::size_t i = boss.slots.size(); i-- > 1;) {
    if (boss.slots[i].id == id) return static_cast<std::uint16_t>(i);
  }
  return std::nullopt;
}

void reset_boss(Boss& boss, std::uint32_t& seed) {
  QN_CHECK(boss.slots.size() == kBossSlots, "boss slot table not built");
  // Persistent evolution state.
  boss.flags = 0;
  boss.side = {};
  boss.pressure = 0;
  boss.reach = 0;
  boss.tempo = 0;
  boss.taken = 0;
  boss.special_count = 0;
  boss.specials = {};
  boss.type_level = {};
  boss.milestone_log = {};
  boss.name = {};
  boss.color = 0xFF00FF00u;
  boss.speed = 200;
  boss.max_depth = 0;
  boss.used = 0;
  // Bits 0 and 18 start as reached, but the log starts with the single entry for code 0, so the
  // bits and the log do not match one to one.
  boss.milestones = 1u | (1u << 18);
  boss.milestone_count = 1;
  boss.milestone_weight = 1;
  boss.milestone_log[0] = {0, 1};

  // The battle statistics (destroyed parts, samples, points, the forced
  // type) are left as they are: the first evolution reads whatever the last
  // battle left, all zero right after start-up.

  for (PartSlot& s : boss.slots) s = PartSlot{};

  const PartDef& core = boss.plan.core;
  const auto [lo, hi] = angle_pair(core);
  const std::int32_t roots[3] = {kCentreRoot, kFlank1Root, kFlank2Root};
  // The roots take slots 127, 126 and 125, all built on the core definition. They start with state
  // 0, so a walk treats them as leaves until kSlotBranch is set.
  for (int i = 0; i < 3; ++i) {
    PartSlot& s = boss.slots[127 - i];
    s.table = 0;
    s.index = 0;
    s.id = roots[i];
    s.kind = core.kind;
    s.state = 0;
    s.depth = 0;
    s.angle_min = lo;
    s.angle_max = hi;
    s.rapid_count = 0;
    s.level = 10;
    s.type = 0;
    s.countdown = 0;
  }
  boss.used = 3;
  boss.names_count = 0;

  // Runs last because it evolves the tree from the roots and the cleared state set up above.
  evolve_boss(boss, 0, 0, seed);
}

namespace {

// Bounds of one walk. Ids shift left as they nest and child positions are
// ORed in, so a 32-bit id can become its own descendant, or be reached many
// times over; a crafted replay block can mark such slots as branches. A tree
// with no cycle nests at most 127 branches deep, and real counts visit a few
// hundred slots, so neither bound is reached by a consistent tree.
struct Walk {
  int nesting = 0;
  std::uint32_t visits = 0;
};
// Every visit scans the slots, so the bound is set by the slots that exist:
// a plan with large child counts stops after a few visits per slot instead
// of running a million searches.
constexpr std::uint32_t kMaxVisits = kBossSlots * 64;
// The child loops test this too, so a large child count in the plan ends the loop at once instead
// of making one empty call per child.
inline bool walk_spent(const Walk& w) { return w.visits >= kMaxVisits; }

void attach_walk(Boss& boss, bool from_parent, std::uint16_t parent_slot, std::int32_t id, std::int32_t group_kind,
                 std::uint32_t& seed, Walk& walk);
}  // namespace

// Starts a new visit budget for each call. The result is the number of ids visited, not of parts
// created: existing parts count, and so do ids that find the table full.
std::uint32_t attach_parts(Boss& boss, bool from_parent, std::uint16_t parent_slot, std::int32_t id,
                           std::int32_t group_kind, std::uint32_t& seed) {
  Walk walk;
  attach_walk(boss, from_parent, parent_slot, id, group_kind, seed, walk);
  return walk.visits;
}

namespace {
// Handles one id in one of three ways: a branch passes the walk on to its children, an existing
// leaf ticks its countdown, and an unknown id becomes a new leaf. A new leaf has no branch bit, so
// it gets no children in the walk that creates it.
void attach_walk(Boss& boss, bool from_parent, std::uint16_t parent_slot, std::int32_t id, std::int32_t group_kind,
                 std::uint32_t& seed, Walk& walk) {
  if (walk.nesting > static_cast<int>(kBossSlots) || walk.visits >= kMaxVisits) return;
  walk.visits += 1;
  std::optional<std::uint16_t> found = find_slot(boss, id);
  if (found) {
    const std::uint16_t si = *found;
    PartSlot& s = boss.slots[si];
    if (s.state & kSlotBranch) {
      // The count must exceed the limit: a kind with 0x40000 has limit 3 and hardens at a count of
      // 4. Without 0x10000 in boss.flags nothing hardens here.
      if (!(s.state & kSlotHardened) && (boss.flags & 0x10000) && s.rapid_count > rapid_limit(s.kind))
        s.state |= kSlotHardened;
      walk.nesting += 1;
      const PartDef& def = part_def(boss, si);
      const int a = def.children, b = def.group_children, c = def.group4_children, d = def.more_children;
      const std::int32_t kind = s.kind;
      std::uint32_t pos = 0;
      // pos runs on through all the groups, because it is part of each child's id and two children
      // of one branch must not share it.
      for (int j = 0; j < a + d && !walk_spent(walk); ++j, ++pos) attach_walk(boss, true, si, child_id(id, pos), 0, seed, walk);
      const int g = boss.side[side_index(id)].group;
      if ((g & 1) && (kind & 0x10000)) {
        for (int j = 0; j < b && !walk_spent(walk); ++j, ++pos) attach_walk(boss, true, si, child_id(id, pos), kGroup1Kind, seed, walk);
        boss.slots[si].state |= kSlotGroup1;
      }
      if ((g & 2) && (kind & 0x20000)) {
        for (int j = 0; j < b && !walk_spent(walk); ++j, ++pos) attach_walk(boss, true, si, child_id(id, pos), kGroup2Kind, seed, walk);
        boss.slots[si].state |= kSlotGroup2;
      }
      if (g & 4) {
        // Skips the b positions that group 1 or group 2 would take on its own. With two plain
        // children and b = 2, those use 0 and 1, a group 1 would use 2 and 3, and group 4 starts
        // at 4.
        if (b > 0) pos += static_cast<std::uint32_t>(b);
        for (int j = 0; j < c && !walk_spent(walk); ++j, ++pos) attach_walk(boss, true, si, child_id(id, pos), kGroup4Kind, seed, walk);
        boss.slots[si].state |= kSlotGroup4;
      }
      walk.nesting -= 1;
      return;  // branches are not counted
    }
    // A leaf: its type and level are drawn again once its countdown runs out.
    if (s.countdown > 0) {
      // A countdown of 2 drops to 1 on this walk and reaches 0 on the next, which draws again. A
      // leaf already at 0 keeps its type and level, and is still counted below.
      s.countdown = static_cast<std::int8_t>(s.countdown - 1);
      if (s.countdown == 0) draw_type_and_level(boss, s, from_parent, parent_slot, seed);
    }
    count_leaf(boss, boss.slots[si]);
    return;
  }

  // With the table full the part is left out without an error, and neither stats nor the seed
  // changes.
  if (boss.used > 127) return;
  std::optional<std::size_t> free;
  // Taking the highest free slot keeps the parts packed from 127 downwards, so the first boss.used
  // slots from the top are the ones write_boss_state must store.
  for (std::size_t i = boss.slots.size(); i-- > 1;) {
    if (boss.slots[i].id == 0) {
      free = i;
      break;
    }
  }
  if (!free) return;

  const std::int32_t path = part_path(id);
  const DefRef ref = definition_for(boss.plan, path, group_kind);
  PartSlot& s = boss.slots[*free];
  // Table and index must be set before part_def is called, since it finds the definition through
  // them.
  s.table = ref.table;
  s.index = ref.index;
  const PartDef& def = part_def(boss, *free);
  const auto [lo, hi] = angle_pair(def);
  s.id = id;
  s.kind = def.kind;
  s.state = 0;
  s.depth = static_cast<std::int16_t>(path_depth(path));
  s.angle_min = lo;
  s.angle_max = hi;
  s.rapid_count = 0;
  s.level = 10;
  s.type = 0;
  s.countdown = 0;
  boss.max_depth = std::max(boss.max_depth, s.depth);
  boss.used += 1;
  s.state = (static_cast<std::uint32_t>(s.kind) & kKindFixed) ? 0 : kSlotCanGrow;
  // Marks the slot as new for draw_type_and_level, which replaces it with a real type. count_leaf
  // must follow, because it uses the type as an index and would fail its check on -1.
  s.type = -1;
  draw_type_and_level(boss, s, from_parent, parent_slot, seed);
  count_leaf(boss, s);
}
}  // namespace

// Logs the part and shifts the tuning, but leaves the slot itself alone. For rapid 3 and chain 1,
// pressure rises by 21 and then by 3 more, while tempo falls by 15; both stay within 0..1024. When
// the log takes no more entries, the call returns before any of this.
void record_destroyed_part(Boss& boss, std::uint16_t slot, std::int16_t chain, std::int16_t rapid) {
  if (boss.destroyed_count > 256) return;
  QN_CHECK_INDEX(slot, boss.slots.size());
  boss.destroyed[boss.destroyed_count] = {slot, chain, rapid};
  boss.destroyed_count += 1;
  auto clamp1024 = [](std::int32_t v) { return static_cast<std::int16_t>(std::clamp(v, 0, 1024)); };
  if (rapid > 1) {
    BossSide& side = boss.side[side_index(boss.slots[slot].id)];
    // grown4 goes up only while the side has no group yet.
    if (side.group == 0) side.grown4 = static_cast<std::int16_t>(side.grown4 + 1);
    boss.pressure = clamp1024(boss.pressure + 7 * rapid);
    boss.tempo = clamp1024(boss.tempo - 5 * rapid);
  }
  if (chain == 1) boss.pressure = clamp1024(boss.pressure + rapid);
}

namespace {
// Adds in 64 bits and then clamps, so a total stops at the 32-bit limit instead of wrapping to the
// other sign.
std::int32_t saturating_add(std::int32_t a, std::int64_t b) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{a} + b, INT32_MIN, INT32_MAX));
}
}  // namespace

// Splits the score of one part into totals and returns its full value. With base 100, chain 3 and
// rapid 2, base_points gains 100, rapid_points 100 and chain_points 200, while the result is 600:
// the factors multiply, so the three totals need not add up to the score.
std::int64_t book_part_points(Boss& boss, std::int64_t base, std::int32_t chain, std::int32_t rapid) {
  // Plan points are at most 2^32 and the multipliers small, so these
  // products fit 64 bits; clamp anyway for callers passing anything.
  base = std::clamp<std::int64_t>(base, -(std::int64_t{1} << 40), std::int64_t{1} << 40);
  chain = std::clamp(chain, -(1 << 16), 1 << 16);
  rapid = std::clamp(rapid, -(1 << 16), 1 << 16);
  boss.base_points = saturating_add(boss.base_points, base);
  if (rapid > 1) {
    boss.rapid_destroys = saturating_add(boss.rapid_destroys, 1);
    boss.rapid_points = saturating_add(boss.rapid_points, (std::int64_t{rapid} - 1) * base);
  }
  if (chain > 1) {
    boss.chain_destroys = saturating_add(boss.chain_destroys, 1);
    boss.chain_points = saturating_add(boss.chain_points, (std::int64_t{chain} - 1) * base);
  }
  return std::int64_t{chain} * rapid * base;
}

// The score stops at both ends: 50 points with -80 added gives 0, and a sum past the 32-bit
// maximum stays at the maximum.
std::uint32_t add_points(std::uint32_t score, std::int64_t points) {
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(std::int64_t{score} + points, 0, UINT32_MAX));
}

// ---- replay boss block -------------------------------------------------------

namespace {

// The block is little-endian whatever the host's byte order, because bytes are shifted out one at
// a time and read back the same way by get16 and get32.
void put16(std::vector<std::uint8_t>& o, std::uint16_t v) {
  o.push_back(static_cast<std::uint8_t>(v));
  o.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& o, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) o.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void puti16(std::vector<std::uint8_t>& o, std::int16_t v) { put16(o, static_cast<std::uint16_t>(v)); }

std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::int16_t geti16(const std::uint8_t* p) { return static_cast<std::int16_t>(get16(p)); }
// Each byte is widened to unsigned before its shift; as a plain int, a high byte of 0x80 or more
// would be shifted into the sign bit.
std::uint32_t get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The persistent state the block carries, parsed before anything is applied.
struct BlockHeader {
  std::uint32_t flags;
  std::array<BossSide, 2> side;
  std::uint32_t color;
  std::int16_t speed, pressure, reach, tempo, max_depth;
  std::uint32_t taken;
  std::int16_t special_count;
  std::array<std::uint8_t, 8> specials;
  std::array<std::int16_t, 7> type_level;
  std::uint32_t milestones;
  std::int16_t milestone_count, milestone_weight;
  std::array<MilestoneEntry, kBossMilestonesMax> milestone_log;
  BossName name;
};

// Offsets count from the byte after the slot count and must follow the order in write_boss_state.
// The caller checks the length first, as nothing here does. Bytes 38 and 39 are filler. The log
// starts at 76 and the name at 114, which fits 19 two-byte entries, so a change of
// kBossMilestonesMax moves the name.
BlockHeader parse_header(const std::uint8_t* p) {
  BlockHeader h{};
  h.flags = get32(p + 0);
  for (int s = 0; s < 2; ++s) {
    const std::uint8_t* q = p + 4 + 10 * s;
    h.side[s] = {geti16(q), geti16(q + 2), geti16(q + 4), geti16(q + 6), geti16(q + 8)};
  }
  h.color = get32(p + 24);
  h.speed = geti16(p + 28);
  h.pressure = geti16(p + 30);
  h.reach = geti16(p + 32);
  h.tempo = geti16(p + 34);
  h.max_depth = geti16(p + 36);
  h.taken = get32(p + 40);
  h.special_count = geti16(p + 44);
  for (int i = 0; i < 8; ++i) h.specials[i] = p[46 + i];
  for (int i = 0; i < 7; ++i) h.type_level[i] = geti16(p + 54 + 2 * i);
  h.milestones = get32(p + 68);
  h.milestone_count = geti16(p + 72);
  h.milestone_weight = geti16(p + 74);
  for (std::size_t i = 0; i < kBossMilestonesMax; ++i) h.milestone_log[i] = {p[76 + 2 * i], p[77 + 2 * i]};
  h.name = {p[114], p[115], geti16(p + 116), geti16(p + 118), geti16(p + 120)};
  return h;
}

bool valid_word(std::uint8_t w) { return w <= 25 || w == 0xFF; }

// Everything later code indexes, shifts or loops on must be in range.
bool header_valid(const BlockHeader& h) {
  for (const BossSide& s : h.side) {
    if (s.group < 0 || s.group > 4) return false;
  }
  if (h.max_depth < 0 || h.max_depth > 10) return false;
  if (h.taken & ~kSpecialMask) return false;
  if (h.special_count < 0 || h.special_count > 6) return false;
  // The taken set is exactly the distinct types of the list.
  std::uint32_t listed = 0;
  // A list of types 2 and 5 needs taken to be exactly 0x240000. draw_type_and_level picks from the
  // list and tests against taken, so a taken bit with an empty list would fail its check there.
  for (int k = 0; k < h.special_count; ++k) {
    const std::uint32_t bit = type_bit(h.specials[k]);
    if (bit == 0 || (listed & bit)) return false;
    listed |= bit;
  }
  if (listed != h.taken) return false;
  for (std::int16_t l : h.type_level) {
    if (l < 0 || l > 1024) return false;
  }
  if (h.milestone_count < 0 || h.milestone_count > static_cast<int>(kBossMilestonesMax)) return false;
  // Only the entries in use are checked; the rest of the log is loaded as stored.
  for (int k = 0; k < h.milestone_count; ++k) {
    if (h.milestone_log[k].code > 18) return false;
  }
  return valid_word(h.name.word) && valid_word(h.name.second);
}

// The definition a stored slot record names, as attach_parts would have
// chosen it. A part the plan has no definition for was built with the core's
// values and kind; it reads back the same way.
std::optional<DefRef> definition_of_record(const Plan& plan, std::int32_t id, std::int32_t kind) {
  const std::int32_t path = part_path(id);
  if (path == 0) return DefRef{0, 0};
  std::optional<DefRef> r;
  if (kind == kExtraKind) {
    r = find_in(plan.extra_parts, 2, path, std::nullopt);
  } else if (kind != 0) {
    r = find_in(plan.parts, 1, path, kind);
    // An extra-table part of another kind was chosen by path alone.
    if (!r) {
      auto e = find_in(plan.extra_parts, 2, path, std::nullopt);
      if (e && plan.extra_parts[e->index].kind == kind) r = e;
    }
  } else {
    r = find_in(plan.parts, 1, path, std::nullopt);
    if (!r) r = find_in(plan.extra_parts, 2, path, std::nullopt);
  }
  // The core stands in only when the stored kind is the core's own. Any other kind without a
  // definition gives no result, and read_boss_state then rejects the whole block.
  if (!r && kind == plan.core.kind) r = DefRef{-1, 0};
  return r;
}

}  // namespace

// Appends a 4-byte count, a 124-byte header and 24 bytes per part, so a boss with just its three
// roots takes 200 bytes. The plan and the battle statistics are not stored, and the reader must
// already hold the same plan.
void write_boss_state(const Boss& boss, std::vector<std::uint8_t>& out) {
  const std::int32_t used = std::clamp(boss.used, 0, 127);
  put32(out, static_cast<std::uint32_t>(used));
  put32(out, boss.flags);
  for (const BossSide& s : boss.side) {
    puti16(out, s.group);
    puti16(out, s.grown1);
    puti16(out, s.grown2);
    puti16(out, s.percent);
    puti16(out, s.grown4);
  }
  put32(out, boss.color);
  puti16(out, boss.speed);
  puti16(out, boss.pressure);
  puti16(out, boss.reach);
  puti16(out, boss.tempo);
  puti16(out, boss.max_depth);
  // Zero filler that puts taken at offset 40; the one after the name brings the header to 124
  // bytes.
  put16(out, 0);
  put32(out, boss.taken);
  puti16(out, boss.special_count);
  for (std::uint8_t v : boss.specials) out.push_back(v);
  for (std::int16_t v : boss.type_level) puti16(out, v);
  put32(out, boss.milestones);
  puti16(out, boss.milestone_count);
  puti16(out, boss.milestone_weight);
  for (const MilestoneEntry& e : boss.milestone_log) {
    out.push_back(e.code);
    out.push_back(e.weight);
  }
  out.push_back(boss.name.word);
  out.push_back(boss.name.second);
  puti16(out, boss.name.type);
  puti16(out, boss.name.count);
  puti16(out, boss.name.variant);
  put16(out, 0);
  // Record i is slot 127 - i, and the clamp on used keeps this at slot 1 or above. Table and index
  // are left out because the reader finds them again from id and kind.
  for (std::int32_t i = 0; i < used; ++i) {
    const PartSlot& s = boss.slots[127 - i];
    put32(out, static_cast<std::uint32_t>(s.id));
    put32(out, static_cast<std::uint32_t>(s.kind));
    put32(out, s.state);
    puti16(out, s.depth);
    puti16(out, s.angle_min);
    puti16(out, s.angle_max);
    puti16(out, s.rapid_count);
    out.push_back(static_cast<std::uint8_t>(s.type));
    out.push_back(static_cast<std::uint8_t>(s.countdown));
    puti16(out, s.level);
  }
}

// Checks the whole block before it touches the boss, so a false result leaves both boss and pos as
// they were. On success pos moves to the first byte after the last record.
bool read_boss_state(Boss& boss, std::span<const std::uint8_t> bytes, std::size_t& pos) {
  if (pos > bytes.size() || boss.slots.size() != kBossSlots) return false;
  std::size_t at = pos;
  auto left = [&] { return bytes.size() - at; };
  if (left() < 4) return false;
  // Read as signed, so a stored count of 0xFFFFFFFF becomes -1 and fails the range check below.
  const auto used = static_cast<std::int32_t>(get32(bytes.data() + at));
  at += 4;
  // Slot 0 is never used, so at most 127 records.
  if (used < 0 || used > 127) return false;
  if (left() < kBossBlockHeaderSize) return false;
  const BlockHeader h = parse_header(bytes.data() + at);
  at += kBossBlockHeaderSize;
  if (!header_valid(h)) return false;

  std::vector<PartSlot> records;
  records.reserve(static_cast<std::size_t>(used));
  for (std::int32_t i = 0; i < used; ++i) {
    if (left() < kBossSlotRecordSize) return false;
    const std::uint8_t* p = bytes.data() + at;
    at += kBossSlotRecordSize;
    PartSlot s;
    s.id = static_cast<std::int32_t>(get32(p));
    s.kind = static_cast<std::int32_t>(get32(p + 4));
    s.state = get32(p + 8);
    s.depth = geti16(p + 12);
    s.angle_min = geti16(p + 14);
    s.angle_max = geti16(p + 16);
    s.rapid_count = geti16(p + 18);
    s.type = static_cast<std::int8_t>(p[20]);
    s.countdown = static_cast<std::int8_t>(p[21]);
    s.level = geti16(p + 22);
    s.last_angle = 0;
    // An id of 0 would make the record an empty slot that find_slot cannot find, although used
    // counts it.
    if (s.id == 0 || part_side(s.id) == 0) return false;
    // The type indexes type_level and stats later, so the -1 that marks a new slot is refused here
    // as well.
    if (s.type < 0 || s.type > 6) return false;
    if (s.depth < 0 || s.depth > 10) return false;
    if (s.level < 0 || s.level > 1024) return false;
    const std::optional<DefRef> ref = definition_of_record(boss.plan, s.id, s.kind);
    if (!ref) return false;
    s.table = ref->table;
    s.index = ref->index;
    records.push_back(s);
  }

  // Nothing can fail from here on, so the boss takes over the header and the records together.
  boss.used = used;
  boss.flags = h.flags;
  boss.side = h.side;
  boss.color = h.color;
  boss.speed = h.speed;
  boss.pressure = h.pressure;
  boss.reach = h.reach;
  boss.tempo = h.tempo;
  boss.max_depth = h.max_depth;
  boss.taken = h.taken;
  boss.special_count = h.special_count;
  boss.specials = h.specials;
  boss.type_level = h.type_level;
  boss.milestones = h.milestones;
  boss.milestone_count = h.milestone_count;
  boss.milestone_weight = h.milestone_weight;
  boss.milestone_log = h.milestone_log;
  boss.name = h.name;
  // Puts record i back into slot 127 - i, the slot it was written from, so slot numbers are the
  // same as when the block was stored.
  for (std::size_t i = 0; i < records.size(); ++i) boss.slots[127 - i] = records[i];
  pos = at;
  return true;
}

}  // namespace qn
