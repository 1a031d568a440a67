#include <gtest/gtest.h>

#include <cmath>

#include "boss_world.h"
#include "shooter/game/actor/kind_entries.h"

namespace qn::test {
namespace {

TEST(Core, InitBuildsMirroredStructuresAndTheTree) {
  BossWorld w;
  const std::uint16_t core = w.spawn_core();
  ASSERT_NE(core, 0);
  EXPECT_EQ(w.s.spawn.core_present, 1);
  EXPECT_EQ(w.s.spawn.core_slot, core);

  struct Want {
    float x, y;
    std::uint32_t mirror;
  };
  const Want want[4] = {{40, 10, 0}, {-41, 10, kFlagMirrorRow0}, {60, -20, kFlagMirrorRow1},
                        {-61, -20, kFlagMirrorRow0 | kFlagMirrorRow1}};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const std::uint16_t s = w.structure(core, k);
    ASSERT_NE(s, 0);
    EXPECT_EQ(w.at(s).id, 33);
    EXPECT_EQ(w.at(s).parent, core);
    EXPECT_EQ(w.at(s).relative.tx(), want[k].x);
    EXPECT_EQ(w.at(s).relative.ty(), want[k].y);
    EXPECT_EQ(w.at(s).flags & (kFlagMirrorRow0 | kFlagMirrorRow1), want[k].mirror);
    // Itself and two parts; flank 2: itself, the grown part and its child.
    EXPECT_EQ(part_leaf_count(w.at(s)), 3);
    EXPECT_EQ(w.at(s).hit_points, (3 + 3) * 10 / 4);
  }
  // Flank 1 carries the two weapons, the aiming one at its definition's spot.
  const std::uint16_t s0 = w.structure(core, 0);
  const std::uint16_t vulcan = w.actor_of_slot(s0, 124);
  const std::uint16_t cannon = w.actor_of_slot(s0, 123);
  ASSERT_NE(vulcan, 0);
  ASSERT_NE(cannon, 0);
  EXPECT_EQ(w.at(vulcan).id, 40);
  EXPECT_EQ(w.at(cannon).id, 41);
  EXPECT_EQ(w.at(vulcan).relative.tx(), 10.0f);
  EXPECT_EQ(w.at(vulcan).relative.ty(), -5.0f);
  // Flank 2: a grown part becomes a kind-34 structure whose child can still
  // grow and so sits at its alternative position.
  const std::uint16_t inner = w.actor_of_slot(w.structure(core, 2), 122);
  ASSERT_NE(inner, 0);
  EXPECT_EQ(w.at(inner).id, 34);
  const std::uint16_t leaf = w.actor_of_slot(inner, 121);
  ASSERT_NE(leaf, 0);
  EXPECT_EQ(w.at(leaf).relative.tx(), 3.0f);
  EXPECT_EQ(w.at(leaf).relative.ty(), 4.0f);

  // The core: 1 + 4 x 3 leaves, hit points from the boss's speed.
  EXPECT_EQ(part_leaf_count(w.at(core)), 13);
  EXPECT_EQ(w.at(core).hit_points, (13 + 3) * 200 / 4);
  EXPECT_EQ(w.at(core).team, 0x21);
  // Four decorations pass their hits on.
  int decorations = 0;
  for (std::uint16_t c : w.children(core)) {
    if (!w.at(c).control) {
      ++decorations;
      EXPECT_EQ(w.at(c).team, 161);
    }
  }
  EXPECT_EQ(decorations, 4);
  EXPECT_EQ(w.s.boss.parts_alive, 6);
  EXPECT_EQ(w.s.spawn.bounds[1], -480.0f);
  EXPECT_EQ(w.s.boss.move_command.code, 0x10001u);
}

TEST(Core, RefusesASpawnWithoutItsSlot) {
  BossWorld w;
  EXPECT_FALSE(spawn_actor(w.s, -32, 0, 0, 320, -480, 4, 0, KindInit::none()));
  EXPECT_FALSE(spawn_actor(w.s, -32, 0, 0, 320, -480, 4, 0, KindInit::part_slot(500)));
  EXPECT_EQ(w.s.actors.live_count, 0);
}

TEST(Core, EntryRunDescendsBrakesAndReportsIn) {
  BossWorld w;
  const std::uint16_t core = w.spawn_core();
  int steps = 0;
  int braking_from = -1;
  while ((w.s.boss.flags & 0x100) == 0 && steps < 400) {
    update_actors(w.s);
    ++steps;
    if (braking_from < 0 && w.at(core).acceleration != 0.0f) braking_from = steps;
  }
  ASSERT_LT(steps, 400);
  const float y = w.at(core).screen.ty();
  EXPECT_NEAR(y, 150.0f, 10.0f);
  EXPECT_EQ(w.at(core).screen.tx(), 320.0f);
  EXPECT_EQ(w.s.spawn.bounds[1], 64.0f);
  EXPECT_EQ(w.s.boss.move_command.code, 0u);
  // 96 steps down at 5, then about 60 steps of braking.
  EXPECT_NEAR(steps - braking_from, 60, 2);
  // The structures and their parts followed the core.
  const std::uint16_t s0 = w.structure(core, 0);
  EXPECT_EQ(w.at(s0).screen.tx(), 320.0f + 40.0f);
  EXPECT_EQ(w.at(s0).screen.ty(), y + 10.0f);
  const std::uint16_t vulcan = w.actor_of_slot(s0, 124);
  EXPECT_NEAR(w.at(vulcan).screen.tx(), 370.0f, 0.01f);
  EXPECT_NEAR(w.at(vulcan).screen.ty(), y + 5.0f, 0.01f);
}

// Steps the actors until the move command ends.
int run_move(BossWorld& w, int limit = 2000) {
  int steps = 0;
  while (w.s.boss.move_command.code != 0 && steps < limit) {
    update_actors(w.s);
    ++steps;
  }
  return steps;
}

TEST(Core, MovesToTheCentreAndStopsThere) {
  BossWorld w;
  const std::uint16_t core = w.spawn_core(300.0f);
  w.s.boss.move_command = {};
  w.s.spawn.bounds[1] = 64.0f;
  update_actors(w.s);
  w.s.boss.move_command = CoreCommand{0, 0, 0x10004, 0};
  const int steps = run_move(w);
  EXPECT_LT(steps, 2000);
  EXPECT_NEAR(w.at(core).screen.tx(), 320.0f, 2.0f);
  EXPECT_NEAR(w.at(core).screen.ty(), 160.0f, 4.0f);
  EXPECT_EQ(part_flags(w.at(core)) & kCoreMoving, 0u);
}

TEST(Core, MoveClipsToTheBoundsAndRefusesAZeroMove) {
  BossWorld w;
  const std::uint16_t core = w.spawn_core(200.0f);
  w.s.boss.move_command = {};
  w.s.spawn.bounds = {64.0f, 64.0f, 576.0f, 416.0f};
  update_actors(w.s);
  CoreCommand cmd{};
  // Far right along a slope of 1/2: the target is cut at x1 on that line.
  ASSERT_TRUE(move_core(w.s, core, cmd, 320.0f + 1000.0f, 200.0f + 500.0f, 1.0f, false));
  EXPECT_EQ(w.at(core).start_angle, angle_to(w.s.actors, core, 576.0f, 328.0f));
  EXPECT_EQ(part_flags(w.at(core)) & kCoreMoving, kCoreMoving);
  EXPECT_GE(move_steps_of(w.at(core)), 1);
  // Nothing to cover: refused.
  w.s.boss.move_command = {};
  CoreCommand none{};
  const Actor& c = w.at(core);
  EXPECT_FALSE(move_core(w.s, core, none, c.screen.tx(), c.screen.ty(), 1.0f, false));
}

TEST(Core, AnnouncedMoveTellsTheStructuresAndPlaysItsSound) {
  BossWorld w;
  const std::uint16_t core = w.spawn_core(200.0f);
  w.s.boss.move_command = {};
  update_actors(w.s);
  const std::uint32_t before25 = w.starts(25);
  CoreCommand cmd{};
  ASSERT_TRUE(move_core(w.s, core, cmd, 320.0f, 400.0f, 1.0f, true));
  EXPECT_EQ(w.s.boss.announcement.heading, w.at(core).start_angle);
  EXPECT_EQ(w.s.boss.announcement.steps, move_steps_of(w.at(core)));
  EXPECT_EQ(w.s.boss.facing, w.at(core).start_angle);
  EXPECT_GT(w.starts(25), before25);
}

// Runs the turn command to its end; returns the steps it took.
int run_turn(BossWorld& w, std::uint16_t core) {
  int steps = 0;
  while (w.s.boss.main_command.code != 0 && steps < 5000) {
    update_core(w.s, core);
    ++steps;
  }
  return steps;
}

TEST(Core, TurnsEaseInAndOutOverTheirLength) {
  struct Case {
    std::int32_t to;
    int steps;
  };
  // Starting step, then one step per count up to the end.
  for (const Case c : {Case{45, 126}, Case{300, 390}, Case{-300, 390}}) {
    SCOPED_TRACE(c.to);
    BossWorld w;
    const std::uint16_t core = w.spawn_core(200.0f);
    w.s.boss.move_command = {};
    w.s.boss.main_command = CoreCommand{c.to, 0, 0x20002, 0};
    const int steps = run_turn(w, core);
    EXPECT_EQ(steps, c.steps + 1);
    EXPECT_EQ(w.at(core).angle, c.to);
    EXPECT_EQ(w.s.boss.flags & 0x2, 0x2u);
    EXPECT_EQ(part_flags(w.at(core)) & kCoreTurning, 0u);
  }
}

TEST(Core, TurnToTheCurrentAngleEndsAtOnce) {
  BossWorld w;
  const std::uint16_t core = w.spawn_core(200.0f);
  w.s.boss.move_command = {};
  w.s.boss.main_command = CoreCommand{0, 0, 0x20002, 0};
  EXPECT_EQ(run_turn(w, core), 1);
  EXPECT_EQ(w.at(core).angle, 0);
}

TEST(Core, HalfTurnGoesEitherWayByTheSeed) {
  BossWorld w;
  const std::uint16_t core = w.spawn_core(200.0f);
  w.s.boss.move_command = {};
  w.s.seed = 1;
  std::uint32_t next = 1;
  lcg_rand(next);
  const std::int32_t want = (next & 0x10000u) != 0 ? 512 : -512;
  w.s.boss.main_command = CoreCommand{0, 0, 0x20001, 0};
  run_turn(w, core);
  EXPECT_EQ(w.at(core).angle, want);
}

TEST(Core, FacingTheShipReaimsAndEasesOutWhenTheShipComesAround) {
  BossWorld w;
  const std::uint16_t core = w.spawn_core(200.0f);
  w.s.boss.move_command = {};
  update_actors(w.s);
  const std::uint16_t ship = w.plain(320.0f, 420.0f);  // straight below: face 0
  w.s.game.player = ship;
  const std::int32_t start = -500;
  w.at(core).angle = static_cast<std::int16_t>(start);
  w.s.boss.main_command = CoreCommand{0, 0, 0x20004, 0};
  update_core(w.s, core);  // the turn starts: +500, eased in for 90 steps
  ASSERT_EQ(w.s.boss.main_command.count, 1);
  while (w.s.boss.main_command.count < 100) update_core(w.s, core);
  // The ship moves up ahead of the turn.
  w.at(ship).screen.at(2, 0) = 420.0f;
  w.at(ship).screen.at(2, 1) = 140.0f;
  const std::int32_t target = angle_to(w.s.actors, core, 420.0f, 140.0f) + 512;
  // The first count whose eased angle comes within 31 of the new target.
  std::int32_t n0 = 100;
  while (true) {
    const std::int32_t off = ((target - (start + n0 - 45)) & 1023);
    const std::int32_t signed_off = off >= 512 ? off - 1024 : off;
    if (signed_off >= -31 && signed_off <= 31) break;
    ++n0;
  }
  ASSERT_LT(n0, 500);
  const int steps = run_turn(w, core);
  // It eases out 45 past that point, over 90 more steps.
  EXPECT_EQ(w.at(core).angle, start + n0);
  EXPECT_EQ(steps, n0 + 90 - 100 + 1);
}

// The core after its entry, at (320, 200), with the parts placed.
std::uint16_t settled_core(BossWorld& w) {
  const std::uint16_t core = w.spawn_core(200.0f);
  w.s.boss.move_command = {};
  update_actors(w.s);
  return core;
}

TEST(Core, ChosenAttackReachesTheSideAndWaitsForItsLength) {
  BossWorld w;
  const std::uint16_t core = settled_core(w);
  const std::uint16_t s0 = w.structure(core, 0);
  const std::uint16_t vulcan = w.actor_of_slot(s0, 124);
  const std::uint16_t flank2_leaf = w.actor_of_slot(w.actor_of_slot(w.structure(core, 2), 122), 121);
  const std::int32_t weight = w.s.boss.stats[0];
  ASSERT_GT(weight, 0);
  // Side 0, type 0, repeating.
  w.s.boss.side_commands[0] = CoreCommand{0, 0, 0x30003, 0};
  update_core(w.s, core);
  EXPECT_EQ(part_mode(w.at(vulcan)), 5);
  EXPECT_NE(part_mode(w.at(flank2_leaf)), 5);  // the other side index
  const CoreCommand& cmd = w.s.boss.side_commands[0];
  EXPECT_EQ(cmd.step, 1u);
  EXPECT_EQ(cmd.count, attack_length(w.at(vulcan)));
  EXPECT_EQ(w.s.boss.cool_down[0], weight * 10);
  // The command lasts while its count runs and the cool-down holds.
  w.s.boss.cool_down[0] = 0;
  const std::int32_t length = cmd.count;
  for (int k = 0; k <= length; ++k) update_core(w.s, core);
  EXPECT_EQ(w.s.boss.side_commands[0].code, 0u);
}

TEST(Core, ChosenAttackOfAnAbsentTypeEnds) {
  BossWorld w;
  const std::uint16_t core = settled_core(w);
  w.s.boss.side_commands[0] = CoreCommand{4, 0, 0x30002, 0};  // no SMASH on side 0
  update_core(w.s, core);
  EXPECT_EQ(w.s.boss.side_commands[0].code, 0u);
  w.s.boss.side_commands[0] = CoreCommand{40, 0, 0x30002, 0};  // no such type
  update_core(w.s, core);
  EXPECT_EQ(w.s.boss.side_commands[0].code, 0u);
}

TEST(Core, RandomWeaponCommandStaysAndBooksTheCoolDown) {
  BossWorld w;
  const std::uint16_t core = settled_core(w);
  w.s.boss.side_commands[1] = CoreCommand{100, 0, 0x30001, 0};
  update_core(w.s, core);
  // Side 1 has type 0 only.
  EXPECT_EQ(w.s.boss.cool_down[1], w.s.boss.stats[7] * 1000 / 100);
  EXPECT_EQ(w.s.boss.side_commands[1].code, 0x30001u);
  const std::uint32_t seed = w.s.seed;
  update_core(w.s, core);  // cooling down: no draw, no event
  EXPECT_EQ(w.s.seed, seed);
}

TEST(Core, EventsReachTheSidesTheValueNames) {
  struct Case {
    std::uint32_t extra;
    bool side0, side1;
  };
  for (const Case c : {Case{0, true, true}, Case{0x400, false, true}, Case{0x200, true, false}}) {
    SCOPED_TRACE(c.extra);
    BossWorld w;
    const std::uint16_t core = settled_core(w);
    const std::uint16_t vulcan = w.actor_of_slot(w.structure(core, 0), 124);
    const std::uint16_t leaf = w.actor_of_slot(w.actor_of_slot(w.structure(core, 2), 122), 121);
    send_actor_event(w.s, core, 5, 0x10Au | 0x10000u | c.extra);
    EXPECT_EQ(part_mode(w.at(vulcan)) == 5, c.side0);
    EXPECT_EQ(part_mode(w.at(leaf)) == 5, c.side1);
  }
}

TEST(Core, LosingStructuresRecoilsThenCallsTheLastStand) {
  BossWorld w;
  const std::uint16_t core = settled_core(w);
  w.s.boss.flags |= 0x100;
  w.s.boss.ai_pattern = 3;
  // 3 of 13 leaves, then 3 of 10: below 40 %, no recoil.
  for (int k : {0, 1}) {
    remove_actor(w.s, w.structure(core, k), false, true);
    EXPECT_EQ(w.structure(core, k), 0);
    EXPECT_EQ(w.s.boss.move_command.code, 0u);
  }
  EXPECT_EQ(part_leaf_count(w.at(core)), 7);
  // 3 of 7: the core recoils away from the lost structure.
  const std::uint16_t s2 = w.structure(core, 2);
  const Actor& lost = w.at(s2);
  const std::int32_t away = angle_to(w.s.actors, core, lost.screen.tx(), lost.screen.ty()) + 512;
  remove_actor(w.s, s2, false, true);
  EXPECT_EQ(w.s.boss.move_command.code, 0x10006u);
  EXPECT_EQ(w.s.boss.move_command.param, away);
  EXPECT_EQ(w.s.boss.ai_pattern, 3);
  // Only the core itself left: the last stand.
  remove_actor(w.s, w.structure(core, 3), false, true);
  EXPECT_EQ(part_leaf_count(w.at(core)), 1);
  EXPECT_EQ(w.s.boss.ai_pattern, 18);
  EXPECT_EQ(w.s.boss.ai_step, 0);
}

TEST(Core, NoRecoilBeforeTheEntryEnds) {
  BossWorld w;
  const std::uint16_t core = settled_core(w);
  for (int k : {0, 1, 2}) remove_actor(w.s, w.structure(core, k), false, true);
  EXPECT_EQ(w.s.boss.move_command.code, 0u);
}

TEST(Core, HeadingCommandCoastsToAStop) {
  BossWorld w;
  const std::uint16_t core = settled_core(w);
  w.s.boss.move_command = CoreCommand{256, 0, 0x10006, 0};
  const int steps = run_move(w);
  EXPECT_NEAR(steps, 81, 1);
  // 1.6 falling by 0.02 a step: about 64 units to the right.
  EXPECT_NEAR(w.at(core).screen.tx(), 320.0f + 64.0f, 2.0f);
  EXPECT_NEAR(w.at(core).screen.ty(), 200.0f, 0.01f);
}

}  // namespace
}  // namespace qn::test
