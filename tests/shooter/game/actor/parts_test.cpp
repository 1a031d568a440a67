#include <gtest/gtest.h>

#include "boss_world.h"
#include "shooter/game/actor/kind_entries.h"

namespace qn::test {
namespace {

TEST(PartAngles, ClampToRange) {
  struct Case {
    std::int16_t angle, lo, hi, want;
  };
  const Case cases[] = {
      {50, -100, 100, 50},     // inside
      {150, -100, 100, 100},   // past the top
      {-150, -100, 100, -100}, // past the bottom
      {600, -100, 100, -100},  // nearer the bottom around the circle (-424)
      {400, -100, 100, 100},   // nearer the top
      {300, 20, 20, 20},       // empty range pins to lo
      {300, 20, 0, 20},
      {700, 0, 1024, 700},     // a full turn or more aims freely
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    EXPECT_EQ(clamp_to_range(c.angle, c.lo, c.hi), c.want);
  }
}

// The rotation turns the figure in its own frame, before the transform
// places it; 1,024 units a turn, 256 turns up toward the right.
TEST(PartAngles, RotateTransformTurnsBeforeThePlacement) {
  struct Case {
    std::int32_t angle;
    float x, y;  // where (1, 0) lands under translation (10, 20)
  };
  const Case cases[] = {{0, 11, 20}, {256, 10, 21}, {512, 9, 20}, {1024 + 768, 10, 19}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    const auto p = rotate_transform(Transform::translation(10, 20), c.angle).apply(1, 0);
    EXPECT_NEAR(p[0], c.x, 1e-5);
    EXPECT_NEAR(p[1], c.y, 1e-5);
  }
}

// The core settled at (320, 200) with a ship at (x, y) when asked.
struct Settled : BossWorld {
  std::uint16_t core = 0;
  std::uint16_t s0 = 0;
  std::uint16_t vulcan = 0;
  std::uint16_t cannon = 0;

  explicit Settled(bool ship = true, float sx = 320.0f, float sy = 420.0f) {
    if (ship) {
      auto p = spawn_actor(s, -1, 0, 0, sx, sy, 2, 0, KindInit::none());
      EXPECT_TRUE(p);
      s.game.player = *p;
    }
    core = spawn_core(200.0f);
    s.boss.move_command = {};
    update_actors(s);
    s0 = structure(core, 0);
    vulcan = actor_of_slot(s0, 124);
    cannon = actor_of_slot(s0, 123);
  }
};

TEST(Part, SetUpFromItsSlot) {
  Settled w(false);
  const Actor& v = w.at(w.vulcan);
  EXPECT_EQ(v.team, 97);
  EXPECT_EQ(v.hit_points, 20);
  EXPECT_EQ(part_first_hp(v), 20);
  EXPECT_EQ(part_strength(v), 50);
  EXPECT_EQ(part_angle_min(v), -100);
  EXPECT_EQ(part_angle_max(v), 100);
  EXPECT_EQ(part_flags(v) & kPartAims, kPartAims);
  EXPECT_EQ(part_mode(v), 6);
  EXPECT_EQ(v.debris, 17);
  EXPECT_EQ(v.sprite, Sprite::pat(0, 48));
  const Actor& c = w.at(w.cannon);
  EXPECT_EQ(part_flags(c) & (kPartAims | kPartRotates), kPartRotates);
  EXPECT_EQ(part_mode(c), 0);  // aiming refused: it does not aim
  // Both flank-1 copies count their rotating part.
  EXPECT_EQ(w.s.boss.side_flagged[0], 2);
  EXPECT_EQ(w.s.boss.stats[0], 2 * (50 + 50));
}

TEST(Part, AimsAtTheShipWithinItsRange) {
  // The ship far to the right and level: the wanted angle (256) is past
  // the range's top (100).
  Settled w(true, 630.0f, 210.0f);
  for (int k = 0; k < 200; ++k) update_actors(w.s);
  EXPECT_EQ(w.at(w.vulcan).angle, 100);
  EXPECT_EQ(w.s.boss.flags & 0x1, 0x1u);
}

TEST(Part, TurnsAtTheTempoRate) {
  Settled w(true, 630.0f, 210.0f);
  const std::int16_t before = w.at(w.vulcan).angle;
  update_actors(w.s);
  EXPECT_EQ(w.at(w.vulcan).angle - before, w.s.boss.tempo_level);
}

TEST(Part, AimModesHoldWithoutAShip) {
  Settled w(false);
  w.at(w.vulcan).angle = 30;
  for (int k = 0; k < 20; ++k) update_actors(w.s);
  EXPECT_EQ(w.at(w.vulcan).angle, 30);
  // Aim-then-attack still fires once the angle holds.
  ASSERT_TRUE(set_part_mode(w.s, w.vulcan, 7));
  update_actors(w.s);
  EXPECT_EQ(part_mode(w.at(w.vulcan)), 5);
}

TEST(Part, SwingOpensAndTheNextSwingCloses) {
  Settled w(false);
  const std::uint16_t c = w.cannon;
  ASSERT_TRUE(set_part_mode(w.s, c, 4));
  EXPECT_EQ(part_mode(w.at(c)), 4);
  EXPECT_EQ(part_flags(w.at(c)) & kPartLoopSound, kPartLoopSound);
  EXPECT_EQ(w.s.boss.looping_parts, 1);
  int steps = 0;
  while (part_mode(w.at(c)) == 4 && steps < 200) {
    update_actors(w.s);
    ++steps;
  }
  EXPECT_EQ(w.at(c).angle, 200);  // to angle_max
  EXPECT_EQ(part_mode(w.at(c)), 0);
  EXPECT_EQ(w.s.boss.looping_parts, 0);
  // The second swing returns to rest (angle_min).
  ASSERT_TRUE(set_part_mode(w.s, c, 4));
  EXPECT_EQ(part_mode(w.at(c)), 3);
  for (int k = 0; k < 200 && part_mode(w.at(c)) == 3; ++k) update_actors(w.s);
  EXPECT_EQ(w.at(c).angle, 0);
  EXPECT_EQ(part_mode(w.at(c)), 0);
  // A part that does not rotate refuses.
  EXPECT_FALSE(set_part_mode(w.s, w.vulcan, 4));
}

TEST(Part, RefusedAttackOffTheArenaLeavesCooldownReady) {
  Settled w(false);
  const std::uint16_t v = w.vulcan;
  start_cooldown(w.s, v, 30, 6);
  EXPECT_EQ(part_mode(w.at(v)), 1);
  EXPECT_EQ(part_flags(w.at(v)) & kPartReady, 0u);
  w.at(v).screen.at(2, 1) = -50.0f;  // above the arena
  const std::int16_t level = w.s.boss.slots[124].level;
  EXPECT_FALSE(set_part_mode(w.s, v, 5));
  EXPECT_EQ(part_mode(w.at(v)), 0);
  EXPECT_EQ(part_flags(w.at(v)) & kPartReady, kPartReady);
  EXPECT_EQ(w.s.boss.slots[124].level, level);
}

TEST(Part, CooldownEndsInItsNextMode) {
  Settled w(false);
  start_cooldown(w.s, w.vulcan, 3, 6);
  for (int k = 0; k < 3; ++k) update_actors(w.s);
  EXPECT_EQ(part_mode(w.at(w.vulcan)), 6);
}

TEST(Part, EventsNeedReadinessTypeAndDepth) {
  struct Case {
    std::uint32_t value;
    bool busy;
    bool attacks;
  };
  const Case cases[] = {
      {0x10000u | 0x100, false, true},         // type 0, any depth
      {0x20000u | 0x100, false, false},        // type 1 only
      {0x10000u | 0x3, false, false},          // depth not reached
      {0x10000u, false, true},                 // depth 0
      {0x10000u | 0x100, true, false},         // busy
      {0x10000u | 0x100 | 0x2000, true, true}, // forced
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Settled w(false);
    if (c.busy) set_part_mode(w.s, w.vulcan, 2);
    part_event(w.s, w.vulcan, 5, c.value);
    EXPECT_EQ(part_mode(w.at(w.vulcan)) == 5, c.attacks);
  }
}

TEST(Part, StructurePassesCommandsDownWithTheDepthLowered) {
  Settled w(false);
  // Depth 1 reaches the structure's own children only (depth 0 there).
  send_actor_event(w.s, w.s0, 5, 0x10000u | 0x1);
  EXPECT_EQ(part_mode(w.at(w.vulcan)), 5);
  // Depth 0 stops at the structure.
  Settled x(false);
  send_actor_event(x.s, x.s0, 5, 0x10000u);
  EXPECT_EQ(part_mode(x.at(x.vulcan)), 6);
}

TEST(Part, BoostRaisesTheParametersUntilAPlainAttack) {
  Settled w(false);
  const std::int32_t plain = attack_length(w.at(w.vulcan));
  part_event(w.s, w.vulcan, 5, 0x10000u | 0x100 | 0x800);
  EXPECT_EQ(part_flags(w.at(w.vulcan)) & kPartBoosted, kPartBoosted);
  EXPECT_GT(attack_length(w.at(w.vulcan)), plain);
  EXPECT_EQ(w.s.spawn.attack_length_max, attack_length(w.at(w.vulcan)));
  set_part_mode(w.s, w.vulcan, 6);
  part_event(w.s, w.vulcan, 5, 0x10000u | 0x100);
  EXPECT_EQ(part_flags(w.at(w.vulcan)) & kPartBoosted, 0u);
  EXPECT_EQ(attack_length(w.at(w.vulcan)), plain);
}

TEST(Structure, GrownPartCarriesItsDecorations) {
  Settled w(false);
  const std::uint16_t inner = w.actor_of_slot(w.structure(w.core, 2), 122);
  ASSERT_NE(inner, 0);
  std::vector<std::uint16_t> pieces;
  for (std::uint16_t c : w.children(inner)) {
    if (!w.at(c).control) pieces.push_back(c);
  }
  ASSERT_EQ(pieces.size(), 1u);
  const Actor& p = w.at(pieces[0]);
  EXPECT_EQ(p.team, 161);
  EXPECT_EQ(p.layer, 5);
  EXPECT_EQ(p.debris, 18);
  EXPECT_EQ(p.sprite, Sprite::pat(1, 12));
  EXPECT_EQ(p.relative.tx(), 7.0f);
  EXPECT_EQ(p.relative.ty(), -3.0f);
  // The structure's own hit points: 8 scaled by its two leaves.
  EXPECT_EQ(w.at(inner).hit_points, (2 + 3) * 8 / 4);
}

TEST(Structure, HoldTurnsYellowAndUntouchableThenBack) {
  BossWorld w;
  w.s.boss.slots[126].state |= kSlotHardened;
  const std::uint16_t core = w.spawn_core(200.0f);
  w.s.boss.move_command = {};
  const std::uint16_t s0 = w.structure(core, 0);
  w.s.boss.hold_length = 50;  // raised to 120
  send_actor_event(w.s, core, 8, 0x110A);
  ASSERT_EQ(part_mode(w.at(s0)), 8);
  update_actors(w.s);
  EXPECT_EQ(w.s.boss.hold_length, 120);
  bool flare = false;
  for (std::uint16_t c : w.children(s0)) flare = flare || w.at(c).id == 22;
  EXPECT_TRUE(flare);
  for (int k = 0; k < 60; ++k) update_actors(w.s);
  EXPECT_EQ(w.at(s0).team, 225);
  EXPECT_EQ(w.at(s0).color, 0xFFFFFF00u);
  for (int k = 0; k < 70 && part_mode(w.at(s0)) == 8; ++k) update_actors(w.s);
  EXPECT_EQ(part_mode(w.at(s0)), 0);
  EXPECT_EQ(w.at(s0).team, 97);
  EXPECT_EQ(w.at(s0).color, 0xFF00FF00u);
  // A structure that is not hardened refuses the hold.
  EXPECT_NE(part_mode(w.at(w.structure(core, 2))), 8);
}

}  // namespace
}  // namespace qn::test
