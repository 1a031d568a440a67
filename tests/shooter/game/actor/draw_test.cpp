/*
 * Checks what draw_actors leaves on the canvas and how animation scripts advance. The drawing
 * tests plant actors in a World, draw, with updates in between where time must pass, and read back
 * canvas items, actor fields or the hit grid. Drawing is not read-only: it settles hit flashes,
 * steps running animations and fills the grid, so the number of draw calls matters as much as the
 * number of updates. Loops that read canvas items by index clear the canvas before each draw, so
 * that index 0 belongs to the current one.
 */
#include <gtest/gtest.h>

#include "world.h"

namespace qn {
namespace {

using test::World;

struct Pushed {
  std::uint32_t sprite;
  std::uint32_t color;
  BlendMode blend;
};

// Keeps canvas order and drops shape items, so index 0 is the first sprite pushed. The flash tests
// rely on this to tell the normal pass from the additive one.
std::vector<Pushed> sprites_of(const Canvas& c) {
  std::vector<Pushed> out;
  for (const DrawItem& item : c.items) {
    if (const auto* s = std::get_if<SpriteItem>(&item)) out.push_back({s->sprite, s->color, s->blend});
  }
  return out;
}

TEST(Draw, HitFlashDrawsTwiceAndRestoresHitPoints) {
  World w;
  const auto a = w.plain(10, 10, 0, Sprite::pat(0, 2));
  // A negative value marks a fresh hit, while its size is still the remaining hit points. The draw
  // adds a second, additive pass and turns -5 back into 5, which ends the flash.
  w.at(a).hit_points = -5;
  draw_actors(w.s);
  const auto items = sprites_of(w.s.canvas);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].color, 0xFFFFFFFFu);
  EXPECT_EQ(items[0].blend, BlendMode::Normal);
  EXPECT_EQ(items[1].color, 0xFF80FFFFu);
  EXPECT_EQ(items[1].blend, BlendMode::Additive);
  EXPECT_EQ(items[0].sprite, 1002u);
  EXPECT_EQ(w.at(a).hit_points, 5);
}

TEST(Draw, AdditiveFlagSkipsFlashAndTint) {
  World w;
  const auto a = w.plain(10, 10, 0, Sprite::pat(0, 2));
  w.at(a).flags |= kFlagAdditive;
  // The mark stays in place here: an additive actor gets a single pass in its own color, and the
  // sign is not flipped back.
  w.at(a).hit_points = -5;
  w.at(a).color = 0x80FFFFFF;
  draw_actors(w.s);
  const auto items = sprites_of(w.s.canvas);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].color, 0x80FFFFFFu);
  EXPECT_EQ(items[0].blend, BlendMode::Additive);
  EXPECT_EQ(w.at(a).hit_points, -5);
}

TEST(Draw, DamageTintBlinksWithTheFrameCounter) {
  World w;
  const auto a = w.plain(10, 10, 0, Sprite::pat(0, 2));
  const auto healthy = w.plain(10, 10, 0, Sprite::pat(0, 2));
  // Hit points equal to the threshold already count as low.
  w.at(a).hit_points = 4;
  w.at(a).low_hit_points = 4;
  for (std::uint32_t frame : {0u, 1u, 2u, 0x40u, 0x41u, 0x80u}) {
    w.s.frame_counter = frame;
    update_actors(w.s);
    w.s.canvas.clear();
    draw_actors(w.s);
    const auto items = sprites_of(w.s.canvas);
    ASSERT_EQ(items.size(), 2u);
    // Either bit of 0x42 switches the tint off. Frames 0, 1 and 0x80 have neither and are tinted;
    // 2 has the low bit, 0x40 and 0x41 the high one.
    const bool tinted = (frame & 0x42u) == 0;
    EXPECT_EQ(items[0].color, tinted ? 0xFFFF4000u : 0xFFFFFFFFu) << frame;
    EXPECT_EQ(items[1].color, 0xFFFFFFFFu);  // hit points 1, threshold 0
  }
  (void)healthy;
}

TEST(Draw, GroupStaysForAnActorWithKindCode) {
  World w;
  w.s.frame_counter = 100;
  w.s.boss.announcement.steps = 50;  // a trail emitter that lives on
  auto slot = spawn_actor(w.s, 23, 0, 0, 10, 10, 0, 0, KindInit::none());
  ASSERT_TRUE(slot);
  ASSERT_EQ(*slot, 9);
  w.at(*slot).sprite = Sprite::pat(0, 2);
  std::vector<std::uint32_t> ids;
  for (int i = 0; i < 3; ++i) {
    w.s.canvas.clear();
    draw_actors(w.s);
    ids.push_back(common(w.s.canvas.items.at(0)).item_id);
    update_actors(w.s);
    ++w.s.frame_counter;
  }
  // The mask keeps bits 1 to 25, bit 0 is then set, and the shift by 6 fills the 32-bit id. By the
  // third draw the counter stands at 102, yet the expected id still uses 100, so it must not be
  // derived again from the current frame.
  const std::uint32_t group = ((10u * 37190065u) ^ (100u * 32229995u)) & 0x3FFFFFEu;
  EXPECT_EQ(ids[0], ((group | 1u) << 6) & 0xFFFFFFFFu);
  EXPECT_EQ(ids[1], ids[0]);
  EXPECT_EQ(ids[2], ids[0]);
  EXPECT_EQ(w.s.canvas.group, 0u);
}

TEST(Draw, LaserDrawsAFaintWedgeAndItsOutline) {
  World w;
  const auto a = w.plain(10, 10, 1, Sprite::laser());
  w.at(a).color = 0xFF00FF00;
  draw_actors(w.s);
  ASSERT_EQ(w.s.canvas.items.size(), 2u);
  const auto& strip = std::get<ShapeItem>(w.s.canvas.items[0]);
  const auto& line = std::get<ShapeItem>(w.s.canvas.items[1]);
  EXPECT_EQ(strip.topology, Topology::TriangleStrip);
  // The wedge keeps the actor's color channels and only its alpha drops, from 0xFF to 0x1F, about
  // an eighth.
  EXPECT_EQ(strip.color, 0x1F00FF00u);
  EXPECT_EQ(line.topology, Topology::LineStrip);
  EXPECT_EQ(line.color, 0xFF00FF00u);
  EXPECT_EQ(strip.points.size(), 3u);
}

TEST(Draw, OverridesMoveOneActorAndAreUndone) {
  World w;
  const auto a = w.plain(10, 10, 0, Sprite::pat(0, 2));
  const auto b = w.plain(10, 10, 0, Sprite::pat(0, 2));
  // The override is added to the actor's own position, 10 + 100 = 110. The second actor and the
  // canvas offset must come out untouched, so the shift may not leak past the one draw.
  const DrawOverride o[] = {{a, 100, 50}};
  draw_actors(w.s, o);
  ASSERT_EQ(w.s.canvas.items.size(), 2u);
  EXPECT_EQ(common(w.s.canvas.items[0]).transform.tx(), 110.0f);
  EXPECT_EQ(common(w.s.canvas.items[1]).transform.tx(), 10.0f);
  EXPECT_EQ(w.s.canvas.offset.x, 0.0f);
  (void)b;
}

TEST(Draw, SpecialPatternsAndMissingOnes) {
  World w;
  PatSprite logo = test::pattern(5, 1, 0, 0);
  logo.special = 1;
  logo.sub_rect = {-160, -56, 96, 56};
  logo.overlay_found = 1;
  logo.overlay = 77;
  w.s.sheet_sprites.rows[5] = {test::pattern(5, 0, 0, 0), logo};
  PatSprite empty = test::pattern(0, 6, 8, 8);
  empty.empty = 1;
  w.s.sheet_sprites.rows[0][6] = empty;
  w.plain(0, 0, 0, Sprite::pat(5, 1));
  w.plain(0, 0, 1, Sprite::pat(0, 6));   // no picture
  w.plain(0, 0, 1, Sprite::pat(0, 5));   // not in the sheet
  w.plain(0, 0, 1, Sprite::pat(6, 1));   // no such sheet
  w.plain(0, 0, 1, Sprite::pat(0, 999)); // past the row
  draw_actors(w.s);
  // Both items come from the logo: its clipped picture and then its overlay, 77. The other four
  // actors add nothing, and the lookups past a row or sheet must fail quietly.
  ASSERT_EQ(w.s.canvas.items.size(), 2u);
  const auto& main = std::get<SpriteItem>(w.s.canvas.items[0]);
  ASSERT_TRUE(main.clip_rect.has_value());
  EXPECT_EQ(main.clip_rect->x1, 96.0f);
  EXPECT_EQ(std::get<SpriteItem>(w.s.canvas.items[1]).sprite, 77u);
}

TEST(Animation, ScriptShowsFramesThenHolds) {
  World w;
  // Words come in pairs of pattern and duration, and -1 stops on the last frame. Pattern 3 shows
  // for five draws, then 4 stays. The script's last field is the sheet, which gives pictures 1103
  // and 1104 rather than 1003 and 1004.
  static const std::int16_t words[] = {3, 5, 4, 5, -1};
  static const AnimScript script{words, 5, 1};
  const auto a = w.plain(0, 0, 0, start_anim(w.s.actors, &script));
  std::vector<std::uint32_t> shown;
  for (int i = 0; i < 12; ++i) {
    w.s.canvas.clear();
    draw_actors(w.s);
    shown.push_back(std::get<SpriteItem>(w.s.canvas.items.at(0)).sprite);
  }
  const std::vector<std::uint32_t> expected = {1103, 1103, 1103, 1103, 1103, 1104, 1104,
                                               1104, 1104, 1104, 1104, 1104};
  EXPECT_EQ(shown, expected);
  (void)a;
}

TEST(Animation, LoopsForEverAndCountedLoops) {
  World w;
  const Sprite flash = start_anim(w.s.actors, &anim_muzzle_flash());
  std::vector<std::uint16_t> frames;
  // The pattern is read before the step, so the first entry is what start_anim set up. Fourteen
  // reads cover the six-step cycle twice and enter the third.
  for (int i = 0; i < 14; ++i) {
    frames.push_back(w.s.actors.anims[flash.value].pattern);
    step_anim(w.s, flash.value);
  }
  // 8 x2, 9 x2, 8, 9, then again from the start.
  EXPECT_EQ(frames, (std::vector<std::uint16_t>{8, 8, 9, 9, 8, 9, 8, 8, 9, 9, 8, 9, 8, 8}));

  // Here -2 is a jump, followed by its target word 0 and its count 2. The script has no end
  // marker, so running out of its 9 words must hold the last frame too.
  static const std::int16_t words[] = {1, 1, 2, 1, -2, 0, 2, 3, 1};
  static const AnimScript twice{words, 9, 0};
  const Sprite s = start_anim(w.s.actors, &twice);
  frames.clear();
  for (int i = 0; i < 9; ++i) {
    frames.push_back(w.s.actors.anims[s.value].pattern);
    step_anim(w.s, s.value);
  }
  // Loop count 2: the pair plays three times, then 3 holds.
  EXPECT_EQ(frames, (std::vector<std::uint16_t>{1, 2, 1, 2, 1, 2, 3, 3, 3}));
}

TEST(Animation, PausedGameDrawsWithoutAdvancing) {
  World w;
  const Sprite s = start_anim(w.s.actors, &anim_spark());
  w.plain(0, 0, 0, s);
  w.s.running = 0;
  // Ten draws would be more than enough to use up the first frame's three steps if the pause were
  // ignored.
  for (int i = 0; i < 10; ++i) draw_actors(w.s);
  EXPECT_EQ(w.s.actors.anims[s.value].pattern, 22);
  EXPECT_EQ(w.s.actors.anims[s.value].frames_left, 3);
}

TEST(Animation, FlashedActorStepsInBothPasses) {
  World w;
  const Sprite s = start_anim(w.s.actors, &anim_spark());
  const auto a = w.plain(0, 0, 0, s);
  // The flash draws the actor twice and each pass steps the animation, so frames_left falls from 3
  // to 1 in one call.
  w.at(a).hit_points = -2;
  draw_actors(w.s);
  EXPECT_EQ(w.s.canvas.items.size(), 2u);
  EXPECT_EQ(w.s.actors.anims[s.value].frames_left, 1);
  EXPECT_EQ(w.at(a).hit_points, 2);
  // The next plain draw ends the first frame's three steps.
  draw_actors(w.s);
  EXPECT_EQ(w.s.actors.anims[s.value].pattern, 23);
  EXPECT_EQ(w.s.actors.anims[s.value].frames_left, 3);
}

TEST(Draw, AnimatedHitRectangleUsesTheShownFrame) {
  World w;
  w.s.sheet_sprites.rows[0][22] = test::pattern(0, 22, 4, 4);
  const auto a = w.plain(40, 40, 0, start_anim(w.s.actors, &anim_spark()));
  w.at(a).team = 0x21;
  draw_actors(w.s);
  // The grid is one flat array with 160 cells a row, so this is row 9, column 9. The rectangle
  // covers columns 9 and 10, and 0 in column 11 means no actor.
  EXPECT_EQ(w.s.actors.grid[9 * 160 + 9], a);
  EXPECT_EQ(w.s.actors.grid[9 * 160 + 10], a);
  EXPECT_EQ(w.s.actors.grid[9 * 160 + 11], 0);
}

TEST(LerpColor, ChannelsMoveTowardTheTarget) {
  Actor a;
  lerp_color(a, 0xFF000000, 0x00FF8040, 1, 2);
  // Halfway, each channel's change is cut toward zero: alpha 255 - 127 = 128 (0x80), red 0 + 127
  // (0x7F), green 0x40, blue 0x20.
  EXPECT_EQ(a.color, 0x807F4020u);
  lerp_color(a, 0x00000000, 0xFFFFFFFF, 3, 3);
  EXPECT_EQ(a.color, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace qn
