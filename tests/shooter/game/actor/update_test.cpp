/*
 * Checks the per-step update of actors, the hit grid and the aiming functions. draw_actors writes
 * the slot numbers of painted actors into the grid, and the next update_actors looks up each
 * attacker's position there, so the hit tests must draw before they update. A hit stores the
 * remaining hit points as a negative number until the next draw turns them positive again, which
 * is why several checks compare absolute values. Angles run clockwise with 1024 units to the turn:
 * 0 is up, 256 right and 512 down, with y growing downwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shooter/game/actor/kind_entries.h"
#include "world.h"

namespace qn {
namespace {

using test::World;

// A boss part at (100, 100) whose pattern paints cells 23..26 both ways.
struct HitScene : World {
  std::uint16_t part = 0;
  HitScene() {
    // The pattern reaches 8 units left and up: (100 - 8) >> 2 = 23 is the first cell, and 26 is
    // the last. In the team value, 0x20 makes the part paint the grid and 0x40 makes it a target.
    part = plain(100, 100, 5, Sprite::pat(1, 3));
    at(part).team = 0x61;
    at(part).hit_points = 5;
  }
  std::uint16_t shot(float x, float y, std::uint16_t team = 0x08, std::int32_t hp = 1) {
    const auto s = plain(x, y, 10);
    at(s).team = team;
    at(s).hit_points = hp;
    return s;
  }
  std::uint16_t cell(int x, int y) { return s.actors.grid[static_cast<std::size_t>(y * 160 + x)]; }
};

TEST(HitGrid, DrawingPaintsTheHitRectangle) {
  HitScene w;
  w.at(w.part).team = 0x41;  // damageable but not painting
  draw_actors(w.s);
  // The cell is empty because 0x41 lacks the paint bit 0x20. A cell holds a slot number, with 0
  // for nothing, which works because slot 0 is the root.
  EXPECT_EQ(w.cell(23, 23), 0);
  w.at(w.part).team = 0x21;
  draw_actors(w.s);
  for (int y = 22; y <= 27; ++y) {
    for (int x = 22; x <= 27; ++x) {
      const bool inside = x >= 23 && x <= 26 && y >= 23 && y <= 26;
      EXPECT_EQ(w.cell(x, y), inside ? w.part : 0) << x << "," << y;
    }
  }
}

TEST(HitGrid, RectangleIsClippedAndSkipsNonNumbers) {
  HitScene w;
  w.at(w.part).team = 0x21;
  w.at(w.part).screen.at(2, 0) = 2;  // cx = (2 - 8) >> 2 = -2
  w.at(w.part).screen.at(2, 1) = 478;
  draw_actors(w.s);
  // The rectangle covers columns -2 to 1, of which 0 and 1 remain, and starts at row (478 - 8) >>
  // 2 = 117, so it is cut at the last row, 119. The shift rounds -6 / 4 down to -2, where a
  // division would give -1.
  EXPECT_EQ(w.cell(0, 119), w.part);
  EXPECT_EQ(w.cell(1, 119), w.part);
  EXPECT_EQ(w.cell(2, 119), 0);
  // A NaN has no integer value, so the rectangle has to be left out before any conversion. The
  // empty cell also shows that a draw does not keep what the previous one painted.
  w.at(w.part).screen.at(2, 0) = std::numeric_limits<float>::quiet_NaN();
  draw_actors(w.s);
  EXPECT_EQ(w.cell(0, 119), 0);
}

TEST(HitGrid, ShotMeetsAPartPaintedByThePreviousDraw) {
  HitScene w;
  w.at(w.part).team = 0x61 | 0x20;  // damageable, painted
  const auto kid = w.child(w.part, 0, 0);
  w.at(kid).hit_points = 3;
  draw_actors(w.s);
  const auto s = w.shot(101, 99);
  update_actors(w.s);
  // The part goes from 5 to 4. The child flashes along with it: its sign flips, but its 3 points
  // stay whole.
  EXPECT_EQ(w.at(w.part).hit_points, -4);  // flashed: drawn once more, then 4
  EXPECT_EQ(w.at(kid).hit_points, -3);
  EXPECT_EQ(w.at(w.part).hit_age, w.at(w.part).age);
  EXPECT_EQ(w.starts(7), 1u);
  EXPECT_EQ(w.at(s).flags, 0u);  // consumed and swept
  draw_actors(w.s);
  EXPECT_EQ(w.at(w.part).hit_points, 4);
}

TEST(HitGrid, TeamBitsDecideWhetherAShotHits) {
  struct Case {
    std::uint16_t target_team;
    std::uint16_t shot_team;
    std::int32_t target_hp_after;
    bool shot_survives;
  };
  const Case cases[] = {
      {0x61, 0x08, 4, false},  // player shot on a boss part
      {0x61, 0x09, 5, true},   // same side: no hit
      {0x21, 0x08, 5, true},   // painted but not a target: passes
      {0x61, 0x18, 4, true},   // survives its hits
      {0x61, 0x10, 4, true},   // bit 4 alone also tests
      {0x61, 0x00, 5, true},   // not an attacker
  };
  for (const Case& c : cases) {
    HitScene w;
    // The paint bit is forced on, so a miss in this table comes from the team rules and not from
    // an empty grid.
    w.at(w.part).team = c.target_team | 0x20;
    draw_actors(w.s);
    const auto s = w.shot(100, 100, c.shot_team);
    update_actors(w.s);
    // The attacker needs bit 3 or bit 4, and bit 4 lets it survive the hit. Bit 0 is the side, and
    // equal sides do not hit each other.
    EXPECT_EQ(std::abs(w.at(w.part).hit_points), c.target_hp_after) << std::hex << c.target_team << " " << c.shot_team;
    EXPECT_EQ(w.at(s).flags != 0, c.shot_survives) << std::hex << c.target_team << " " << c.shot_team;
  }
}

TEST(HitGrid, PassThroughClimbsToTheNearestNonPassingAncestor) {
  HitScene w;
  const auto mid = w.child(w.part, 0, 0);
  const auto leaf = w.child(mid, 100, 100);
  w.at(mid).team = 0xA1;
  w.at(leaf).team = 0xA1 | 0x20;
  // The draw comes before the first update, so the leaf's screen matrix is set by hand to the
  // place its offset will give. It lies away from the part, so a hit here can only come through
  // the leaf.
  w.at(leaf).screen = Transform::translation(200, 200);
  w.at(leaf).sprite = Sprite::pat(1, 3);
  draw_actors(w.s);
  const auto s = w.shot(200, 200);
  // Bit 0x80 without 0x40 passes the hit on: leaf, then mid, then the part, whose 0x61 has no 0x80
  // and takes the damage.
  update_actors(w.s);
  EXPECT_EQ(std::abs(w.at(w.part).hit_points), 4);
  EXPECT_EQ(w.at(s).flags, 0u);

  // An armoured ancestor only plays sound 8; the shot is still used up.
  w.at(w.part).team = 0xE1;
  draw_actors(w.s);
  const auto s2 = w.shot(200, 200);
  update_actors(w.s);
  EXPECT_EQ(std::abs(w.at(w.part).hit_points), 4);
  EXPECT_EQ(w.starts(8), 1u);
  EXPECT_EQ(w.at(s2).flags, 0u);
}

TEST(HitGrid, PassThroughStopsAtTheRoot) {
  HitScene w;
  w.at(w.part).team = 0xA1 | 0x20;  // passes, and its parent is the root
  draw_actors(w.s);
  const auto s = w.shot(100, 100);
  update_actors(w.s);
  EXPECT_EQ(w.at(0).flags, kFlagRemoved);
  // The climb ends at slot 0, which must not take damage: every actor hangs under it. The shot is
  // used up all the same.
  EXPECT_EQ(w.at(0).hit_points, 1);
  EXPECT_EQ(w.at(w.part).hit_points, 5);
  EXPECT_EQ(w.at(s).flags, 0u);  // the shot still met a hittable actor
  EXPECT_EQ(w.s.actors.live_count, 1);
}

TEST(HitGrid, PendingFlashUsesAbsoluteValues) {
  HitScene w;
  w.at(w.part).team = 0x61 | 0x20;
  draw_actors(w.s);
  w.at(w.part).hit_points = -3;
  w.shot(100, 100);
  update_actors(w.s);
  // The sign is dropped before the damage: 3 - 1 = 2, stored as -2. Subtracting from -3 directly
  // would add a point instead.
  EXPECT_EQ(w.at(w.part).hit_points, -2);  // 2, flashed again
}

TEST(HitGrid, DestroyedTargetLeavesDebrisAndASurvivingAttacker) {
  HitScene w;
  w.at(w.part).team = 0x61 | 0x20;
  w.at(w.part).debris = 5;
  draw_actors(w.s);
  // The damage is the shot's own hit points: the usual 1 takes one point, while 9 is more than the
  // part's 5. Bit 4 keeps the shot alive.
  const auto s = w.shot(100, 100, 0x18, 9);
  update_actors(w.s);
  EXPECT_EQ(w.at(w.part).flags, 0u);
  EXPECT_EQ(w.at(w.part).hit_points, 1);  // 0 at removal, then the record is cleared
  EXPECT_NE(w.at(s).flags, 0u);
  bool debris = false;
  for (std::uint16_t i = 9; i < 20; ++i) debris |= w.at(i).id == 5 && w.at(i).flags != 0;
  EXPECT_TRUE(debris);
}

TEST(HitGrid, SwitchedOffOrRemovedTargetsDoNotHit) {
  HitScene w;
  w.at(w.part).team = 0x61 | 0x20;
  draw_actors(w.s);
  w.s.actors.hit_tests = 0;
  const auto s = w.shot(100, 100);
  update_actors(w.s);
  EXPECT_EQ(w.at(w.part).hit_points, 5);
  EXPECT_NE(w.at(s).flags, 0u);

  w.s.actors.hit_tests = 1;
  remove_actor(w.s, w.part, false, false);
  // There was no draw since the removal, so the grid still names the part. The lookup reports it
  // as the target, but a removed slot does not count as a hit.
  const HitResult r = hit_test(w.s.actors, s);
  EXPECT_FALSE(r.hit);
  EXPECT_EQ(r.target, w.part);
}

TEST(Update, MotionClampingAndOffscreenRemoval) {
  World w;
  const auto still = w.plain(-500, 100);
  const auto slow = w.plain(-500, 100);
  w.at(slow).speed = 0.5f;
  w.at(slow).debris = 5;
  const auto edge = w.plain(740, 100);
  const auto bounded = w.plain(570, 100);
  w.at(bounded).bounded = true;
  w.at(bounded).start_angle = 256;
  w.at(bounded).speed = 10;
  update_actors(w.s);
  // Only moving actors are taken out beyond the limits: both stand at x = -500, and just the one
  // with a speed goes.
  EXPECT_NE(w.at(still).flags, 0u);
  EXPECT_EQ(w.at(slow).flags, 0u);
  for (std::uint16_t i = 9; i < 20; ++i) EXPECT_NE(w.at(i).id, 5);  // left without debris
  EXPECT_NE(w.at(edge).flags, 0u);
  // 570 + 10 = 580 is held at 576, which is 64 units inside the right edge of the 640-wide field.
  EXPECT_EQ(w.at(bounded).screen.tx(), 576.0f);
  EXPECT_EQ(w.at(bounded).flags & kFlagUpdated, kFlagUpdated);
}

TEST(Update, AccelerationStopsAndRemovesWhenAsked) {
  World w;
  const auto a = w.plain(100, 300);
  const auto b = w.plain(100, 300);
  for (auto s : {a, b}) {
    w.at(s).speed = 3;
    w.at(s).acceleration = -1;
  }
  w.at(b).flags |= kFlagRemoveWhenStopped;
  update_actors(w.s);
  // Acceleration is applied before the move: the speed drops from 3 to 2 and the actor rises 2
  // units, then 1. In the third step the speed reaches 0, which also clears the acceleration, and
  // b is removed through its flag.
  EXPECT_EQ(w.at(a).screen.ty(), 298.0f);
  update_actors(w.s);
  EXPECT_EQ(w.at(a).screen.ty(), 297.0f);
  update_actors(w.s);
  EXPECT_EQ(w.at(a).screen.ty(), 297.0f);
  EXPECT_EQ(w.at(a).speed, 0.0f);
  EXPECT_EQ(w.at(a).acceleration, 0.0f);
  EXPECT_EQ(w.at(b).flags, 0u);
}

TEST(Update, LifetimeCountsDownForActorsWithoutKindCode) {
  World w;
  const auto a = w.plain(0, 0);
  w.at(a).age = 2;
  update_actors(w.s);
  // Without kind code, age is the time left and not the time lived; the actor goes when it reaches
  // 0.
  EXPECT_EQ(w.at(a).age, 1);
  update_actors(w.s);
  EXPECT_EQ(w.at(a).flags, 0u);
}

TEST(Update, ChildrenFollowTheMovedParent) {
  World w;
  const auto p = w.plain(100, 100);
  const auto c = w.child(p, 10, 0);
  w.at(p).start_angle = 256;
  w.at(p).flags |= kFlagAngleFromHeading;
  w.at(p).speed = 5;
  update_actors(w.s);
  // Parent turned a quarter (x maps to y) and moved right by 5.
  EXPECT_FLOAT_EQ(w.at(c).screen.tx(), 105.0f);
  EXPECT_FLOAT_EQ(w.at(c).screen.ty(), 110.0f);
  EXPECT_EQ(w.at(c).flags & kFlagMoved, 0u);
  EXPECT_EQ(w.at(p).matrix_angle, 256);
}

TEST(Update, MirrorFlagsNegateRows) {
  World w;
  const auto a = w.plain(0, 0);
  w.at(a).flags |= kFlagMirrorRow0 | kFlagMirrorRow1;
  w.at(a).scale = 2.0f;
  update_actors(w.s);
  EXPECT_EQ(w.at(a).screen.at(0, 0), -2.0f);
  EXPECT_EQ(w.at(a).screen.at(1, 1), -2.0f);
  // An equality check cannot tell -0.0 from 0.0, so the sign bit is read directly.
  EXPECT_TRUE(std::signbit(w.at(a).screen.at(0, 1)));  // -(0 * 2)
}

TEST(Update, SiblingRemovedEarlierInTheWalkIsSkipped) {
  World w;
  const auto a = w.plain(0, 0);
  const auto b = w.plain(0, 0);
  const auto c = w.plain(0, 0);
  w.at(a).age = 1;  // runs out in this walk
  remove_actor(w.s, b, false, false);
  update_actors(w.s);
  EXPECT_EQ(w.at(a).flags, 0u);
  EXPECT_EQ(w.at(b).flags, 0u);
  // The walk has to get past a, which goes during the walk, and b, which was gone before it, and
  // still reach c.
  EXPECT_EQ(w.at(c).flags & kFlagUpdated, kFlagUpdated);
}

TEST(Aim, AngleToTheFourSidesAndADiagonal) {
  World w;
  const auto a = w.plain(100, 100);
  EXPECT_EQ(angle_to(w.s.actors, a, 100, 200), 0);  // not updated yet: own angle
  update_actors(w.s);
  struct Case {
    float x, y;
    std::int16_t angle;
  };
  const Case cases[] = {{100, 200, 512}, {200, 100, 256}, {100, 0, 0}, {0, 100, 768}, {200, 200, 384}};
  for (const Case& c : cases) EXPECT_EQ(angle_to(w.s.actors, a, c.x, c.y), c.angle) << c.x << "," << c.y;
  w.at(a).angle = 77;
  // No direction leads to the actor's own position, so its present angle is returned.
  EXPECT_EQ(angle_to(w.s.actors, a, 100, 100), 77);  // the own position
}

TEST(Aim, RelativeActorsAimInTheirParentsFrame) {
  World w;
  const auto p = w.plain(100, 100);
  const auto c = w.child(p, 0, 0);
  w.at(p).angle = 100;
  update_actors(w.s);
  // The target lies to the right, 256 on screen; less the parent's 100 that leaves 156. The mirror
  // checks below change only the parent's flags, with no update between, so angle_to must read
  // them directly.
  EXPECT_EQ(angle_to(w.s.actors, c, 200, 100), 156);
  w.at(p).flags |= kFlagMirrorRow0;
  EXPECT_EQ(angle_to(w.s.actors, c, 200, 100), -156);
  w.at(p).flags = (w.at(p).flags & ~kFlagMirrorRow0) | kFlagMirrorRow1;
  EXPECT_EQ(angle_to(w.s.actors, c, 200, 100), 512 - 156);
}

TEST(Aim, TurnTowardStepsAndLands) {
  World w;
  const auto a = w.plain(100, 100);
  const auto t = w.plain(100, 200);  // straight below: 512
  update_actors(w.s);
  struct Case {
    std::int16_t from;
    std::int16_t step;
    std::int16_t to;
  };
  const Case cases[] = {
      {212, 16, 228},   // difference 300: +16
      {502, 16, 512},   // difference 10: lands
      {0, 16, -16},     // difference exactly 512 turns down
      {800, 16, 784},   // difference -288: down by 16
      {1000, 600, 512}, // step above 511: jump
      {520, 16, 512},   // difference -8: lands
  };
  for (const Case& c : cases) {
    // Turns take the shorter way round: from 800 to 512 is -288. The result is not brought back
    // into 0 to 1023, so 0 - 16 stays -16.
    w.at(a).angle = c.from;
    turn_toward(w.s.actors, a, 1, t, c.step);
    EXPECT_EQ(w.at(a).angle, c.to) << c.from;
  }
  w.at(a).angle = 40;
  turn_toward(w.s.actors, a, 0, t, 16);  // mode 0 wants its own angle
  EXPECT_EQ(w.at(a).angle, 40);
}

}  // namespace
}  // namespace qn

namespace qn {
namespace {

std::string screen_text(const Actor& a) {
  // Compared as text because the text shows -0.0, which a comparison of floats would accept as
  // 0.0.
  StringOut out;
  write_transform_debug(out, a.screen);
  return out.text();
}

// The sign of a zero in a composed matrix depends on every term of the
// product, the translation's included.
TEST(Update, NegativeZeroOfTheComposedTransform) {
  struct Case {
    float parent_x;
    const char* child_screen;
  };
  // The entry in row 1, column 0 is a sum of three zeros, and it stays -0.0 only if all three are
  // negative. The last term is 0 times the parent's x: -50 makes it -0.0, while 50 makes it +0.0
  // and turns the whole sum positive.
  const Case cases[] = {
      {-50.0f, "Transform { m: [[1.0, 0.0, 0.0], [-0.0, 1.0, 0.0], [-40.0, 20.0, 1.0]] }"},
      {50.0f, "Transform { m: [[1.0, 0.0, 0.0], [0.0, 1.0, 0.0], [60.0, 20.0, 1.0]] }"},
  };
  for (const Case& c : cases) {
    test::World w;
    const auto p = w.plain(c.parent_x, 20);
    const auto k = w.child(p, 10, 0);
    EXPECT_EQ(screen_text(w.at(p)), "Transform { m: [[1.0, 0.0, 0.0], [-0.0, 1.0, 0.0], [" +
                                        format_debug_f32(c.parent_x) + ", 20.0, 1.0]] }");
    update_actors(w.s);
    EXPECT_EQ(screen_text(w.at(k)), c.child_screen) << c.parent_x;
  }
}

}  // namespace
}  // namespace qn
