#pragma once
// The actor record: everything that moves in a battle is one of these, in a
// slot of the pool. Plain data; actors name each other by 16-bit slot.
#include <array>
#include <bit>
#include <cstdint>

#include "engine/gfx/canvas/transform.h"
#include "shooter/game/actor/debug_text.h"
#include "shooter/game/assets/pat_sprites.h"

namespace qn {

inline constexpr std::uint16_t kNoSlot = 0xFFFF;

// Actor flags.
inline constexpr std::uint32_t kFlagAngleFromHeading = 0x1;
inline constexpr std::uint32_t kFlagRemoveWhenStopped = 0x2;
inline constexpr std::uint32_t kFlagMirrorRow0 = 0x4;
inline constexpr std::uint32_t kFlagMirrorRow1 = 0x8;
inline constexpr std::uint32_t kFlagAdditive = 0x10;
inline constexpr std::uint32_t kFlagSetUp = 0x10000;
inline constexpr std::uint32_t kFlagSettingUp = 0x20000;
inline constexpr std::uint32_t kFlagMoved = 0x40000;
inline constexpr std::uint32_t kFlagFollowsParent = 0x80000;
inline constexpr std::uint32_t kFlagRemoved = 0x100000;
inline constexpr std::uint32_t kFlagRemoveMark = 0x200000;
inline constexpr std::uint32_t kFlagUpdated = 0x400000;

// Team bits.
inline constexpr std::uint16_t kTeamSideMask = 0x07;
inline constexpr std::uint16_t kTeamConsumed = 0x08;
inline constexpr std::uint16_t kTeamSurvives = 0x10;
inline constexpr std::uint16_t kTeamPaints = 0x20;
inline constexpr std::uint16_t kTeamRoleMask = 0xC0;
inline constexpr std::uint16_t kTeamRoleDamage = 0x40;
inline constexpr std::uint16_t kTeamRolePass = 0x80;
inline constexpr std::uint16_t kTeamRoleArmour = 0xC0;

enum class SpriteTag : std::uint8_t { Null = 0, Pat = 1, Anm = 2, Shockwave = 3, Laser = 4, Text = 5 };

// Tagged sprite value. `value` is the pattern id (Pat), the animation slot
// (Anm) or the text slot (Text); `sheet` belongs to Pat only.
struct Sprite {
  SpriteTag tag = SpriteTag::Null;
  std::uint8_t sheet = 0;
  std::uint16_t value = 0;

  static Sprite null() { return {}; }
  static Sprite pat(std::uint8_t sheet, std::uint16_t id) { return {SpriteTag::Pat, sheet, id}; }
  static Sprite anm(std::uint16_t slot) { return {SpriteTag::Anm, 0, slot}; }
  static Sprite shockwave() { return {SpriteTag::Shockwave, 0, 0}; }
  static Sprite laser() { return {SpriteTag::Laser, 0, 0}; }
  static Sprite text(std::uint8_t slot) { return {SpriteTag::Text, 0, slot}; }
  bool operator==(const Sprite&) const = default;
};

// Memory order is chosen for size; the debug text follows declaration order
// of the field table, see write_actor_debug.
struct Actor {
  std::uint32_t flags = 0;
  std::int32_t hit_points = 1;
  std::int32_t low_hit_points = 0;
  std::uint32_t color = 0xFFFFFFFF;
  float speed = 0.0f;
  float acceleration = 0.0f;
  float scale = 1.0f;
  std::uint16_t team = 0;
  std::uint16_t age = 0;
  std::uint16_t hit_age = 0;
  std::int16_t debris = 0;
  std::int16_t angle = 0;
  std::uint16_t start_angle = 0;
  std::uint16_t hit_id = 0;
  std::int16_t id = 0;
  std::uint16_t layer = 0;
  std::int16_t matrix_angle = 0;
  std::uint16_t parent = kNoSlot;
  std::uint16_t next_sibling = kNoSlot;
  std::uint16_t prev_sibling = kNoSlot;
  std::uint16_t first_child = kNoSlot;
  std::uint16_t last_child = kNoSlot;
  std::uint16_t draw_prev = kNoSlot;
  std::uint16_t draw_next = kNoSlot;
  Sprite sprite;
  bool bounded = false;
  bool control = false;
  bool relative_tf = false;
  std::array<std::uint32_t, 16> work{};
  Transform screen = Transform::identity();
  Transform relative = Transform::identity();

  // The transform that holds the actor's own position and rotation.
  Transform& position_tf() { return relative_tf ? relative : screen; }
  const Transform& position_tf() const { return relative_tf ? relative : screen; }
};

// Nothing may rely on the size, but it stays one compact record.
static_assert(sizeof(Actor) == 208);

// "Actor { flags: ..., relative: Transform { m: [...] } }" in field order.
void write_actor_debug(TextOut& out, const Actor& actor);
void write_sprite_debug(TextOut& out, const Sprite& sprite);
void write_transform_debug(TextOut& out, const Transform& t);

// Work words as floats and signed values.
inline float work_f32(const Actor& a, int i) { return std::bit_cast<float>(a.work[static_cast<std::size_t>(i)]); }
inline void set_work_f32(Actor& a, int i, float v) { a.work[static_cast<std::size_t>(i)] = std::bit_cast<std::uint32_t>(v); }
inline std::int32_t work_i32(const Actor& a, int i) { return static_cast<std::int32_t>(a.work[static_cast<std::size_t>(i)]); }
inline void set_work_i32(Actor& a, int i, std::int32_t v) { a.work[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(v); }

}  // namespace qn
