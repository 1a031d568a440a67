/*
 * Makes the boss stronger after a stage, using what happened in the battle. evolve_boss turns the
 * score gain into growth points, and grow_parts spends them on leaves from the destroyed list,
 * which grow_part makes into branches while counting them per flank. Those counters then decide
 * the flank's weapon group and its percentage, and the percentages decide which attack codes are
 * logged. The order matters: percentages must be current before the codes are learned, and groups,
 * percentages and the rebuilt flanks must be settled before choose_boss_name reads them.
 * Randomness comes from seed alone, so a replay repeats the same growth.
 */
#include "shooter/game/enm/evolve.h"

#include <algorithm>
#include <cmath>

#include "engine/core/check.h"
#include "shooter/game/enm/boss_rand.h"
#include "shooter/game/enm/title.h"

namespace qn {
namespace {

using boss_detail::next_rand;

// Special-weapon order by the player's dominant direction class.
constexpr int kSpecialRows[3][7] = {
    {0, 2, 1, 4, 3, 6, 5},
    {0, 1, 3, 2, 4, 6, 5},
    {0, 3, 1, 6, 2, 4, 5},
};

// NaN and values outside the i32 range give 0, because converting them directly would be undefined
// behaviour.
std::int32_t to_int_toward_zero(float v) {
  if (std::isnan(v) || v >= 2147483648.0f || v < -2147483648.0f) return 0;
  return static_cast<std::int32_t>(v);
}

std::int16_t wrap16(std::int32_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }
std::int16_t clamp1024(std::int32_t v) { return static_cast<std::int16_t>(std::clamp(v, 0, 1024)); }

// n * 100 / d, 0 for a zero divisor.
std::int16_t percent_of(std::int64_t n, std::int64_t d) {
  // The quotient may exceed 100, and callers test it with >= rather than for equality.
  if (d == 0) return 0;
  return wrap16(static_cast<std::int32_t>(n * 100 / d));
}

// Logs a code once, with bit 1 << code as the memory of it. Entries carry a running weight sum so
// that a draw can be matched against them: codes 1, 2 and 9 weigh 1, 1 and 5 and are stored as 1,
// 2 and 7. When the log is full, neither the bit nor the total weight changes.
void log_milestone(Boss& boss, int code) {
  const std::uint32_t bit = 1u << code;
  if (boss.milestones & bit) return;
  if (boss.milestone_count < 0 || boss.milestone_count >= static_cast<int>(kBossMilestonesMax)) return;
  const int w = milestone_weight_of(code);
  boss.milestones |= bit;
  const int prev = boss.milestone_count > 0 ? boss.milestone_log[boss.milestone_count - 1].weight : 0;
  boss.milestone_log[boss.milestone_count] = {static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(prev + w)};
  boss.milestone_count = static_cast<std::int16_t>(boss.milestone_count + 1);
  boss.milestone_weight = static_cast<std::int16_t>(boss.milestone_weight + w);
}

// Groups are tested as bits, so group 3 takes the branches of both 1 and 2. With g0 = 1 and g1 = 3
// the codes are 2, 9 and 10; passing g1 = 0 leaves out the codes that need both flanks.
void flank0_codes(Boss& boss, int g0, int g1) {
  if (g0 & 1) {
    log_milestone(boss, 2);
    if (g1 & 1) log_milestone(boss, 9);
    if (g1 & 2) log_milestone(boss, 10);
    if (g1 & 4) log_milestone(boss, 11);
  }
  if (g0 & 2) {
    log_milestone(boss, 4);
    log_milestone(boss, 5);
    if (g1 & 1) log_milestone(boss, 12);
    if (g1 & 2) log_milestone(boss, 13);
    if (g1 & 4) log_milestone(boss, 14);
  }
  if (g0 & 4) {
    if (g1 & 1) log_milestone(boss, 15);
    if (g1 & 2) log_milestone(boss, 16);
    if (g1 & 4) log_milestone(boss, 17);
  }
}

void flank1_codes(Boss& boss, int g1) {
  if (g1 & 1) log_milestone(boss, 3);
  if (g1 & 4) log_milestone(boss, 7);
  if (g1 & 2) {
    log_milestone(boss, 4);
    log_milestone(boss, 5);
  }
}

// A flank counts from 65 percent on. The codes that combine both flanks need both to have reached
// it, so a single ready flank is passed on without the other's group. Repeated calls are harmless
// because log_milestone ignores codes it already holds.
void learn_milestones(Boss& boss, std::int32_t stage) {
  if (stage > 0) log_milestone(boss, 1);
  if (boss.flags & 0x10000) log_milestone(boss, 6);
  const bool a = boss.side[0].percent >= 65;
  const bool b = boss.side[1].percent >= 65;
  const bool f = (boss.flags & 0x20000) != 0;
  const int g0 = boss.side[0].group;
  const int g1 = boss.side[1].group;
  if (!a && !b) return;
  if (b && !a) {
    if (f) {
      if (g1 == 0) return;
      log_milestone(boss, 8);
    }
    flank1_codes(boss, g1);
  } else if (a && !b) {
    if (f) {
      if (g0 == 0) return;
      log_milestone(boss, 8);
    }
    flank0_codes(boss, g0, 0);
  } else if (f && g0 == 0) {
    if (g1 == 0) return;
    log_milestone(boss, 8);
    flank1_codes(boss, g1);
  } else {
    if (f) log_milestone(boss, 8);
    flank0_codes(boss, g0, g1);
    flank1_codes(boss, g1);
  }
}

// Picks the next special type not yet taken. Type 0 comes first whatever the row, then columns 1
// to 5 of the row are tried in order, and type 5, last in each row, is the fallback. Taken types
// are bits 16 and up of taken.
void take_special(Boss& boss, std::uint32_t& seed) {
  const auto& ps = boss.player_side;
  int row;
  // A row needs a strict maximum; a tie draws one. The draw happens even when type 0 is about to
  // be chosen, so moving it would change the seed's sequence.
  if (ps[0] > ps[1] && ps[0] > ps[2]) row = 0;
  else if (ps[1] > ps[0] && ps[1] > ps[2]) row = 1;
  else if (ps[2] > ps[0] && ps[2] > ps[1]) row = 2;
  else row = next_rand(seed) % 3;
  auto taken = [&](int t) { return (boss.taken & (0x10000u << t)) != 0; };
  int type = -1;
  if (!taken(0)) {
    type = 0;
  } else {
    for (int i = 1; i <= 5 && type < 0; ++i) {
      if (!taken(kSpecialRows[row][i])) type = kSpecialRows[row][i];
    }
    if (type < 0 && !taken(5)) type = 5;
  }
  if (type < 0) return;
  QN_CHECK_INDEX(boss.special_count, boss.specials.size());
  boss.taken |= 0x10000u << type;
  boss.specials[boss.special_count] = static_cast<std::uint8_t>(type);
  boss.special_count = static_cast<std::int16_t>(boss.special_count + 1);
  boss.forced_type = type;
}

// Settles a flank's first group from its counters. Enough subtype 4 parts win outright; otherwise
// the subtype of the first part grown this time is preferred and the other is second choice. With
// nothing grown first_kind is 0, so neither 1 nor 2 can be chosen.
void choose_group(BossSide& side, std::int32_t first_kind, const std::array<std::uint32_t, 6>& t) {
  std::int16_t group = 0;
  if (side.grown4 >= static_cast<std::int64_t>(t[2])) {
    group = 4;
  } else {
    const bool has1 = side.grown1 >= static_cast<std::int64_t>(t[0]);
    const bool has2 = side.grown2 >= static_cast<std::int64_t>(t[1]);
    switch (kind_subtype(first_kind)) {
      case 1: group = has1 ? 1 : (has2 ? 2 : 0); break;
      case 2: group = has2 ? 2 : (has1 ? 1 : 0); break;
      default: break;
    }
  }
  if (group != 0) {
    side.group = group;
    // Restarted so that the percentage of group 3, which includes grown4, counts just the parts
    // grown after the choice.
    side.grown4 = 0;
  }
}

// Measures growth against the plan's part counts for the group. In group 1 with t0 = 10, t3 = 30
// and 26 parts grown, this is 2600 / 40 = 65, just enough for learn_milestones.
std::int16_t side_percent(const BossSide& s, const std::array<std::uint32_t, 6>& t) {
  const std::int64_t t0 = t[0], t1 = t[1], t3 = t[3], t4 = t[4], t5 = t[5];
  switch (s.group) {
    case 1: return percent_of(s.grown1, t3 + t0);
    case 2: return percent_of(s.grown2, t4 + t1);
    case 3: return percent_of(std::int64_t{s.grown1} + s.grown2 + s.grown4, t5 + t0 + t1);
    case 4: return percent_of(std::int64_t{s.grown1} + s.grown2, t3 + t4 + t0 + t1);
    default: return 0;
  }
}

}  // namespace

int milestone_weight_of(int code) {
  if (code == 6 || code == 8) return 3;
  if (code >= 9 && code <= 17) return 5;
  return 1;
}

// Sets the branch bit, which also keeps grow_parts from choosing this slot again. The part's flags
// 0x100 and 0x20 are carried into boss.flags, where learn_milestones finds them as codes 6 and 8.
void grow_part(Boss& boss, std::uint16_t slot, int flank) {
  QN_CHECK_INDEX(slot, boss.slots.size());
  QN_CHECK_INDEX(flank, 2);
  const PartDef& def = part_def(boss, slot);
  PartSlot& s = boss.slots[slot];
  s.state |= kSlotBranch;
  const std::int64_t lo = def.angle_range[0], hi = def.angle_range[1];
  const std::int64_t alo = def.alt_angle_range[0], ahi = def.alt_angle_range[1];
  if (def.flags & 0x8) {
    // Takes the angle it was last destroyed at, mapped from the alternative
    // range onto the range; 64-bit so no product of 16-bit spans overflows.
    std::int64_t a = lo;
    // With an alternative range of -100..100, a range of 0..400 and a last angle of 50, the part
    // is fixed at 150 * 400 / 200 = 300. An empty alternative range would divide by zero, so the
    // lower bound is used instead.
    if (ahi != alo) a = lo + (std::int64_t{s.last_angle} - alo) * (hi - lo) / (ahi - alo);
    s.angle_min = s.angle_max = static_cast<std::int16_t>(static_cast<std::uint16_t>(a));
  } else {
    s.angle_min = static_cast<std::int16_t>(lo);
    s.angle_max = static_cast<std::int16_t>(hi);
  }
  if (def.flags & 0x100) {
    boss.flags |= 0x10000;
    s.state |= 0xA;
  }
  if (def.flags & 0x20) boss.flags |= 0x20000;
  BossSide& side = boss.side[flank];
  switch (kind_subtype(s.kind)) {
    case 1: side.grown1 = wrap16(side.grown1 + 1); break;
    case 2: side.grown2 = wrap16(side.grown2 + 1); break;
    case 4: side.grown4 = wrap16(side.grown4 + 1); break;
    default: break;
  }
  s.rapid_count = 0;
}

// Pairwise mode grows at most one part per flank and skips a flank whose firsts entry is already
// set; the other mode spends a point on any qualifying leaf, so 2 points grow two parts. Both
// follow the order of the destroyed list.
std::int32_t grow_parts(Boss& boss, std::int32_t points, std::array<std::int32_t, 2>& firsts, bool pairwise,
                        bool no_limit) {
  const std::uint64_t n = std::min<std::uint64_t>(boss.destroyed_count, boss.destroyed.size());
  for (std::uint64_t i = 0; i < n; ++i) {
    const DestroyedPart& e = boss.destroyed[i];
    QN_CHECK_INDEX(e.slot, boss.slots.size());
    const PartSlot& s = boss.slots[e.slot];
    const std::uint32_t side = part_side(s.id);
    // The slot must be able to grow and not be a branch yet, so a part listed twice grows once.
    // Centre parts are passed over, as are chains of 3 or more unless no_limit is set.
    if ((s.state & 3) != 1 || (side != 1 && side != 2) || !(no_limit || e.chain < 3)) continue;
    const int f = side == 1 ? 0 : 1;
    if (pairwise) {
      if (firsts[f] == 0) {
        grow_part(boss, e.slot, f);
        firsts[f] = boss.slots[e.slot].kind;
        points -= 1;
        if (firsts[0] != 0 && firsts[1] != 0) return points;
      }
      if (points <= 0) return 0;
    } else {
      grow_part(boss, e.slot, f);
      if (firsts[f] == 0) firsts[f] = boss.slots[e.slot].kind;
      if (points < 2) return points - 1;
      points -= 1;
    }
  }
  return points;
}

void evolve_boss(Boss& boss, std::uint32_t gain, std::int32_t stage, std::uint32_t& seed) {
  // Both are divisors below, so an empty battle must not leave them at 0.
  if (boss.samples < 1) boss.samples = 1;
  if (boss.frames < 1) boss.frames = 1;
  // A gain of 900000 gives 3 + 2 = 5 points; even no gain gives 2.
  std::int32_t points = static_cast<std::int32_t>(gain / 300000u) + 2;

  const std::int32_t a = std::min(to_int_toward_zero(boss.travel / static_cast<float>(boss.samples)), 50);
  boss.reach = clamp1024(wrap16(boss.reach + a));
  const std::int32_t b =
      to_int_toward_zero(static_cast<float>(boss.close_frames) / static_cast<float>(boss.frames) * 100.0f);
  boss.tempo = clamp1024(wrap16(boss.tempo + b));
  // Pressure 512 adds 35 + 10 = 45, up to the cap of 1200.
  boss.speed = std::min<std::int16_t>(1200, wrap16(boss.speed + boss.pressure * 70 / 1024 + 10));

  std::array<std::int32_t, 2> firsts{0, 0};
  points = grow_parts(boss, points, firsts, true, false);
  // Cleared before the special is taken, so a type from an earlier evolution cannot steer the new
  // name.
  boss.forced_type = -1;

  // Before stage 2 a special is taken even without points. Later it costs a point that must be
  // there, and the stage must keep pace: with 2 specials held the next needs stage 2, with 5 held
  // stage 8.
  if (boss.special_count < 6 && (stage < 2 || (points > 0 && stage >= 2 * boss.special_count - 2))) {
    take_special(boss, seed);
    points -= 1;
  }

  if (points > 0 && boss.side[0].group != 0 && boss.side[1].group != 0) {
    const std::int32_t r = grow_parts(boss, std::min(points, 2), firsts, false, false);
    // Points are left here if fewer leaves qualified than could be paid for. The second pass lifts
    // the chain limit, but still serves just flanks where nothing has grown yet.
    if (r > 0) grow_parts(boss, r, firsts, true, true);
  }

  const auto& t = boss.plan.tag_counts;
  for (int f = 0; f < 2; ++f) {
    if (boss.side[f].group == 0) choose_group(boss.side[f], firsts[f], t);
  }
  // These percentages are still those of the previous evolution; they are recomputed after the
  // switch. Group 3 has a different divisor, so a flank can drop back: with t0 = 10, t1 = 20, t3 =
  // 30, t5 = 50 and 40 parts of subtype 1, it goes from 100 to 50.
  if (boss.side[0].percent >= 100 && boss.side[1].percent >= 100) {
    for (BossSide& s : boss.side) {
      if (s.group == 1 || s.group == 2) s.group = 3;
    }
  }
  for (BossSide& s : boss.side) s.percent = side_percent(s, t);

  learn_milestones(boss, stage);

  // Cleared before the flanks are attached again, so old counts do not carry over into the name,
  // which reads the first seven.
  std::fill(boss.stats.begin(), boss.stats.begin() + 9, 0);

  const std::int32_t flanks[2][3] = {{kFlank1Root, kFlank1Root | 1, kFlank1Root | 2},
                                     {kFlank2Root, kFlank2Root | 1, kFlank2Root | 2}};
  for (const auto& fl : flanks) {
    // Without a root slot the children are attached with from_parent false, and the 0 passed as
    // parent slot is a placeholder.
    const std::optional<std::uint16_t> root = find_slot(boss, fl[0]);
    attach_parts(boss, root.has_value(), root.value_or(0), fl[1], 0, seed);
    attach_parts(boss, root.has_value(), root.value_or(0), fl[2], 0, seed);
  }

  choose_boss_name(boss, seed);
}

}  // namespace qn
