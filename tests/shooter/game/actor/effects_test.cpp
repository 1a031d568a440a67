/*
 * Exercises the effect actors: particles, explosions, the flare and the emitter. The tests spawn
 * an actor by kind number, step it with update_actors and compare colors, scales, lifetimes, sound
 * starts and counts of live actors by kind. Several also compare the shared random seed, because
 * the number of draws an effect takes shifts each later random value. Effect descriptions live in
 * the World's spawn state, and the emitter rewrites its entry there, so tests that want their own
 * values edit a copy and pass it to the spawn.
 */
#include <gtest/gtest.h>

#include "world.h"

namespace qn {
namespace {

using test::World;

// Takes the seed by value and advances only the copy, so a test can work out where the game's seed
// should stand without disturbing it.
std::uint32_t seed_after(std::uint32_t seed, int draws) {
  for (int i = 0; i < draws; ++i) lcg_rand(seed);
  return seed;
}

// Skips free slots and those whose flags equal kFlagRemoved, so an actor already removed is not
// counted. Slot 0 is left out of the scan.
int live_of_kind(World& w, std::int16_t kind) {
  int n = 0;
  for (std::uint16_t s = 1; s <= kLastSlot; ++s) {
    const Actor& a = w.at(s);
    if (a.flags != 0 && a.flags != kFlagRemoved && a.id == kind) ++n;
  }
  return n;
}

TEST(Particle, DescriptionDrawsAndTheStopFlag) {
  World w;
  EffectDesc d = w.s.spawn.effects[kEffectDefault];
  const std::uint32_t seed = w.s.seed;
  auto slot = spawn_actor(w.s, 8, 0, 0, 10, 10, 3, 0, KindInit::effect_desc(d));
  ASSERT_TRUE(slot);
  const Actor& a = w.at(*slot);
  EXPECT_EQ(w.s.seed, seed_after(seed, 3));  // heading, speed and scale
  // Replays the first draw on a copy of the old seed. The heading takes it modulo 1024, a full
  // turn, so it must be drawn before speed and scale.
  std::uint32_t s = seed;
  const std::uint32_t p = lcg_rand(s);
  EXPECT_EQ(a.start_angle, p % 1024);
  EXPECT_EQ(a.color, 0xFF808080u);
  EXPECT_EQ(a.flags & 0x12u, 0x12u);  // the description's 0x10 | 0x2, and 0x2 again from the stop rule
  EXPECT_GE(a.speed, 6.0f);
  EXPECT_LE(a.speed, 10.0f);
  EXPECT_EQ(a.work[0], 0u);
  EXPECT_EQ(work_f32(a, 2), -0.01f);

  // Without a description (tag 6) the default one is used; equal ranges
  // draw nothing.
  d = w.s.spawn.effects[kEffectEmitter];
  // Only the angle range has to be closed by hand. The seed staying put shows that this
  // description's speed and scale draw nothing either.
  d.angle_min = d.angle_max = 100;
  const std::uint32_t before = w.s.seed;
  auto e = spawn_actor(w.s, 8, 0, 0, 10, 10, 3, 0, KindInit::effect_desc(d));
  ASSERT_TRUE(e);
  EXPECT_EQ(w.s.seed, before);
  EXPECT_EQ(w.at(*e).start_angle, 100);
  EXPECT_EQ(w.at(*e).work[0], 1u);  // alpha fades by 10 a step
  EXPECT_EQ(w.at(*e).flags & kFlagRemoveWhenStopped, 0u);
}

TEST(Particle, FadesAndShrinksAway) {
  World w;
  EffectDesc d = w.s.spawn.effects[kEffectEmitter];
  // Alpha 30 loses 10 an update: 20 (0x14), 10 (0x0A), then 0, which frees the slot.
  d.color = {255, 255, 255, 30};
  auto slot = spawn_actor(w.s, 8, 0, 0, 100, 100, 3, 0, KindInit::effect_desc(d));
  ASSERT_TRUE(slot);
  update_actors(w.s);
  EXPECT_EQ(w.at(*slot).color, 0x14FFFFFFu);
  update_actors(w.s);
  EXPECT_EQ(w.at(*slot).color, 0x0AFFFFFFu);
  update_actors(w.s);
  EXPECT_EQ(w.at(*slot).flags, 0u);  // alpha 0

  d = w.s.spawn.effects[kEffectDefault];
  d.speed_min = d.speed_max = 0.0f;
  d.acceleration = 0.0f;
  // Equal bounds fix the starting scale. It shrinks by 0.01 an update, 0.025 to 0.015 to 0.005,
  // and the third step would pass zero, so the actor goes away.
  d.scale_min = d.scale_max = 0.025f;
  auto shrink = spawn_actor(w.s, 8, 0, 0, 100, 100, 3, 0, KindInit::effect_desc(d));
  ASSERT_TRUE(shrink);
  update_actors(w.s);
  EXPECT_FLOAT_EQ(w.at(*shrink).scale, 0.015f);
  EXPECT_FLOAT_EQ(w.at(*shrink).screen.at(0, 0), 0.015f);  // rebuilt with the new scale
  update_actors(w.s);
  update_actors(w.s);
  EXPECT_EQ(w.at(*shrink).flags, 0u);
}

TEST(Explosion, PlayerExplosionPlaysOnlyItsOwnSound) {
  World w;
  const std::uint32_t seed = w.s.seed;
  auto slot = spawn_actor(w.s, 16, 0, 0, 300, 300, 0, 0, KindInit::none());
  ASSERT_TRUE(slot);
  EXPECT_EQ(w.starts(6), 1u);
  // Kind 17 spawned on its own plays sound 0, as the next test checks. Nested inside this
  // explosion it must stay silent, and effect_depth has to be back at 0 afterwards or later
  // effects would be muted too.
  EXPECT_EQ(w.starts(0), 0u);
  EXPECT_EQ(w.starts(1), 0u);
  EXPECT_EQ(live_of_kind(w, 18), 1);
  EXPECT_EQ(live_of_kind(w, 17), 1);
  EXPECT_EQ(live_of_kind(w, 8), 8);
  EXPECT_EQ(w.s.seed, seed_after(seed, 24));  // 8 particles, 3 draws each
  EXPECT_EQ(w.s.spawn.effect_depth, 0u);
  // The explosion itself, one actor of kind 18, one of kind 17, eight particles and 48 further
  // actors.
  EXPECT_EQ(w.s.actors.live_count, 1 + 1 + 1 + 8 + 48);
}

TEST(Explosion, BusyPoolSpawnsFewerParticles) {
  World w;
  // Fills much of the pool first, so that the explosion cuts its particles down to two.
  for (int i = 0; i < 700; ++i) w.plain(0, 0);
  auto slot = spawn_actor(w.s, 17, 0, 0, 300, 300, 0, 0, KindInit::none());
  ASSERT_TRUE(slot);
  EXPECT_EQ(live_of_kind(w, 8), 2);
  EXPECT_EQ(w.at(*slot).layer, 9);
  EXPECT_EQ(w.at(*slot).sprite.tag, SpriteTag::Anm);
  EXPECT_EQ(w.starts(0), 1u);
}

TEST(Explosion, BossExplosionLastsItsSteps) {
  World w;
  w.s.sheet_sprites.rows[0][32] = test::pattern(0, 32, 8, 8);
  auto slot = spawn_actor(w.s, 20, 0, 0, 300, 200, 0, 0, KindInit::none());
  ASSERT_TRUE(slot);
  EXPECT_EQ(w.s.game.boss, std::optional<std::uint16_t>(*slot));
  EXPECT_EQ(w.at(*slot).layer, 4);
  EXPECT_EQ(w.starts(2), 1u);
  // work[5] holds the slot of a child that carries the core's picture; 0 would mean that no child
  // was made.
  const std::uint32_t core_picture = w.at(*slot).work[5];
  ASSERT_NE(core_picture, 0u);
  EXPECT_EQ(w.at(core_picture).parent, *slot);
  int steps = 0;
  // The cap of 400 keeps a boss explosion that never ends from hanging the test. Update 151 drops
  // the picture and starts a fade of 120 steps, and 151 + 120 gives the 271 updates expected
  // below.
  while (w.at(*slot).flags != 0 && steps < 400) {
    update_actors(w.s);
    ++steps;
    if (steps == 100) {
      EXPECT_EQ(live_of_kind(w, 19), 0);
    }
    if (steps == 151) {
      EXPECT_EQ(w.at(core_picture).flags, 0u);
      EXPECT_EQ(w.at(*slot).sprite, Sprite::null());
      EXPECT_EQ(w.s.screen_fade.length, 120);
      EXPECT_EQ(w.starts(5), 1u);
    }
  }
  EXPECT_EQ(steps, 271);  // removed in the update at age 270
  EXPECT_FALSE(w.s.game.boss.has_value());
}

TEST(Flare, RisesHoldsAndFallsWithoutAGivenLength) {
  World w;
  auto slot = spawn_actor(w.s, 22, 0, 0, 10, 10, 5, 0, KindInit::none());
  ASSERT_TRUE(slot);
  EXPECT_EQ(w.at(*slot).flags & kFlagAdditive, kFlagAdditive);
  std::vector<std::uint32_t> alpha;
  for (int i = 0; i < 130; ++i) {
    update_actors(w.s);
    // Index i holds the alpha after update i + 1, so alpha[60] belongs to update 61.
    alpha.push_back(w.at(*slot).color >> 24);
  }
  EXPECT_EQ(alpha[0], 0u);
  // Only a ceiling is checked, since the strength is not exact: at i = 30 alpha may reach 255 * 30
  // / 60 + 1 = 128.
  for (int i = 1; i < 60; ++i) EXPECT_LE(alpha[static_cast<std::size_t>(i)], 255u * i / 60 + 1) << i;
  // Update 61 reaches full strength, 62 holds it, 63..121 fall.
  const std::uint32_t full_a = alpha[60], full_b = alpha[61];
  EXPECT_GE(full_a, 153u);
  EXPECT_GE(full_b, 153u);
  EXPECT_LT(alpha[62], std::max(full_a, full_b) + 1);
  EXPECT_LE(alpha[120], 4u);
  // Once the fall is over alpha must stay put; counting on below zero would wrap it back to a
  // bright value.
  EXPECT_EQ(alpha[121], alpha[120]);
  EXPECT_EQ(alpha[129], alpha[120]);
  EXPECT_EQ(w.at(*slot).color & 0xFFFFFFu, 0xFF8800u);
}

TEST(Emitter, ShortMoveEndsAtOnceAndALongOneEmits) {
  World w;
  w.s.boss.announcement.steps = 1;
  auto slot = spawn_actor(w.s, 23, 0, 0, 10, 10, 5, 0, KindInit::none());
  ASSERT_TRUE(slot);
  update_actors(w.s);
  EXPECT_EQ(w.at(*slot).flags, 0u);
  EXPECT_EQ(live_of_kind(w, 8), 0);

  // The announcement has to be set before the spawn, because the emitter copies it when it is set
  // up.
  w.s.boss.announcement.steps = 30;
  w.s.boss.announcement.factor = 1.0f;
  const auto parent = w.plain(100, 100);
  w.at(parent).angle = 100;
  w.at(parent).flags |= kFlagMirrorRow1;
  auto e = spawn_actor(w.s, 23, 1, parent, 0, 0, 5, 20, KindInit::none());
  ASSERT_TRUE(e);
  update_actors(w.s);  // age 0: no particle
  EXPECT_EQ(live_of_kind(w, 8), 0);
  update_actors(w.s);  // age 1: one particle
  EXPECT_EQ(live_of_kind(w, 8), 1);
  const EffectDesc& d = w.s.spawn.effects[kEffectEmitter];
  // The mirrored parent turns the emitter's own angle 20 into 512 - 20 = 492, and the parent's
  // angle 100 is added on top, giving 592.
  EXPECT_EQ(d.angle_min, (512 - 20) + 100);
  EXPECT_FLOAT_EQ(d.scale_min, 0.08f);
}

}  // namespace
}  // namespace qn

namespace qn {
namespace {

TEST(Explosion, PlayerExplosionRespawnsTheShipOnlyInPlay) {
  test::World w;
  w.s.game.rules.stock = 0;  // unlimited ships
  auto boom = spawn_actor(w.s, 16, 0, 0, 300, 300, 0, 0, KindInit::none());
  ASSERT_TRUE(boom);
  // Removing the explosion early must not bring a ship back; only running its updates does.
  remove_all_actors(w.s);
  EXPECT_FALSE(w.s.game.player.has_value());

  boom = spawn_actor(w.s, 16, 0, 0, 300, 300, 0, 0, KindInit::none());
  ASSERT_TRUE(boom);
  // Kind 16 lives for about 61 updates, so a limit of 100 leaves room for the respawn and still
  // ends if it never comes.
  for (int i = 0; i < 100 && !w.s.game.player; ++i) update_actors(w.s);
  ASSERT_TRUE(w.s.game.player.has_value());
  EXPECT_EQ(w.at(*w.s.game.player).id, 1);
  EXPECT_LT(*w.s.game.player, 9);  // the ship searches from slot 1
}

}  // namespace
}  // namespace qn
