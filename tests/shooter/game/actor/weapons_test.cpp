/*
 * Drives weapon parts step by step and checks what they leave in the actor pool. Each attack test
 * puts a part straight into mode 5 with parameters derived from its kind and strength, calls
 * run_attack to advance the part, and calls update_actors when the spawned actors must age as
 * well. It then reads counts, angles, speeds and the mode, timer and step left on the part. Angles
 * count 1024 units to a turn and wrap with the mask 1023. Shots are found by the marker 7, so
 * parts whose shots must be told apart live in separate World objects.
 */
#include <gtest/gtest.h>

#include <vector>

#include "shooter/game/actor/weapons.h"
#include "world.h"

namespace qn {
namespace {

using test::World;

// A weapon part as the part code leaves it: kind, slot, strength, its
// parameters, mode 5 at step 0, pointing at `angle`.
std::uint16_t weapon(World& w, std::int16_t kind, std::int32_t strength, float x = 320, float y = 200,
                     std::int16_t angle = 512) {
  const std::uint16_t slot = w.plain(x, y, 5);
  Actor& a = w.at(slot);
  a.id = kind;
  a.angle = angle;
  // This 7 is the mark that shots() looks for in work[0] of the spawned actors.
  a.work[kPartSlotWord] = 7;
  a.work[kPartFlagsWord] = kPartAims;
  // The word keeps the low 16 bits, so strength -120 is stored as 65416; set_attack_parameters
  // below is handed the signed value itself.
  a.work[kPartStrengthWord] = static_cast<std::uint16_t>(strength);
  set_work_i32(a, kPartModeWord, 5);
  set_attack_parameters(w.s, kind, slot, strength);
  return slot;
}

// Live uncontrolled actors carrying the part slot 7 (the part's shots).
std::vector<std::uint16_t> shots(World& w, std::uint16_t except = 0) {
  std::vector<std::uint16_t> out;
  for (std::uint16_t s = 1; s <= kLastSlot; ++s) {
    const Actor& a = w.at(s);
    // Missiles carry the 7 in work[0] too, but have control set, so they are left to live_of_kind.
    // The part itself has no control and can match, which is why callers pass its slot as
    // `except`.
    if (s != except && a.flags != 0 && a.flags != kFlagRemoved && !a.control && a.work[0] == 7) out.push_back(s);
  }
  return out;
}

// Counts live actors that have control set, the opposite choice to shots(). A bare part from
// weapon() has an id but no kind code, so it does not add to the count.
int live_of_kind(World& w, std::int16_t kind) {
  int n = 0;
  for (std::uint16_t s = 1; s <= kLastSlot; ++s) {
    const Actor& a = w.at(s);
    if (a.flags != 0 && a.flags != kFlagRemoved && a.control && a.id == kind) ++n;
  }
  return n;
}

// Runs mode 5 until the part leaves it; returns the steps taken.
int attack_until_done(World& w, std::int16_t kind, std::uint16_t slot, int limit = 2000) {
  // An attack that stays in mode 5 returns the limit, so a missing end shows up as a wrong step
  // count and not as a hang.
  int steps = 0;
  while (part_mode(w.at(slot)) == 5 && steps < limit) {
    // Only the attack code runs here; spawned actors are not updated and keep their starting
    // position, angle and speed for the checks.
    run_attack(w.s, kind, slot);
    ++steps;
  }
  return steps;
}

TEST(AttackParameters, FollowStrength) {
  struct Case {
    std::int16_t kind;
    std::int32_t s;
    std::int32_t a;  // first parameter (integer kinds)
    std::int32_t cooldown;
    std::int32_t length;
  };
  // Divisions drop the fraction: kind 42 at strength 66 rests 180 - 66 * 90 / 100 steps, where
  // 59.4 becomes 59 and leaves 121.
  const Case cases[] = {
      {40, 0, 4, 50, 4},      {40, 100, 44, 20, 44},   {41, 0, 1, 40, 1},     {41, 100, 13, 20, 1},
      {42, 0, 0, 180, 70},    {42, 50, 1, 135, 170},   {42, 66, 2, 121, 190}, {44, 0, 8, 120, 8},
      {44, 70, 24, 78, 24},   {46, 0, 5, 120, 1},      {46, 100, 30, 60, 1},  {49, 0, 120, 180, 120},
      {49, 100, 360, 60, 360}, {47, 100, 0, 90, 1},
  };
  for (const Case& c : cases) {
    World w;
    const std::uint16_t p = weapon(w, c.kind, c.s);
    const Actor& a = w.at(p);
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " s " << c.s);
    // Kind 47 keeps a float in its first parameter, so an integer read would compare raw bits; it
    // is checked with work_f32 further down.
    if (c.kind != 47) {
      EXPECT_EQ(work_i32(a, kAttackParamA), c.a);
    }
    EXPECT_EQ(work_i32(a, kAttackCooldownWord), c.cooldown);
    // The length is the whole time in mode 5, not always the first parameter: kind 42 at strength
    // 50 has 160 steps of beam plus 10 of waiting, 170 in all.
    EXPECT_EQ(attack_length(a), c.length);
  }
  World w;
  EXPECT_FLOAT_EQ(work_f32(w.at(weapon(w, 40, 50)), kAttackParamB), 4.0f);
  // Shot speed stays at 4 up to strength 50 and then gains 0.0625 a point, so strength 100 gives
  // 7.125.
  EXPECT_FLOAT_EQ(work_f32(w.at(weapon(w, 40, 100)), kAttackParamB), 4.0f + 50 * 0.0625f);
  EXPECT_FLOAT_EQ(work_f32(w.at(weapon(w, 41, 40)), kAttackParamC), 40 * 0.025f + 3.0f);
  EXPECT_FLOAT_EQ(work_f32(w.at(weapon(w, 47, 20)), kAttackParamA), 20 * 0.05f + 5.0f);
  EXPECT_EQ(work_i32(w.at(weapon(w, 46, 40)), kAttackParamB), 40);  // speed range s / 4 + 30
  EXPECT_EQ(work_i32(w.at(weapon(w, 42, 50)), kAttackParamB), 160);  // beam time
}

// The boost recomputes the parameters as if the strength were 100, which gives kind 40 a burst of
// 44, and leaves the stored strength 20 alone so that the plain command can return to it.
TEST(AttackParameters, BoostUsesFullStrengthUntilThePlainCommand) {
  World w;
  const std::uint16_t p = weapon(w, 40, 20);
  apply_attack_boost(w.s, 40, p, true);
  EXPECT_EQ(work_i32(w.at(p), kAttackParamA), 44);
  EXPECT_NE(part_flags(w.at(p)) & kPartBoosted, 0u);
  // A repeated boost must change nothing, since the command can arrive while the flag is already
  // set.
  apply_attack_boost(w.s, 40, p, true);
  EXPECT_EQ(work_i32(w.at(p), kAttackParamA), 44);
  apply_attack_boost(w.s, 40, p, false);
  // 12 is the burst for strength 20 again: 4 + 20 * 2 / 5.
  EXPECT_EQ(work_i32(w.at(p), kAttackParamA), 12);
  EXPECT_EQ(part_flags(w.at(p)) & kPartBoosted, 0u);
}

TEST(WorldAngle, CombinesRelativeParentsWithTheirMirrors) {
  struct Case {
    std::uint32_t parent_flags;
    std::int32_t expected;  // part angle 100 under a parent at 200, itself under a parent at 50
  };
  const Case cases[] = {
      {0, (100 + 200 + 50) & 1023},
      {kFlagMirrorRow0, (-100 + 200 + 50) & 1023},
      {kFlagMirrorRow1, (512 - 100 + 200 + 50) & 1023},
      {kFlagMirrorRow0 | kFlagMirrorRow1, (512 + 100 + 200 + 50) & 1023},
  };
  for (const Case& c : cases) {
    World w;
    const std::uint16_t top = w.plain(300, 100);
    w.at(top).angle = 999;  // a free actor: its own angle is not added above it
    const std::uint16_t grand = w.child(top, 0, 0);
    w.at(grand).angle = 50;
    const std::uint16_t parent = w.child(grand, 0, 0);
    w.at(parent).angle = 200;
    // The mirror bits sit on the direct parent alone, so they reflect the part's 100 and leave the
    // 200 and 50 above it as they are. Row 0 negates the angle, row 1 takes 512 minus it, and both
    // together give 512 plus it.
    w.at(parent).flags |= c.parent_flags;
    const std::uint16_t part = w.child(parent, 0, 0);
    w.at(part).angle = 100;
    // The top actor's 999 is part of the sum. Without mirrors that is 350 + 999 = 1349, which
    // wraps to 325; with row 0 mirrored it is 150 + 999 = 1149, which wraps to 125.
    EXPECT_EQ(part_world_angle(w.s, part), (c.expected + 999) & 1023) << c.parent_flags;
    EXPECT_EQ(part_world_angle(w.s, top), 999);
  }
}

TEST(Vulcan, BurstOfAimedShotsThenCooldown) {
  World w;
  const std::uint16_t p = weapon(w, 40, 20, 320, 200, 300);  // burst 12: shots at timer 12, 8, 4
  const std::uint32_t before = w.starts(17);
  const int steps = attack_until_done(w, 40, p);
  // The burst of 12 takes one more step to run out and change the mode; that last step fires
  // nothing, so the count of shots stays at 3.
  EXPECT_EQ(steps, 13);
  const auto s = shots(w, p);
  ASSERT_EQ(s.size(), 3u);
  for (std::uint16_t shot : s) {
    EXPECT_EQ(w.at(shot).start_angle, 300);
    EXPECT_FLOAT_EQ(w.at(shot).speed, 4.0f);
    EXPECT_EQ(w.at(shot).sprite, w.s.spawn.templates[2].sprite);
    EXPECT_FLOAT_EQ(w.at(shot).screen.tx(), 320.0f);
  }
  EXPECT_GT(w.starts(17), before);
  const Actor& a = w.at(p);
  EXPECT_EQ(part_mode(a), 1);
  // The cooldown for strength 20 is 50 - 20 * 30 / 100 = 44.
  EXPECT_EQ(part_timer(a), 44);
  EXPECT_EQ(part_step(a), 6);
}

TEST(Cannon, FanAroundTheAimAndWideFansSpreadEvenly) {
  World w;
  const std::uint16_t p = weapon(w, 41, 24, 320, 200, 100);  // 4 shots, 64 apart
  EXPECT_EQ(attack_until_done(w, 41, p), 1);
  std::vector<std::uint16_t> angles;
  for (std::uint16_t s : shots(w, p)) angles.push_back(w.at(s).start_angle);
  // Slot order need not be angle order, so the angles are sorted before the comparison.
  std::sort(angles.begin(), angles.end());
  EXPECT_EQ(angles, (std::vector<std::uint16_t>{4, 68, 132, 196}));  // 100 - 64 * 3 / 2 + 64k
  EXPECT_EQ(part_mode(w.at(p)), 1);
  EXPECT_EQ(part_timer(w.at(p)), 40 - 24 * 20 / 100);

  // 17 shots: 1024 / 17 = 60 apart, within one turn.
  World v;
  const std::uint16_t q = weapon(v, 41, 128, 320, 200, 0);
  // 128 / 8 + 1 = 17 shots. At the usual 64 apart they would need 1088 units, more than a full
  // turn, so the spacing drops to 1024 / 17 = 60.
  EXPECT_EQ(work_i32(v.at(q), kAttackParamA), 17);
  EXPECT_EQ(work_i32(v.at(q), kAttackParamB), 60);
  run_attack(v.s, 41, q);
  EXPECT_EQ(shots(v, q).size(), 17u);
}

TEST(Beam, SegmentsPhasesAndStop) {
  World w;
  const std::uint16_t p = weapon(w, 42, 0, 320, 300, 0);  // beam time 60
  update_actors(w.s);
  run_attack(w.s, 42, p);
  // The first attack step spawns the beam and keeps its slot in this parameter, where the attack
  // finds it again to stop it.
  const std::uint32_t beam = w.at(p).work[kAttackParamC];
  ASSERT_NE(beam, 0u);
  EXPECT_EQ(w.at(beam).id, 43);
  EXPECT_EQ(w.at(beam).parent, p);
  EXPECT_FLOAT_EQ(w.at(beam).relative.ty(), -16.0f);
  EXPECT_EQ(w.s.spawn.beam_counts[0], 1);
  // Segments chained one under the other, ended by the head.
  int segments = 0;
  for (std::uint16_t c = w.at(beam).first_child; c != kNoSlot; c = w.at(c).first_child) {
    // The head is told from a segment by its picture and by having no child; it ends the walk and
    // is not counted.
    if (w.at(c).sprite == w.s.spawn.templates[6].sprite && w.at(c).first_child == kNoSlot) break;
    ++segments;
    EXPECT_EQ(w.at(c).work[0], 7u);
    EXPECT_EQ(w.at(c).team, 0x21);
  }
  EXPECT_GE(segments, 11);
  EXPECT_LE(segments, 21);

  // Age 40 switches to the second phase.
  for (int i = 0; i < 41; ++i) update_actors(w.s);
  // The count moves from one phase to the other, so a beam is held in one of the two at a time.
  EXPECT_EQ(w.s.spawn.beam_counts[0], 0);
  EXPECT_EQ(w.s.spawn.beam_counts[1], 1);
  // The attack stops the beam at the end of the beam time; it goes 10 steps later.
  for (int i = 0; i < 80 && part_step(w.at(p)) != 2; ++i) run_attack(w.s, 42, p);
  EXPECT_EQ(part_step(w.at(p)), 2);
  // The stop releases the phase at once, although the beam actor lives on through its ending.
  EXPECT_EQ(w.s.spawn.beam_counts[1], 0);
  for (int i = 0; i < 12; ++i) update_actors(w.s);
  EXPECT_EQ(live_of_kind(w, 43), 0);
  EXPECT_EQ(w.s.spawn.beam_counts[0], 0);
  EXPECT_EQ(w.s.spawn.beam_counts[1], 0);  // the removal does not drop the count twice
  // The attack has its own wait of 10 steps after the stop, counted by run_attack. The updates
  // above did not shorten it.
  EXPECT_EQ(attack_until_done(w, 42, p), 10);
  EXPECT_EQ(part_mode(w.at(p)), 1);
  EXPECT_EQ(part_step(w.at(p)), 6);
}

TEST(Beam, EarlyStopReleasesTheFirstPhase) {
  World w;
  const std::uint16_t p = weapon(w, 42, 80);
  run_attack(w.s, 42, p);
  const std::uint32_t beam = w.at(p).work[kAttackParamC];
  for (int i = 0; i < 5; ++i) update_actors(w.s);
  // After 5 updates the beam is still short of age 40, so event 2 must release the count of the
  // first phase and leave the second at 0.
  beam_event(w.s, static_cast<std::uint16_t>(beam), 2, 0);
  EXPECT_EQ(w.s.spawn.beam_counts[0], 0);
  EXPECT_EQ(w.s.spawn.beam_counts[1], 0);
  // The head (template 6) is kept; the segments show the end picture.
  const std::uint32_t first = w.at(beam).first_child;
  EXPECT_EQ(w.at(first).sprite, Sprite::pat(2, 26));
  // A beam removed before its stop releases its phase once.
  World v;
  const std::uint16_t q = weapon(v, 42, 80);
  run_attack(v.s, 42, q);
  // The beam is a child of the part, so removing the part takes the beam along without a stop
  // event, and the removal itself has to release the count.
  remove_actor(v.s, q, false, false);
  EXPECT_EQ(v.s.spawn.beam_counts[0], 0);
}

TEST(Pod, MissilesEveryEighthStepWhileRoomLasts) {
  World w;
  w.s.boss.pressure = 1024;
  const std::uint16_t p = weapon(w, 44, 70, 320, 100, 512);  // launch time 24
  // The first step launches at timer 24 and the next launches come at 16 and 8. The step at 0 only
  // ends the attack, hence 25 steps and 3 missiles.
  EXPECT_EQ(attack_until_done(w, 44, p), 25);
  EXPECT_EQ(live_of_kind(w, 45), 3);
  EXPECT_EQ(part_mode(w.at(p)), 1);
  EXPECT_EQ(part_step(w.at(p)), 0);
  EXPECT_EQ(part_timer(w.at(p)), 120 - 70 * 60 / 100);
  for (std::uint16_t s = 1; s <= kLastSlot; ++s) {
    const Actor& m = w.at(s);
    if (m.flags == 0 || m.id != 45 || !m.control) continue;
    EXPECT_EQ(m.work[0], 7u);
    EXPECT_EQ(m.hit_points, 4);
    EXPECT_EQ(m.team, 97);
    EXPECT_EQ(m.debris, 17);
    EXPECT_FLOAT_EQ(m.speed, 5.0f);
    EXPECT_EQ(work_i32(m, 1), 166);  // 70 * 1.8 + 40
    EXPECT_EQ(m.start_angle, 512);
  }
  World v;
  const std::uint16_t q = weapon(v, 44, 70);
  // Setting the count by hand makes a nearly empty pool look full, so the launches are skipped
  // while the attack still runs. The exact limit is not pinned down here.
  v.s.actors.live_count = 700;
  attack_until_done(v, 44, q);
  EXPECT_EQ(live_of_kind(v, 45), 0);
}

TEST(Missile, HomesAfterThirtyStepsAndLeavesPuffs) {
  World w;
  const std::uint16_t ship = w.plain(320, 440);
  w.s.game.player = ship;
  const std::uint16_t p = weapon(w, 44, 0, 100, 100, 256);
  run_attack(w.s, 44, p);
  std::uint16_t m = 0;
  for (std::uint16_t s = 1; s <= kLastSlot; ++s) {
    if (w.at(s).control && w.at(s).id == 45 && w.at(s).flags != kFlagRemoved) m = s;
  }
  ASSERT_NE(m, 0);
  for (int i = 0; i < 30; ++i) update_actors(w.s);
  EXPECT_EQ(w.at(m).start_angle, 256);  // straight for 30 steps
  EXPECT_GT(live_of_kind(w, 21), 10);
  update_actors(w.s);
  // The heading moves by a fixed 8 units a step instead of jumping to the target, so one update
  // after the straight flight shows exactly one turn.
  EXPECT_EQ(w.at(m).start_angle, 256 + 8);  // the ship lies below and right: it turns by 8
  // The countdown starts at 0 * 1.8 + 40 = 40 and has dropped by one after 31 updates, so the 30
  // straight steps do not use it up.
  EXPECT_EQ(work_i32(w.at(m), 1), 40 - 1);
}

TEST(Smash, PiecesAroundThePartAndAZeroRange) {
  World w;
  const std::uint16_t p = weapon(w, 46, 40, 320, 200, 0);  // 15 pieces, range 40
  run_attack(w.s, 46, p);
  const auto s = shots(w, p);
  ASSERT_EQ(s.size(), 15u);
  for (std::uint16_t piece : s) {
    const Actor& a = w.at(piece);
    // The pieces start from 4 to the left of the part's x of 320 to 3 to the right.
    EXPECT_GE(a.screen.tx(), 316.0f);
    EXPECT_LE(a.screen.tx(), 323.0f);
    EXPECT_GE(a.speed, 2.5f);
    EXPECT_LT(a.speed, 6.5f);
    // Shifting the 10-bit angle to the top of a signed 16-bit value and back extends its sign:
    // 1008 becomes -1024 after the left shift and -16 after the right one. Without this, headings
    // just left of 0 would read as about 1000.
    const std::int32_t d = static_cast<std::int16_t>(a.start_angle << 6) >> 6;  // signed 10-bit heading
    EXPECT_GE(d, -16);
    EXPECT_LE(d, 15);
  }
  // A replayed level below zero can make the range 0: the speed is the base.
  World v;
  const std::uint16_t q = weapon(v, 46, -120);
  // -120 / 4 + 30 = 0.
  EXPECT_EQ(work_i32(v.at(q), kAttackParamB), 0);
  run_attack(v.s, 46, q);
  for (std::uint16_t piece : shots(v, q)) EXPECT_FLOAT_EQ(v.at(piece).speed, 2.5f);
}

TEST(Bomber, BombSlowsDownAndGoes) {
  World w;
  const std::uint16_t p = weapon(w, 47, 0, 320, 100, 512);  // speed 5, -0.05 a step
  run_attack(w.s, 47, p);
  EXPECT_EQ(part_mode(w.at(p)), 1);
  EXPECT_EQ(part_timer(w.at(p)), 240);
  ASSERT_EQ(live_of_kind(w, 48), 1);
  int steps = 0;
  while (live_of_kind(w, 48) == 1 && steps < 200) {
    update_actors(w.s);
    ++steps;
  }
  // Speed 5 falling by 0.05 reaches zero after about 100 steps; the window allows for float
  // rounding and for the step on which the removal shows.
  EXPECT_GE(steps, 99);
  EXPECT_LE(steps, 102);
}

TEST(Needle, SweepsAndFiresEveryEighthStep) {
  World w;
  const std::uint16_t p = weapon(w, 49, 0, 320, 200, 0);  // sweep 120
  Actor& a = w.at(p);
  // The part is its own turner, so the sweep writes to the angle that the test reads back.
  a.work[kPartTurnerWord] = p;
  // The rest angle lives in the high half of the range word; set_high16 keeps the low half.
  a.work[kPartRangeWord] = set_high16(a.work[kPartRangeWord], 400);  // rest angle
  set_work_i32(a, kNeedleHalfRangeWord, 100);
  run_attack(w.s, 49, p);
  EXPECT_EQ(w.at(p).angle, 400);
  for (int i = 0; i < 64; ++i) run_attack(w.s, 49, p);
  // The sweep phase advances 2 units a step, so 64 more steps reach 128, an eighth of a turn. 100
  // * 0.707 is cut to 70, which gives 470.
  EXPECT_EQ(w.at(p).angle, 400 + static_cast<std::int32_t>(100.0f * sine(128)));
  // 1 + 64 + 56 = 121 steps: the sweep of 120 and the step that ends it. One shot per eight steps
  // makes the 15 below.
  EXPECT_EQ(attack_until_done(w, 49, p), 56);
  EXPECT_EQ(shots(w, p).size(), 15u);
  EXPECT_EQ(part_mode(w.at(p)), 3);
  EXPECT_EQ(part_timer(w.at(p)), 180);
}

TEST(SmokePuff, ColoursThenFades) {
  World w;
  auto puff = spawn_actor(w.s, 21, 0, 0, 10, 10, 12, 0, KindInit::none());
  ASSERT_TRUE(puff);
  std::vector<std::uint32_t> colours;
  for (int i = 0; i < 21; ++i) {
    update_actors(w.s);
    // The first update shows age 0, so the index into colours equals the puff's age.
    colours.push_back(w.at(*puff).color);
  }
  EXPECT_EQ(colours[0], 0xFFFFFFFFu);
  EXPECT_EQ(colours[2], 0xFFFEFBB2u);
  EXPECT_EQ(colours[16], 0xFFC03D19u);
  EXPECT_NE(w.at(*puff).flags & kFlagAdditive, 0u);
  update_actors(w.s);  // age 21
  EXPECT_EQ(w.at(*puff).color, 0x80FFFFFFu);
  EXPECT_EQ(w.at(*puff).flags & kFlagAdditive, 0u);
  int more = 0;
  // The end is seen by the slot losing id 21; the cap of 100 stops the loop if that does not
  // happen.
  while (w.at(*puff).id == 21 && more < 100) {
    update_actors(w.s);
    ++more;
  }
  EXPECT_EQ(more, 32);
}

}  // namespace
}  // namespace qn
