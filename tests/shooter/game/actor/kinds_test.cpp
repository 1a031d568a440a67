/*
 * Covers the code attached to actor kinds: which kinds have it, and what their set-up, update,
 * event and release steps do. Tests spawn an actor by number, sometimes with boss state prepared
 * beforehand, then send events, run updates or remove it. Much of the result shows up outside the
 * actor, in shared counters such as beam and hatch counts, in sound voices and in the boss's part
 * slots. Those counters must balance: what a spawn adds, the release takes back, whichever way the
 * actor leaves the pool.
 */
#include <gtest/gtest.h>

#include "world.h"

namespace qn {
namespace {

using test::World;

TEST(Kinds, ControlledKindMask) {
  // The range runs below zero and past 63 on purpose. Kind 65 would land on bit 1 of a 64-bit mask
  // if the shift wrapped, and kind 1 is a controlled one.
  for (std::int32_t k = -3; k < 70; ++k) {
    const bool expected = k == 1 || k == 8 || (k >= 16 && k <= 23) || (k >= 32 && k <= 35) || (k >= 40 && k <= 49);
    EXPECT_EQ(is_controlled_kind(k), expected) << k;
  }
  EXPECT_FALSE(is_controlled_kind(64 + 1));  // no wrap of the mask
}

TEST(Kinds, EventsReachOnlyActorsWithKindCode) {
  World w;
  auto ship = spawn_actor(w.s, -1, 0, 0, 320, 400, 2, 0, KindInit::none());
  ASSERT_TRUE(ship);
  EXPECT_TRUE(w.at(*ship).control);
  EXPECT_EQ(w.at(*ship).team, 0);
  // For the ship, event 1 carries the invulnerable time. A value of 0 ends it and restores team
  // 0x60, while -1 sets team 0 and stores 0xFFFF in the low half of work[4].
  send_actor_event(w.s, *ship, 1, 0);  // vulnerable at once
  EXPECT_EQ(w.at(*ship).team, 0x60);
  send_actor_event(w.s, *ship, 1, static_cast<std::uint32_t>(-1));
  EXPECT_EQ(w.at(*ship).team, 0);
  EXPECT_EQ(w.at(*ship).work[4] & 0xFFFF, 0xFFFFu);
  // Slot 0 holds no actor with kind code, so events aimed at it must leave it as it was.
  const auto before = w.at(0).flags;
  send_actor_event(w.s, 0, 1, 0);
  send_actor_event(w.s, kNoSlot, 1, 0);
  send_actor_event(w.s, 4000, 1, 0);  // past the pool: ignored
  EXPECT_EQ(w.at(0).flags, before);
}

TEST(Kinds, ExplosionLifetimesAndTheBomb) {
  struct Case {
    std::int32_t kind;
    int updates_kept;
  };
  // The figure counts the updates after which the actor is still there, so kind 16 is removed in
  // its 62nd update and kind 17 in its 20th.
  for (const Case c : {Case{16, 61}, Case{17, 19}}) {
    World w;
    auto slot = spawn_actor(w.s, c.kind, 0, 0, 100, 100, 8, 0, KindInit::none());
    ASSERT_TRUE(slot);
    int kept = 0;
    while (w.at(*slot).flags != 0 && kept < 100) {
      update_actors(w.s);
      if (w.at(*slot).flags != 0) ++kept;
    }
    EXPECT_EQ(kept, c.updates_kept) << c.kind;
  }
  World w;
  auto bomb = spawn_actor(w.s, 48, 0, 0, 100, 100, 8, 0, KindInit::none());
  ASSERT_TRUE(bomb);
  // The bomb has no fixed lifetime in this test: it stays while it still moves and goes in the
  // update that finds its speed at 0.
  w.at(*bomb).speed = 0.5f;
  update_actors(w.s);
  EXPECT_NE(w.at(*bomb).flags, 0u);
  w.at(*bomb).speed = 0.0f;
  update_actors(w.s);
  EXPECT_EQ(w.at(*bomb).flags, 0u);
}

TEST(Kinds, LastBeamOfAPhaseStopsItsVoice) {
  World w;
  // The voice has to be running first, or its silence at the end would prove nothing.
  w.s.audio.play(19, *w.s.sounds[0], true, 1.0f);
  const std::uint16_t part = w.plain(320, 400);
  w.at(part).id = 42;
  std::uint16_t beams[2];
  // Two beams share one phase count. Removing the first leaves a count of 1 and the sound goes on;
  // the second brings it to 0 and stops the voice.
  for (auto& b : beams) {
    auto slot = spawn_actor(w.s, 43, 1, part, 0, -16, 12, 0, KindInit::number(part));
    ASSERT_TRUE(slot);
    b = *slot;
    w.at(b).work[4] = 0x0000'0007;  // phase 0 in the upper half
  }
  remove_actor(w.s, beams[0], false, false);
  EXPECT_TRUE(w.playing(19));
  remove_actor(w.s, beams[1], false, false);
  EXPECT_FALSE(w.playing(19));
  EXPECT_EQ(w.s.spawn.beam_counts[0], 0);
}

TEST(Kinds, EmitterInitReadsTheMoveAnnouncement) {
  World w;
  w.s.boss.announcement.steps = 40;
  w.s.boss.announcement.factor = 2.0f;
  auto slot = spawn_actor(w.s, 23, 0, 0, 0, 0, 5, 300, KindInit::none());
  ASSERT_TRUE(slot);
  const Actor& a = w.at(*slot);
  EXPECT_EQ(a.angle, 300);
  EXPECT_EQ(a.work[2], 40u);
  // With factor 2 this is (1 * 1.5 + 1) * 0.2 = 0.5, while a factor of 1 would give 0.2.
  EXPECT_EQ(work_f32(a, 0), ((2.0f - 1.0f) * 1.5f + 1.0f) * 0.2f);
}

TEST(Kinds, HatchCountsItselfAndChecksItsPartSlot) {
  World w;
  w.s.boss.slots.assign(128, PartSlot{});
  w.s.boss.slots[5].depth = 1;
  w.s.boss.depth_limit = 6;
  w.s.boss.max_depth = 4;
  auto h = spawn_actor(w.s, 35, 0, 0, 0, 0, 0, 0, KindInit::part_slot(5));
  // Only 128 part slots exist, so 9999 points past them. The hatch still spawns and is counted,
  // which is why the count is 2 and must fall by two on removal.
  auto bad = spawn_actor(w.s, 35, 0, 0, 0, 0, 0, 0, KindInit::part_slot(9999));
  ASSERT_TRUE(h && bad);
  EXPECT_EQ(w.s.boss.hatch_count, 2);
  EXPECT_EQ(w.at(*h).layer, 4);
  EXPECT_EQ(w.at(*h).work[1] >> 16, 20u);  // (6 - 1) * 4
  EXPECT_EQ(w.at(*h).work[2] >> 16, 1u);   // depth 1 < 4 / 2
  remove_all_actors(w.s);
  EXPECT_EQ(w.s.boss.hatch_count, 0);  // a release, also when the tree is emptied
}

TEST(Kinds, PlayerKilledMarksTheKillersPart) {
  World w;
  w.s.boss.slots.assign(128, PartSlot{});
  w.s.boss.slots[7].id = 0x40000001;
  w.s.boss.slots[7].type = 3;
  w.s.boss.slots[7].level = 1000;
  w.s.boss.pressure = 30;
  auto ship = spawn_actor(w.s, -1, 0, 0, 100, 100, 2, 0, KindInit::none());
  ASSERT_TRUE(ship);
  // 0x60 already contains 0x20, so the value is 0x60, the ship's vulnerable team. Setting it
  // directly skips the wait after a spawn.
  w.at(*ship).team = 0x60 | 0x20;
  w.at(*ship).sprite = Sprite::pat(0, 2);
  // Hits are looked up in the grid that drawing fills, so the ship must be drawn before the update
  // that moves the bullet onto it.
  draw_actors(w.s);
  const auto bullet = w.plain(100, 100, 13);
  w.at(bullet).team = 0x09;
  // A bullet's work[0] names the part slot that fired it, and the kill is credited to slot 7
  // through this.
  w.at(bullet).work[0] = 7;
  update_actors(w.s);
  EXPECT_EQ(w.at(*ship).flags, 0u);
  EXPECT_EQ(w.s.boss.slots[7].state & 0x4, 0x4u);
  EXPECT_EQ(w.s.boss.slots[7].level, 1024);
  EXPECT_EQ(w.s.boss.type_level[3], 1024);
  EXPECT_EQ(w.s.boss.pressure, 0);
  EXPECT_EQ(w.s.dead_count, 1);
  EXPECT_EQ(w.s.boss.deaths, 1);
  EXPECT_FALSE(w.s.game.player.has_value());
}

}  // namespace
}  // namespace qn

namespace qn {
namespace {

TEST(Player, InitMakesItsTwoChildrenAndTakesTheKeptWeapon) {
  test::World w;
  w.s.spawn.kept_weapon_mode = 1;
  auto ship = spawn_actor(w.s, -1, 0, 0, 320, 400, 0, 0, KindInit::none());
  ASSERT_TRUE(ship);
  const Actor& a = w.at(*ship);
  EXPECT_EQ(a.layer, 2);
  EXPECT_EQ(w.draw_list(2), std::vector<std::uint16_t>{*ship});
  EXPECT_EQ(a.sprite, Sprite::pat(0, 1));
  EXPECT_EQ(a.team, 0);
  EXPECT_EQ(a.debris, 16);
  EXPECT_EQ(a.work[4] & 0xFFFF, 120u);
  EXPECT_EQ(a.work[2] & 0xFFFF, 1u);
  const auto kids = w.children(*ship);
  ASSERT_EQ(kids.size(), 2u);
  // The ship reaches its children through these two slots: work[0] is the muzzle flash, work[1]
  // the aiming cone. The order of creation therefore matters.
  EXPECT_EQ(a.work[0], kids[0]);
  EXPECT_EQ(a.work[1], kids[1]);
  const Actor& muzzle = w.at(kids[0]);
  EXPECT_EQ(muzzle.sprite.tag, SpriteTag::Anm);
  EXPECT_EQ(muzzle.layer, 11);
  // Fully transparent until the ship fires.
  EXPECT_EQ(muzzle.color, 0u);
  EXPECT_EQ(muzzle.flags & kFlagAdditive, kFlagAdditive);
  const Actor& cone = w.at(kids[1]);
  EXPECT_EQ(cone.sprite, Sprite::laser());
  EXPECT_EQ(cone.layer, 1);
  EXPECT_EQ(cone.color, 0xAA00FF00u);
  // The aim point starts 140 units above the ship: 400 - 140 = 260.
  EXPECT_EQ(w.s.spawn.aim.aim_y, 260.0f);
  EXPECT_EQ(w.s.spawn.aim.aim_width, 16);

  // Removal takes the children, frees the flash's animation slot and
  // clears the battle's reference.
  w.s.game.player = *ship;
  // Copied before the removal, since muzzle refers to a pool entry that the removal is free to
  // reset.
  const std::uint16_t anim = muzzle.sprite.value;
  remove_actor(w.s, *ship, false, true);
  EXPECT_EQ(w.s.actors.anims[anim].active, 0u);
  EXPECT_FALSE(w.s.game.player.has_value());
  EXPECT_EQ(w.s.actors.live_count, 0);
}

}  // namespace
}  // namespace qn

namespace qn {
namespace {

// Counts live actors of team 0x09 from slot 9 up, the first slot given to an ordinary spawn; the
// lower ones are left to the ship.
int bullets(test::World& w) {
  int n = 0;
  for (std::uint16_t i = 9; i <= kLastSlot; ++i) n += w.at(i).flags != 0 && w.at(i).team == 0x09;
  return n;
}

TEST(Hatch, BurstsAndRingsByTheBossesLosses) {
  struct Case {
    std::int32_t alive;
    int hatches;
    bool rings;
  };
  // The ring needs both heavy losses and few hatches: 4 of 10 parts left with one hatch fires it,
  // but three hatches or no losses do not.
  for (const Case c : {Case{10, 1, false}, Case{4, 1, true}, Case{4, 3, false}}) {
    test::World w;
    w.s.boss.slots.assign(128, PartSlot{});
    w.s.boss.depth_limit = 6;
    w.s.boss.max_depth = 4;
    w.s.boss.parts_at_start = 10;
    w.s.boss.parts_alive = c.alive;
    auto h = spawn_actor(w.s, 35, 0, 0, 200, 100, 4, 0, KindInit::part_slot(5));
    ASSERT_TRUE(h);
    // Set after the spawn, because spawning the hatch counts it and would change the value.
    w.s.boss.hatch_count = c.hatches;
    for (int step = 0; step < 100; ++step) update_actors(w.s);
    // Age 60 starts a burst of 12 steps: a shot every fourth step, each
    // with sound 17.
    EXPECT_EQ(w.starts(17), 3u) << c.alive;
    for (int step = 100; step < 240; ++step) update_actors(w.s);
    // By now 240 updates have run, ages 0 to 239, so the difference below is what the age 240
    // update adds by itself.
    const int before = bullets(w);
    update_actors(w.s);  // age 240
    EXPECT_EQ(bullets(w) - before, c.rings ? 16 : 0) << c.alive << " " << c.hatches;
  }
}

}  // namespace
}  // namespace qn
