// Destruction of boss actors: score, multipliers, evolution booking.
#include "shooter/game/actor/scoring.h"

#include <algorithm>
#include <cstdlib>

#include "shooter/game/actor/actors.h"
#include "engine/core/check.h"
#include "shooter/game/actor/kind_entries.h"
#include "shooter/game/actor/weapons.h"
#include "shooter/game/enm/battle/battle_scene.h"
#include "shooter/game/enm/boss.h"
#include "shooter/game/task/game_state.h"

namespace qn {

namespace {

// Types above 6 (and the projectile kinds) count as 6.
std::size_t type_index(std::int32_t type) { return static_cast<std::size_t>(std::clamp<std::int32_t>(type, 0, 6)); }

std::size_t kind_type(std::int32_t kind) {
  switch (kind) {
    case 40: return 0;
    case 41: return 1;
    case 42: return 2;
    case 44: return 3;
    case 46: return 4;
    case 47: return 5;
    default: return 6;
  }
}

PartSlot& slot_of(Boss& boss, const Actor& a) {
  const std::uint32_t index = part_slot(a);
  QN_CHECK_INDEX(index, boss.slots.size());
  return boss.slots[index];
}

// The killer is a live actor of the boss whose word 0 holds a slot in use:
// the core, a structure, a hatch, a weapon part or missile, or one of the
// uncontrolled shots the boss fires (which carry the firing part's slot).
bool names_live_boss_part(const GameState& state, std::uint16_t killer) {
  const ActorPool& pool = state.actors;
  if (killer == 0 || killer >= pool.actors.size()) return false;
  const Actor& k = pool.at(killer);
  if (k.flags & (kFlagRemoved | kFlagRemoveMark)) return false;
  if (k.flags == 0) return false;
  if (k.control) {
    switch (k.id) {
      case 32: case 33: case 34: case 35: case 40: case 41: case 42: case 44: case 45: case 46: case 47: case 49:
        break;
      default: return false;
    }
  }
  const std::uint32_t part = k.work[0];
  const Boss& boss = state.boss;
  return part < boss.slots.size() && boss.slots[part].id != 0;
}

}  // namespace

std::int32_t rapid_rate(std::int32_t first_hp, std::uint16_t age, std::uint16_t hit_age) {
  // Steps since the first hit, modulo the 16-bit age, plus one: 1..65536,
  // so never 0 even after 65,535 steps.
  const std::int64_t f = static_cast<std::int64_t>(static_cast<std::uint16_t>(age - hit_age)) + 1;
  const std::int64_t rate = static_cast<std::int64_t>(first_hp) * 100 / f;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(rate, INT32_MIN, INT32_MAX));
}

std::int32_t rapid_multiplier(std::int32_t rate) {
  if (rate <= 110) return 1;
  const std::int32_t e = rate / 55 - 1;
  return e >= 5 ? 32 : 1 << e;
}

std::int32_t destruction_base_points(const GameState& state, std::uint16_t slot) {
  const Actor& a = state.actors.at(slot);
  switch (a.id) {
    case 32: {
      // A replay carries the stage; the product is taken wide and held to i32.
      const std::int64_t v = (10 * std::int64_t{state.stage} + state.boss.speed) * 1000 - 10000;
      return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    }
    case 33: case 34: {
      const std::uint32_t index = part_slot(a);
      QN_CHECK_INDEX(index, state.boss.slots.size());
      // Plan points are outside data: held to i32 rather than wrapped.
      return static_cast<std::int32_t>(std::min<std::uint32_t>(part_def(state.boss, index).points, INT32_MAX));
    }
    case 40: return 1000;
    case 41: case 42: return 1200;
    case 44: case 47: return 2000;
    default: return 2500;
  }
}

std::int32_t score_destruction(GameState& state, std::uint16_t slot) {
  ActorPool& pool = state.actors;
  Boss& boss = state.boss;
  const std::uint16_t index = static_cast<std::uint16_t>(part_slot(pool.at(slot)));
  PartSlot& ps = slot_of(boss, pool.at(slot));
  const Actor& a = pool.at(slot);
  ps.last_angle = a.angle;

  // Chain: ancestors that go in the same removal double it; the root also
  // carries the removed value, so passing it halves once.
  std::int32_t chain = 0;
  if (a.parent != kNoSlot) {
    chain = 1;
    std::uint16_t p = a.parent;
    for (std::size_t guard = 0; guard <= kPoolSlots && p != kNoSlot; ++guard) {
      const Actor& anc = pool.at(p);
      if (anc.flags == kFlagRemoved && chain < 64) chain *= 2;
      p = p == 0 ? kNoSlot : anc.parent;
    }
    chain = std::max(chain / 2, 1);
    chain = std::min(chain, 32);
  }

  std::int32_t rapid = 1;
  if (chain == 1) {
    const std::int32_t rate = rapid_rate(part_first_hp(a), a.age, a.hit_age);
    if (rate > 110) {
      ps.rapid_count = static_cast<std::int16_t>(ps.rapid_count + 1);
      rapid = rapid_multiplier(rate);
    }
  }

  Actor& w = pool.at(slot);
  if (w.work[kPartFlagsWord] & kPartLoopSound) {
    w.work[kPartFlagsWord] &= ~kPartLoopSound;
    boss.looping_parts -= 1;
    if (boss.looping_parts == 0) state.audio.stop(27);
  }
  const std::uint32_t flags = pool.at(slot).work[kPartFlagsWord];

  record_destroyed_part(boss, index, static_cast<std::int16_t>(chain), static_cast<std::int16_t>(rapid));

  PartSlot& s = boss.slots[index];
  if (chain == 1) {
    const std::int32_t level = s.level + 20;
    s.level = static_cast<std::int16_t>(level > 32767 ? 0 : std::min(level, 1024));
    count_part_for_extend(state.game);
  }

  const std::size_t side = static_cast<std::size_t>(side_index(s.id));
  boss.side_parts[side] -= 1;
  if (flags & kPartRotates) boss.side_flagged[side] -= 1;
  if (flags & kPartHardened) boss.side_hardened[side] -= 1;

  const std::int32_t base = destruction_base_points(state, slot);
  state.score = add_points(state.score, book_part_points(boss, base, chain, rapid));
  return base;
}

void score_part_removed(GameState& state, std::uint16_t slot) {
  score_destruction(state, slot);
  Boss& boss = state.boss;
  const Actor& a = state.actors.at(slot);
  const PartSlot& s = slot_of(boss, a);
  const std::size_t side = static_cast<std::size_t>(side_index(s.id));
  boss.stats[side * 7 + kind_type(a.id)] -= part_strength(a) + 50;
  boss.parts_alive -= 1;
  const std::size_t type = type_index(s.type);
  if (boss.type_level[type] < s.level) boss.type_level[type] = s.level;
}

void structure_child_lost(GameState& state, std::uint16_t structure, std::uint16_t child) {
  ActorPool& pool = state.actors;
  if (pool.at(child).team != 97) return;
  const std::int32_t lost = part_leaf_count(pool.at(child));
  std::uint16_t st = structure;
  for (std::size_t guard = 0; guard <= kPoolSlots; ++guard) {
    Actor& s = pool.at(st);
    const std::int32_t old = part_leaf_count(s);
    if (old >= 2 && s.team != 161) {
      const std::int32_t now = old - lost;
      set_part_leaf_count(s, now);
      const std::int64_t hp = std::abs(static_cast<std::int64_t>(s.hit_points)) * (now + 3) / (old + 3);
      s.hit_points = static_cast<std::int32_t>(std::clamp<std::int64_t>(hp, 1, INT32_MAX));
      if (now == 1) {
        spawn_actor(state, 35, 1, st, 0.0f, 0.0f, pool.at(st).layer, 0, KindInit::part_slot(part_slot(pool.at(st))));
      }
    }
    if (pool.at(st).id == 32) return;
    const std::uint16_t parent = pool.at(st).parent;
    if (parent == 0 || parent == kNoSlot) return;
    const Actor& p = pool.at(parent);
    if (!p.control) return;
    if (p.id == 32) {
      on_core_child_lost(state, parent, child);
      return;
    }
    if (p.id != 33 && p.id != 34) return;
    st = parent;
  }
}

void clear_actors(GameState& state) {
  remove_all_actors(state);
  state.screen_fade.length = 0;
  state.screen_fade.step = 0;
  state.screen_fade.current = {0, 0, 0, 0};
}

void on_player_killed(GameState& state, std::uint16_t killer, std::uint16_t victim) {
  ActorPool& pool = state.actors;
  if (pool.at(victim).id != 1) return;
  Boss& boss = state.boss;
  const Actor& k = pool.at(killer);
  const std::uint32_t part = k.work[0];
  // Word 0 names a boss part slot only for the parts and their shots; other
  // killers (the bomb, the beam, an actor already gone) leave the boss alone.
  if (part != 0 && names_live_boss_part(state, killer)) {
    PartSlot& s = boss.slots[part];
    s.state |= kSlotKeepsType;
    s.level = static_cast<std::int16_t>(std::clamp<std::int32_t>(s.level + 50, 0, 1024));
    const std::size_t type = type_index(s.type);
    if (boss.type_level[type] < s.level) boss.type_level[type] = s.level;
  }
  boss.pressure = static_cast<std::int16_t>(std::clamp<std::int32_t>(boss.pressure - 50, 0, 1024));
  state.dead_count = static_cast<std::uint16_t>(state.dead_count + 1);
  boss.deaths += 1;
}

}  // namespace qn
