/*
 * Checks the bookkeeping of the actor pool: which slot a spawn takes, how the child and draw lists
 * link slots by index, and what removal leaves behind. A slot is free while its flags are 0, holds
 * kFlagRemoved once its actor is removed, and returns to 0 in the sweep at the end of
 * update_actors. Because a removed slot cannot be reused before that sweep, the order of spawn,
 * remove and update calls decides the slot numbers that many expectations rely on. The last two
 * tests cover the debug text of a spawned actor and the table of spawn templates.
 */
#include <gtest/gtest.h>

#include "shooter/game/actor/kind_entries.h"
#include "world.h"

namespace qn {
namespace {

using test::World;

TEST(Pool, NewPoolLayout) {
  ActorPool pool = new_actor_pool();
  ASSERT_EQ(pool.actors.size(), 1537u);
  // Slot 0 is the root. Its flags are non-zero from the start, while an ordinary slot such as 1536
  // starts at 0, the free state.
  EXPECT_EQ(pool.actors[0].flags, 0x100000u);
  EXPECT_EQ(pool.actors[1536].hit_id, 1536);
  EXPECT_EQ(pool.actors[1536].flags, 0u);
  // One cell covers 4 by 4 units, so a 640 by 480 field needs 160 * 120 = 19200 cells.
  EXPECT_EQ(pool.grid.size(), 19200u);
  EXPECT_EQ(pool.anims.size(), 512u);
  EXPECT_EQ(pool.draw_heads[15], kNoSlot);
  EXPECT_EQ(pool.live_count, 0);
  EXPECT_EQ(pool.hit_tests, 1);
}

// The sign of the kind picks where the slot search starts: 5 searches from slot 9, -5 from slot 1.
// The sign is not stored, so both actors end up with id 5.
TEST(Pool, SpawnSearchesFromNineOrFromOne) {
  World w;
  auto a = spawn_actor(w.s, 5, 0, 0, 1, 2, 0, 0, KindInit::none());
  auto b = spawn_actor(w.s, -5, 0, 0, 1, 2, 0, 0, KindInit::none());
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, 9);
  EXPECT_EQ(*b, 1);
  EXPECT_EQ(w.at(9).id, 5);
  EXPECT_EQ(w.at(1).id, 5);
  EXPECT_FALSE(w.at(9).control);
  EXPECT_EQ(w.s.actors.live_count, 2);
}

TEST(Pool, SetupKeepsLowFlagsAndBuildsTheMatrix) {
  World w;
  w.at(9).flags = 0;  // free
  SpawnTemplate t;
  t.flags = 0xABCD0001;  // only the low 16 bits survive
  t.x = 10;
  t.y = 20;
  t.start_angle = 256;
  t.hit_points = 17;
  auto slot = spawn_from_template(w.s, t);
  ASSERT_TRUE(slot);
  const Actor& a = w.at(*slot);
  EXPECT_EQ(a.flags, 0x0001u | 0x10000u | 0x40000u);
  EXPECT_EQ(a.angle, 256);  // flag 0x1: angle from heading
  // A full turn is 1024 units, so 4096 is four turns: the same direction as the angle but a
  // different number. After an update matrix_angle holds the plain angle, as
  // ChildrenFollowTheMovedParent shows with 256.
  EXPECT_EQ(a.matrix_angle, 256 + 4096);
  EXPECT_EQ(a.low_hit_points, 2);
  // Compared with cosine(256) rather than 0, so the test does not depend on the cosine being
  // exactly zero at a quarter turn.
  EXPECT_EQ(a.screen.at(0, 0), cosine(256));
  EXPECT_EQ(a.screen.at(0, 1), 1.0f);
  EXPECT_EQ(a.screen.at(1, 0), -1.0f);
  EXPECT_EQ(a.screen.tx(), 10.0f);
  EXPECT_EQ(a.screen.ty(), 20.0f);
  EXPECT_EQ(a.parent, 0);
}

TEST(Pool, ChildrenAreAppendedYoungestLast) {
  World w;
  const auto p = w.plain(100, 100);
  const auto c1 = w.child(p, 1, 0);
  const auto c2 = w.child(p, 2, 0);
  const auto c3 = w.child(p, 3, 0);
  EXPECT_EQ(w.children(p), (std::vector<std::uint16_t>{c1, c2, c3}));
  EXPECT_EQ(w.at(p).first_child, c1);
  EXPECT_EQ(w.at(p).last_child, c3);
  // next_sibling leads to the older child and prev_sibling to the younger one. Going from the
  // oldest to the youngest therefore means starting at first_child and following prev_sibling: c1,
  // c2, c3.
  EXPECT_EQ(w.at(c1).next_sibling, kNoSlot);
  EXPECT_EQ(w.at(c3).prev_sibling, kNoSlot);
  EXPECT_EQ(w.at(c2).next_sibling, c1);
  EXPECT_TRUE(w.at(c1).relative_tf);
  EXPECT_EQ(w.at(c1).flags & kFlagFollowsParent, kFlagFollowsParent);
  EXPECT_EQ(w.at(c1).relative.tx(), 1.0f);
}

// The list is grouped by key, not sorted. A new actor goes behind the last one with its key, or to
// the end if the key is not there yet, so a stays the head even when d arrives with the lower key
// 0.
TEST(Pool, DrawListGroupsBySheetAndNeverTakesTheHead) {
  World w;
  const auto a = w.plain(0, 0, 3, Sprite::pat(0, 1));  // key 1
  const auto b = w.plain(0, 0, 3, Sprite::pat(2, 1));  // key 3
  const auto c = w.plain(0, 0, 3, Sprite::pat(2, 2));  // key 3: after b
  const auto d = w.plain(0, 0, 3, Sprite::null());     // key 0: at the end
  const auto e = w.plain(0, 0, 3, Sprite::pat(0, 3));  // key 1: after a
  const auto f = w.plain(0, 0, 3, Sprite::text(0));    // key 32: at the end
  EXPECT_EQ(w.draw_list(3), (std::vector<std::uint16_t>{a, e, b, c, d, f}));
  remove_actor(w.s, a, false, false);
  EXPECT_EQ(w.draw_list(3), (std::vector<std::uint16_t>{e, b, c, d, f}));
  remove_actor(w.s, c, false, false);
  EXPECT_EQ(w.draw_list(3), (std::vector<std::uint16_t>{e, b, d, f}));
  // A layer change must unlink b from list 3 and link it into list 4. An actor left in both lists
  // would have one pair of draw links serving two chains.
  set_layer(w.s, b, 4);
  EXPECT_EQ(w.draw_list(3), (std::vector<std::uint16_t>{e, d, f}));
  EXPECT_EQ(w.draw_list(4), (std::vector<std::uint16_t>{b}));
  EXPECT_EQ(w.at(f).draw_prev, d);
}

TEST(Pool, RemovalTakesTheSubtreeOldestFirstDepthFirst) {
  World w;
  const auto p = w.plain(0, 0);
  const auto c1 = w.child(p, 0, 0);
  const auto c2 = w.child(p, 0, 0);
  const auto c3 = w.child(p, 0, 0);
  const auto g1 = w.child(c1, 0, 0);
  // Debris of a free kind-5 actor at each screen position shows the order:
  // the debris spawns take increasing slots.
  const std::uint16_t order[] = {g1, c1, c2, c3};
  // Each actor's screen x is set to its own slot number, and debris spawns at the screen position,
  // so the x of a piece of debris tells which actor left it.
  for (std::uint16_t s : {c1, c2, c3, g1}) {
    w.at(s).debris = 5;
    w.at(s).screen.at(2, 0) = static_cast<float>(s);
  }
  const auto live = w.s.actors.live_count;
  remove_actor(w.s, p, true, false);
  // c1's removal first removes its own child g1.
  std::vector<float> seen;
  // The removed slots still hold kFlagRemoved, so the debris cannot reuse them and lands in fresh
  // slots. Reading the slots upwards thus gives the order of the removals.
  for (std::uint16_t s = 9; s <= kLastSlot; ++s) {
    if (w.at(s).flags != 0 && w.at(s).flags != kFlagRemoved && w.at(s).id == 5) seen.push_back(w.at(s).screen.tx());
  }
  ASSERT_EQ(seen.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], static_cast<float>(order[i]));
  // Five actors go, p included, and four pieces of debris arrive; p has no debris kind set.
  EXPECT_EQ(w.s.actors.live_count, live - 5 + 4);
  for (std::uint16_t s : {p, c1, c2, c3, g1}) EXPECT_EQ(w.at(s).flags, kFlagRemoved);
}

TEST(Pool, RemovalClearsOnlyTheListedFields) {
  World w;
  const auto p = w.plain(0, 0);
  const auto s = w.child(p, 7, 8, 6);
  Actor& a = w.at(s);
  a.work[3] = 99;
  a.team = 0x61;
  a.speed = 3;
  a.color = 0x12345678;
  a.low_hit_points = 4;
  const auto parent_before = a.parent;
  const auto next_before = a.next_sibling;
  remove_actor(w.s, s, false, false);
  const Actor& r = w.at(s);
  EXPECT_EQ(r.flags, kFlagRemoved);
  EXPECT_EQ(r.work[3], 99u);
  EXPECT_EQ(r.low_hit_points, 4);
  EXPECT_EQ(r.layer, 6);
  // The removed actor keeps its own parent and sibling links although the parent no longer lists
  // it. A parent value in a removed slot is therefore no proof that the actor is still in the
  // tree.
  EXPECT_EQ(r.parent, parent_before);
  EXPECT_EQ(r.next_sibling, next_before);
  EXPECT_TRUE(r.relative_tf);
  EXPECT_EQ(r.relative.tx(), 7.0f);
  EXPECT_EQ(r.team, 0);
  EXPECT_EQ(r.speed, 0.0f);
  EXPECT_EQ(r.color, 0xFFFFFFFFu);
  EXPECT_EQ(w.s.actors.max_removed, s);
  EXPECT_EQ(w.at(p).first_child, kNoSlot);
}

TEST(Pool, RemovedSlotWaitsForTheSweep) {
  World w;
  const auto a = w.plain(0, 0);
  remove_actor(w.s, a, false, false);
  const auto b = w.plain(0, 0);
  const auto c = w.plain(0, 0);
  EXPECT_NE(b, a);
  EXPECT_NE(c, a);
  EXPECT_NE(b, c);
  // Removed outside the walk: the next walk's sweep reaches it only when it
  // removes something at or above it.
  update_actors(w.s);
  EXPECT_EQ(w.at(a).flags, kFlagRemoved);
  remove_actor(w.s, c, false, false);
  // Now the walk itself removes something: the mark makes it take out b, and the sweep that
  // follows also frees the slots that were removed by hand.
  w.at(b).flags |= kFlagRemoveMark;
  update_actors(w.s);
  EXPECT_EQ(w.at(a).flags, 0u);
  EXPECT_EQ(w.at(b).flags, 0u);
  EXPECT_EQ(w.at(c).flags, 0u);
}

// With every slot from 9 up in use, a spawn returns no value. Removing the actor in the last slot
// then makes the sweep work right at the end of the range, where one step too far would leave the
// usable slots.
TEST(Pool, SweepStopsAtTheLastSlot) {
  World w;
  for (std::uint16_t s = 9; s <= kLastSlot; ++s) w.plain(0, 0);
  EXPECT_FALSE(spawn_from_template(w.s, SpawnTemplate{}).has_value());
  w.at(kLastSlot).flags |= kFlagRemoveMark;
  update_actors(w.s);
  EXPECT_EQ(w.at(kLastSlot).flags, 0u);
}

TEST(Pool, NegativeDebrisFollowsTheParentOrLeavesMarked) {
  World w;
  const auto p = w.plain(50, 60);
  const auto c = w.child(p, 5, 6);
  // The sign again selects a variant: -7 spawns kind 7 under the removed actor's parent. Its
  // offset is worked out from screen positions: (55, 66) minus the parent's (50, 60) gives (5, 6).
  w.at(c).debris = -7;
  w.at(c).screen.at(2, 0) = 55;
  w.at(c).screen.at(2, 1) = 66;
  remove_actor(w.s, c, true, false);
  auto kids = w.children(p);
  ASSERT_EQ(kids.size(), 1u);
  EXPECT_EQ(w.at(kids[0]).id, 7);
  EXPECT_TRUE(w.at(kids[0]).relative_tf);
  EXPECT_EQ(w.at(kids[0]).relative.tx(), 5.0f);
  EXPECT_EQ(w.at(kids[0]).relative.ty(), 6.0f);

  // The parent goes in the same chain: the debris is free and marked.
  const auto c2 = w.child(p, 5, 6);
  w.at(c2).debris = -7;
  w.at(c2).screen.at(2, 0) = 55;
  w.at(c2).screen.at(2, 1) = 66;
  remove_actor(w.s, p, true, false);
  bool found = false;
  for (std::uint16_t s = 9; s <= 40; ++s) {
    const Actor& a = w.at(s);
    // With its parent gone the debris hangs under the root, so it keeps the screen position itself
    // and not an offset. The mark makes the next update walk remove it.
    if (a.id == 7 && a.parent == 0 && (a.flags & kFlagRemoveMark)) {
      found = true;
      EXPECT_FALSE(a.relative_tf);
      EXPECT_EQ(a.screen.tx(), 55.0f);
      EXPECT_EQ(a.screen.ty(), 66.0f);
    }
  }
  EXPECT_TRUE(found);
}

TEST(Pool, SetPoolBoundsKeepsOrRebuildsTheGrid) {
  ActorPool pool = new_actor_pool();
  pool.grid[5] = 9;
  // 640 by 480 gives the same 160 by 120 cells that a new pool has, and the value in cell 5
  // survives. The right offscreen limit is the width plus 100.
  set_pool_bounds(pool, {640, 480, false});
  EXPECT_EQ(pool.grid[5], 9);
  EXPECT_EQ(pool.offscreen[2], 740.0f);
  set_pool_bounds(pool, {1920, 480, true});
  // 1920 >> 2 = 480 columns. The row length changes, so the old cell contents would belong to
  // other positions; the rebuilt grid starts at zero.
  EXPECT_EQ(pool.grid_width, 480);
  EXPECT_EQ(pool.grid_height, 120);
  EXPECT_EQ(pool.grid_shift, 2u);
  EXPECT_EQ(pool.grid.size(), 480u * 120u);
  EXPECT_EQ(pool.grid[5], 0);
  EXPECT_EQ(pool.offscreen[2], 2020.0f);
}

TEST(Pool, AnimationSlotsRunOut) {
  ActorPool pool = new_actor_pool();
  for (std::size_t i = 0; i < kAnimSlots; ++i) {
    const Sprite s = start_anim(pool, &anim_spark());
    ASSERT_EQ(s.tag, SpriteTag::Anm);
    EXPECT_EQ(s.value, i);
  }
  // A full animation table is no error: the caller gets a null sprite. Freeing entry 100 makes
  // exactly that entry the next one handed out.
  EXPECT_EQ(start_anim(pool, &anim_spark()).tag, SpriteTag::Null);
  free_anim(pool, Sprite::anm(100));
  EXPECT_EQ(start_anim(pool, &anim_muzzle_flash()), Sprite::anm(100));
  EXPECT_EQ(pool.anims[100].pattern, 8);
  EXPECT_EQ(pool.anims[100].draw_key, 3);
  EXPECT_EQ(pool.anims[100].frames_left, 2);
}

// Whoever takes over a free slot must release the animation its old sprite still refers to.
// Otherwise the entry would stay active with no owner, and the fixed table would slowly fill up.
TEST(Pool, TemplateSpawnFreesTheSlotsOldAnimation) {
  World w;
  const Sprite anim = start_anim(w.s.actors, &anim_spark());
  w.at(9).sprite = anim;  // a free slot still holding an animation
  const auto s = w.plain(0, 0);
  EXPECT_EQ(s, 9);
  EXPECT_EQ(w.s.actors.anims[anim.value].active, 0u);
}

TEST(Pool, RemoveAllActorsReleasesWithoutGameEffects) {
  World w;
  w.s.boss = new_boss(Plan{});  // the core is set up from a boss slot
  w.s.game.flags = kGameBonusTime;
  w.s.game.bonus = 5000;
  auto ship = spawn_actor(w.s, -1, 0, 0, 320, 400, 2, 0, KindInit::none());
  ASSERT_TRUE(ship);
  w.s.game.player = *ship;
  auto core = spawn_actor(w.s, -32, 0, 0, 320, -480, 4, 0, KindInit::part_slot(127));
  ASSERT_TRUE(core);
  EXPECT_EQ(w.s.spawn.core_present, 1);
  w.s.stage_phase = 30;
  // Switched off here to show that remove_all_actors turns hit tests back on.
  w.s.actors.hit_tests = 0;
  remove_all_actors(w.s);
  EXPECT_EQ(w.s.game.bonus, 5000);  // no bonus penalty
  EXPECT_FALSE(w.s.game.player.has_value());
  EXPECT_EQ(w.s.stage_phase, 30);  // no stage clear
  EXPECT_EQ(w.s.spawn.core_present, 0);
  EXPECT_EQ(w.s.actors.live_count, 0);
  EXPECT_EQ(w.s.actors.hit_tests, 1);
  EXPECT_EQ(w.at(0).first_child, kNoSlot);

  // In play the same removals change the game.
  auto ship2 = spawn_actor(w.s, -1, 0, 0, 320, 400, 2, 0, KindInit::none());
  auto core2 = spawn_actor(w.s, -32, 0, 0, 320, -480, 4, 0, KindInit::part_slot(127));
  ASSERT_TRUE(ship2 && core2);
  remove_actor(w.s, *ship2, false, true);
  remove_actor(w.s, *core2, false, true);
  // The two removals together cost 5000 - 3800 = 1200 bonus points and move the stage phase from
  // 30 to 40, which remove_all_actors left alone above.
  EXPECT_EQ(w.s.game.bonus, 3800);
  EXPECT_EQ(w.s.stage_phase, 40);
}

// The root's flags always read kFlagRemoved in these tests, although live actors hang under it. A
// repeated removal must not lower live_count a second time.
TEST(Pool, RootAndRemovedSlotsAreNotRemovedAgain) {
  World w;
  const auto a = w.plain(0, 0);
  remove_actor(w.s, a, false, false);
  const auto live = w.s.actors.live_count;
  remove_actor(w.s, a, false, false);
  remove_actor(w.s, 0, false, false);
  EXPECT_EQ(w.s.actors.live_count, live);
  EXPECT_EQ(w.at(0).flags, kFlagRemoved);
}

TEST(Pool, RefusedInitFreesTheSlot) {
  World w;
  // The core refuses an argument without a part slot.
  auto core = spawn_actor(w.s, 32, 0, 0, 0, 0, 4, 0, KindInit::none());
  // A refused init undoes the whole spawn: the slot goes straight back to 0 without waiting for a
  // sweep, and the actor is gone from the draw list and the live count.
  EXPECT_FALSE(core);
  EXPECT_EQ(w.at(9).flags, 0u);
  EXPECT_EQ(w.at(9).id, 0);
  EXPECT_EQ(w.s.actors.live_count, 0);
  EXPECT_EQ(w.draw_list(4).size(), 0u);
}

TEST(ActorDebugText, SpawnedFromTheShotTemplate) {
  World w;
  SpawnTemplate t = w.s.spawn.templates[0];
  t.x = 320;
  t.y = 396;
  t.start_angle = 1016;  // flag 0x1 turns the sprite to the heading
  auto slot = spawn_from_template(w.s, t);
  ASSERT_TRUE(slot);
  StringOut out;
  write_actor_debug(out, w.at(*slot));
  // 327697 is 0x50011: the low bits 0x11 come from the template, and the spawn adds 0x10000 and
  // 0x40000. The matrix angle 5112 is 1016 + 4096, and 65535 marks an empty link.
  EXPECT_EQ(out.text(),
            "Actor { flags: 327697, hit_points: 1, low_hit_points: 0, team: 8, age: 0, hit_age: 0, "
            "debris: 8, angle: 1016, start_angle: 1016, speed: 16.0, acceleration: 0.0, bounded: false, "
            "sprite: Pat(PatId { sheet: 0, id: 2 }), color: 4294967295, "
            "work: [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0], control: false, hit_id: 9, id: 0, "
            "layer: 10, matrix_angle: 5112, scale: 1.0, parent: 0, next_sibling: 65535, "
            "prev_sibling: 65535, first_child: 65535, last_child: 65535, draw_prev: 65535, "
            "draw_next: 65535, relative_tf: false, screen: Transform { m: [[0.99879545, -0.04906764, "
            "0.0], [0.04906764, 0.99879545, 0.0], [320.0, 396.0, 1.0]] }, relative: Transform { m: "
            "[[1.0, 0.0, 0.0], [0.0, 1.0, 0.0], [0.0, 0.0, 1.0]] } }");
}

TEST(Templates, MissingPatternsGiveNullSprites) {
  World w;
  EXPECT_EQ(w.s.spawn.templates[0].sprite, Sprite::pat(0, 2));
  EXPECT_EQ(w.s.spawn.templates[10].sprite, Sprite::shockwave());
  EXPECT_EQ(w.s.spawn.templates[8].lifetime, 36);
  EXPECT_EQ(w.s.spawn.effects[kEffectDefault].flags, 0x12);
  w.s.sheet_sprites.rows[0][2].found = -1;
  w.s.sheet_sprites.rows[2].clear();
  // Sprites are looked up while the templates are built, so changes to the sheet rows show only
  // after this second call. A pattern marked -1 and an emptied row both give null sprites.
  init_spawn_templates(w.s);
  EXPECT_EQ(w.s.spawn.templates[0].sprite, Sprite::null());
  EXPECT_EQ(w.s.spawn.templates[4].sprite, Sprite::null());
  EXPECT_EQ(w.s.spawn.effects[kEffectPlayerMuzzle].sprite, Sprite::null());
  EXPECT_EQ(w.s.spawn.aim.aim_y, -140.0f);
  EXPECT_EQ(w.s.spawn.aim.aim_width, 16);
}

}  // namespace
}  // namespace qn
