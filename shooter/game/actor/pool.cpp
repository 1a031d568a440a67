/*
 * Sets up and resets the fixed tables of actors, grid cells and animation slots, and keeps one
 * doubly linked draw list per layer. Links are slot indices and kNoSlot ends a list. An animated
 * sprite carries the index of its animation slot, which draw_key looks up to group actors by
 * sheet. An actor's layer must stay the same between link_draw and unlink_draw, because it selects
 * the list head. A slot from start_anim stays taken until free_anim is called for its sprite.
 */
#include "shooter/game/actor/pool.h"

#include <cmath>

#include "engine/core/check.h"

namespace qn {

Actor& ActorPool::at(std::size_t slot) {
  QN_CHECK(slot < actors.size(), "index out of bounds");
  return actors[slot];
}

const Actor& ActorPool::at(std::size_t slot) const {
  QN_CHECK(slot < actors.size(), "index out of bounds");
  return actors[slot];
}

AnimSlot& ActorPool::anim(std::size_t slot) {
  QN_CHECK(slot < anims.size(), "index out of bounds");
  return anims[slot];
}

ActorPool new_actor_pool() {
  ActorPool pool;
  pool.actors.resize(kPoolSlots);
  for (std::size_t i = 0; i < kPoolSlots; ++i) pool.actors[i].hit_id = static_cast<std::uint16_t>(i);
  // The root counts as removed from the start. score_destruction compares the flags for equality
  // and halves its chain once to allow for this, so another flag on the root would change scores.
  pool.actors[0].flags = kFlagRemoved;
  pool.actors[0].low_hit_points = 0;
  // One cell covers 4 units (shift 2), so 160 by 120 cells cover 640 by 480.
  pool.grid.assign(160 * 120, 0);
  pool.grid_width = 160;
  pool.grid_height = 120;
  pool.grid_shift = 2;
  pool.anims.assign(kAnimSlots, AnimSlot{});
  // The heads start as zeros, and 0 is the root's slot, so they must be marked empty before the
  // first link_draw.
  pool.draw_heads.fill(kNoSlot);
  return pool;
}

void reset_empty_pool(ActorPool& pool) {
  QN_CHECK(pool.actors.at(0).first_child == kNoSlot, "pool not empty");
  // Starts at 1 to leave the root as it is. The grid and the offscreen bounds are kept too.
  for (std::size_t i = 1; i < pool.actors.size(); ++i) {
    pool.actors[i] = Actor{};
    pool.actors[i].hit_id = static_cast<std::uint16_t>(i);
  }
  pool.anims.assign(kAnimSlots, AnimSlot{});
  // The loop above cleared the actors' links, so heads left in place would point at records that
  // are no longer linked.
  pool.draw_heads.fill(kNoSlot);
}

void set_pool_bounds(ActorPool& pool, PoolArena arena) {
  pool.offscreen = {-100.0f, -32.0f, arena.hd ? arena.width + 100.0f : 740.0f, 512.0f};
  // Arena sizes are small positive values; the casts truncate like the
  // grid's own integer size.
  const std::int64_t width = static_cast<std::int64_t>(arena.width);
  const std::int64_t height = static_cast<std::int64_t>(arena.height);
  // Compares in arena units: 160 cells shifted by 2 is 640. If the size is unchanged, the grid
  // keeps its contents.
  if ((static_cast<std::int64_t>(pool.grid_width) << pool.grid_shift) == width &&
      (static_cast<std::int64_t>(pool.grid_height) << pool.grid_shift) == height) {
    return;
  }
  std::int64_t w = width < 0 ? 0 : width;
  std::int64_t h = height < 0 ? 0 : height;
  std::uint32_t shift = 0;
  // Halves both sides until at most 120 rows are left. A 640 by 480 arena takes two rounds to 160
  // by 120 with shift 2; a height of 720 takes three, to 90 rows with shift 3.
  while (h > 120) {
    w /= 2;
    h /= 2;
    ++shift;
  }
  pool.grid_width = static_cast<std::int32_t>(w);
  pool.grid_height = static_cast<std::int32_t>(h);
  pool.grid_shift = shift;
  pool.grid.assign(static_cast<std::size_t>(w * h), 0);
}

std::uint8_t draw_key(const ActorPool& pool, const Sprite& sprite) {
  switch (sprite.tag) {
    case SpriteTag::Text:
      return 32;
    case SpriteTag::Anm:
      return sprite.value < pool.anims.size() ? pool.anims[sprite.value].draw_key : 0;
    case SpriteTag::Pat:
      // One more than the sheet, so that sheet 0 differs from the 0 of sprites without one.
      // start_anim uses the same sum, so still and animated sprites of one sheet group together.
      return static_cast<std::uint8_t>(sprite.sheet + 1);
    default:
      return 0;
  }
}

// The actor must not be in a list already: its own links are overwritten here without repairing
// its old neighbours.
void link_draw(ActorPool& pool, std::uint16_t slot) {
  Actor& a = pool.at(slot);
  QN_CHECK(a.layer < kDrawLayers, "index out of bounds");
  std::uint16_t head = pool.draw_heads[a.layer];
  if (head == kNoSlot) {
    a.draw_prev = kNoSlot;
    a.draw_next = kNoSlot;
    pool.draw_heads[a.layer] = slot;
    return;
  }
  // Keeps actors of one texture sheet together: after the first element of
  // the same key, else at the end.
  const std::uint8_t key = draw_key(pool, a.sprite);
  std::uint16_t at = head;
  for (;;) {
    Actor& e = pool.at(at);
    // With keys 1, 2, 2 in the list, a new 2 goes after the first 2, and a new 3 goes to the end.
    // The insertion below serves both cases, since at the end next is simply kNoSlot.
    if (e.draw_next == kNoSlot || draw_key(pool, e.sprite) == key) {
      const std::uint16_t next = e.draw_next;
      a.draw_prev = at;
      a.draw_next = next;
      e.draw_next = slot;
      if (next != kNoSlot) pool.at(next).draw_prev = slot;
      return;
    }
    at = e.draw_next;
  }
}

void unlink_draw(ActorPool& pool, std::uint16_t slot) {
  Actor& a = pool.at(slot);
  QN_CHECK(a.layer < kDrawLayers, "index out of bounds");
  // No previous actor means this one is the head, so the layer's head moves on. The actor's own
  // links keep their old values until link_draw sets them again.
  if (a.draw_prev == kNoSlot) {
    pool.draw_heads[a.layer] = a.draw_next;
  } else {
    pool.at(a.draw_prev).draw_next = a.draw_next;
  }
  if (a.draw_next != kNoSlot) pool.at(a.draw_next).draw_prev = a.draw_prev;
}

Sprite start_anim(ActorPool& pool, const AnimScript* script) {
  // The first pattern and its step count are read straight from words 0 and 1.
  QN_CHECK(script != nullptr && script->length >= 2, "animation script shorter than two words");
  for (std::size_t i = 0; i < pool.anims.size(); ++i) {
    AnimSlot& s = pool.anims[i];
    if (s.active != 0) continue;
    s.active = 1;
    // Keeps the pointer and copies no words, so the script must outlive the slot. The built-in
    // ones below are static.
    s.script = script;
    s.position = 0;
    s.has_frame = 1;
    s.pattern = static_cast<std::uint16_t>(script->words[0]);
    s.sheet = script->sheet;
    s.draw_key = static_cast<std::uint8_t>(script->sheet + 1);
    s.frames_left = script->words[1];
    s.loop_count = 0;
    return Sprite::anm(static_cast<std::uint16_t>(i));
  }
  return Sprite::null();
}

void free_anim(ActorPool& pool, const Sprite& sprite) {
  if (sprite.tag != SpriteTag::Anm) return;
  // Clears just the active mark. A sprite kept after this would name whichever animation takes the
  // slot next, so its owner should replace it.
  pool.anim(sprite.value).active = 0;
}

namespace {

constexpr std::int16_t kMuzzleWords[] = {8, 2, 9, 2, 8, 1, 9, 1, -2, 0, -1};
constexpr std::int16_t kBeam0Words[] = {17, 40, 18, -1};
constexpr std::int16_t kBeam1Words[] = {17, 40, 19, -1};
constexpr std::int16_t kBeam2Words[] = {17, 40, 20, -1};
constexpr std::int16_t kSparkWords[] = {22, 3, 23, 3, 24, 3, 25, 3, 26, 3, 27, 3, 28, 3, -1};
constexpr std::int16_t kSmallExplosionWords[] = {16, 3, 17, 3, 18, 3, 19, 3, 20, 3, 21, 3, -1};

template <std::size_t N>
constexpr AnimScript script_of(const std::int16_t (&w)[N], std::uint8_t sheet) {
  // The length comes from the array type, so it follows when a table is edited.
  return AnimScript{w, N, sheet};
}

const AnimScript kMuzzle = script_of(kMuzzleWords, 2);
const AnimScript kBeams[3] = {script_of(kBeam0Words, 2), script_of(kBeam1Words, 2),
                              script_of(kBeam2Words, 2)};
const AnimScript kSpark = script_of(kSparkWords, 0);
const AnimScript kSmallExplosion = script_of(kSmallExplosionWords, 0);

}  // namespace

const AnimScript& anim_muzzle_flash() { return kMuzzle; }
const AnimScript& anim_beam(int level) {
  QN_CHECK_INDEX(level, 3);
  return kBeams[level];
}
const AnimScript& anim_spark() { return kSpark; }
const AnimScript& anim_small_explosion() { return kSmallExplosion; }

}  // namespace qn
