#pragma once
// A small boss for the core and part tests: a core definition, three part
// definitions and a hand-made part tree of both flanks.
//
//   127 centre root          126 flank-1 root (branch)   125 flank-2 root (branch)
//   124 0x40000001 type 0 at (10, -5), aims, range -100..100
//   123 0x40000002 type 1 at (-10, 0), rotates, range 0..200
//   122 0x80000001 grown (kind 34) at (0, -30), one child
//   121 0x80000008 type 0, can grow: placed at its alternative (3, 4)
#include "shooter/game/actor/boss_actors.h"
#include "shooter/game/enm/boss.h"
#include "world.h"

namespace qn::test {

inline PartDef def_at(std::int16_t x, std::int16_t y, std::uint32_t flags, std::int16_t lo, std::int16_t hi) {
  PartDef d;
  d.x = x;
  d.y = y;
  d.flags = flags;
  d.angle_range = {lo, hi};
  d.base_hit_points = 8;
  return d;
}

inline PartSlot slot_of(std::int16_t table, std::uint16_t index, std::uint32_t id, std::uint32_t state,
                        std::int8_t type, std::int16_t lo = 0, std::int16_t hi = 0) {
  PartSlot s;
  s.table = table;
  s.index = index;
  s.id = static_cast<std::int32_t>(id);
  s.state = state;
  s.type = type;
  s.level = 512;
  s.angle_min = lo;
  s.angle_max = hi;
  return s;
}

struct BossWorld : World {
  BossWorld() {
    Plan plan;
    plan.core.x = 40;
    plan.core.y = 10;
    plan.core.alt_x = 60;
    plan.core.alt_y = -20;
    plan.core.base_hit_points = 10;
    plan.parts.push_back(def_at(10, -5, 0x10, -100, 100));
    plan.parts.back().alt_x = 3;
    plan.parts.back().alt_y = 4;
    plan.parts.push_back(def_at(-10, 0, 0x20, 0, 200));
    plan.parts.push_back(def_at(0, -30, 0, 0, 0));
    plan.parts.back().children = 1;
    plan.parts.back().piece_count = 2;  // the second piece is past the table
    PartPiece piece;
    piece.x = 7;
    piece.y = -3;
    piece.debris_kind = 2;
    piece.picture_sheet = 0;
    piece.picture_pattern = 12;
    plan.pieces.push_back(piece);
    s.boss = new_boss(plan);
    Boss& b = s.boss;
    b.slots[127] = slot_of(0, 0, 0xC0000000u, 0, 0);
    b.slots[126] = slot_of(0, 0, 0x40000000u, 2, 0);
    b.slots[125] = slot_of(0, 0, 0x80000000u, 2, 0);
    b.slots[124] = slot_of(1, 0, 0x40000001u, 0, 0, -100, 100);
    b.slots[123] = slot_of(1, 1, 0x40000002u, 0, 1, 0, 200);
    b.slots[122] = slot_of(1, 2, 0x80000001u, 2, 0);
    b.slots[121] = slot_of(1, 0, 0x80000008u, 1, 0, -100, 100);
    b.speed = 200;
    b.color = 0xFF00FF00;
    b.tempo_level = 4;
    b.depth_limit = 5;
    b.milestones = 1u | (1u << 18);
  }

  // The core as the battle spawns it.
  std::uint16_t spawn_core(float y = -480.0f) {
    auto core = spawn_actor(s, -32, 0, 0, 320.0f, y, 4, 0, KindInit::part_slot(127));
    EXPECT_TRUE(core.has_value());
    return core.value_or(0);
  }

  // The actor set up from a boss slot under parent (first match).
  std::uint16_t actor_of_slot(std::uint16_t parent, std::uint32_t slot) {
    for (std::uint16_t c : children(parent)) {
      if (at(c).control && part_slot(at(c)) == slot) return c;
    }
    return 0;
  }

  std::uint16_t structure(std::uint16_t core, int k) {
    return static_cast<std::uint16_t>(at(core).work[static_cast<std::size_t>(kCoreStructuresWord + k)]);
  }
};

}  // namespace qn::test
