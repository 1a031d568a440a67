#pragma once
// The actor pool: 1,537 actor slots (slot 0 is the root of the actor tree),
// the hit grid, the animation slots and the per-layer draw lists.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shooter/game/actor/actor.h"

namespace qn {

inline constexpr std::size_t kPoolSlots = 1537;
inline constexpr std::size_t kAnimSlots = 512;
inline constexpr std::size_t kDrawLayers = 16;
inline constexpr std::uint16_t kLastSlot = 1536;
inline constexpr std::uint16_t kLowSlots = 8;

// An animation script: pairs (pattern, steps), -1 to stop, -2 target count
// to loop; drawn from one sheet row.
struct AnimScript {
  const std::int16_t* words = nullptr;
  std::size_t length = 0;
  std::uint8_t sheet = 0;
};

struct AnimSlot {
  std::uint32_t active = 0;
  std::uint32_t position = 0;
  const AnimScript* script = nullptr;
  std::uint8_t has_frame = 0;
  std::uint16_t pattern = 0;
  std::uint8_t sheet = 0;
  std::int16_t frames_left = 0;
  std::int16_t loop_count = 0;
  std::uint8_t draw_key = 0;
};

struct ActorPool {
  std::vector<Actor> actors;  // kPoolSlots records
  std::vector<std::uint16_t> grid;
  std::int32_t grid_width = 160;
  std::int32_t grid_height = 120;
  std::uint32_t grid_shift = 2;
  std::vector<AnimSlot> anims;  // kAnimSlots
  std::uint64_t last_slot = kLastSlot;
  std::uint64_t low_slots = kLowSlots;
  std::array<std::uint16_t, kDrawLayers> draw_heads{};
  std::int32_t max_removed = 0;
  std::array<float, 4> offscreen{-100.0f, -32.0f, 740.0f, 512.0f};
  std::uint8_t hit_tests = 1;
  std::int16_t live_count = 0;

  // Checked slot access: an index past the pool is a broken invariant.
  Actor& at(std::size_t slot);
  const Actor& at(std::size_t slot) const;
  AnimSlot& anim(std::size_t slot);
};

ActorPool new_actor_pool();
// With no actor but the root left: every other record and every animation
// slot as a new pool has them, so what ran before leaves nothing behind
// (work words, transforms) for the next actors in those slots.
void reset_empty_pool(ActorPool& pool);

struct PoolArena {
  float width = 640.0f;
  float height = 480.0f;
  bool hd = false;
};
void set_pool_bounds(ActorPool& pool, PoolArena arena);

// Draw lists.
std::uint8_t draw_key(const ActorPool& pool, const Sprite& sprite);
void link_draw(ActorPool& pool, std::uint16_t slot);
void unlink_draw(ActorPool& pool, std::uint16_t slot);

// Animation slots; Null when all are taken.
Sprite start_anim(ActorPool& pool, const AnimScript* script);
// Frees the animation slot of an Anm sprite (no-op for other sprites).
void free_anim(ActorPool& pool, const Sprite& sprite);

// Built-in animation scripts.
const AnimScript& anim_muzzle_flash();
const AnimScript& anim_beam(int level);  // 0..2
const AnimScript& anim_spark();
const AnimScript& anim_small_explosion();

}  // namespace qn
