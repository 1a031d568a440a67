#pragma once
// Spawn templates, effect descriptions and the player area kept in the game
// state, and the init argument handed from a spawner to a kind's init.
#include <array>
#include <cstdint>

#include "shooter/game/actor/actor.h"

namespace qn {

// The record from which spawn_from_template makes an actor without kind code.
struct SpawnTemplate {
  std::int16_t mode = 0;
  std::uint16_t parent = 0;
  std::uint32_t flags = 0;
  std::uint32_t color = 0xFFFFFFFF;
  float speed = 0.0f;
  float acceleration = 0.0f;
  std::uint32_t work0 = 0;
  float x = 0.0f;
  float y = 0.0f;
  Sprite sprite;
  std::uint16_t layer = 0;
  std::uint16_t team = 0;
  std::int16_t hit_points = 1;
  std::int16_t debris = 0;
  std::int16_t angle = 0;
  std::uint16_t start_angle = 0;
  std::uint16_t lifetime = 0;
};

// Configuration of a kind-8 particle.
struct EffectDesc {
  std::array<std::uint16_t, 4> color{};  // r, g, b, a
  std::array<std::int16_t, 4> color_step{};
  float scale_min = 0.0f;
  float scale_max = 0.0f;
  float scale_step = 0.0f;
  float speed_min = 0.0f;
  float speed_max = 0.0f;
  float acceleration = 0.0f;
  std::uint16_t flags = 0;
  std::uint16_t lifetime = 0;
  std::int16_t angle_min = 0;
  std::int16_t angle_max = 0;
  Sprite sprite;
};

// Init argument of a kind: tag 0..5 an effect description (its sprite's tag),
// 6 none, 7 a 32-bit value, 9 a boss part slot.
struct KindInit {
  std::uint8_t tag = 6;
  std::uint32_t value = 0;
  EffectDesc effect;

  static KindInit none() { return {}; }
  static KindInit number(std::uint32_t v) { return {7, v, {}}; }
  static KindInit part_slot(std::uint32_t slot) { return {9, slot, {}}; }
  static KindInit effect_desc(const EffectDesc& d) {
    return {static_cast<std::uint8_t>(d.sprite.tag), 0, d};
  }
  bool is_effect() const { return tag <= 5; }
};

inline constexpr std::size_t kSpawnTemplates = 11;
inline constexpr std::size_t kEffectDescs = 4;

// Effect description indices.
inline constexpr std::size_t kEffectPlayerMuzzle = 0;
inline constexpr std::size_t kEffectDefault = 1;
inline constexpr std::size_t kEffectSmallExplosion = 2;
inline constexpr std::size_t kEffectEmitter = 3;

// The player's aim record (kept across lives and written into replays).
struct AimRecord {
  std::array<float, 2> cone_a{};
  std::array<float, 2> cone_b{};
  std::array<float, 2> cone_c{};
  float aim_x = 0.0f;
  float aim_y = 0.0f;
  float last_x = 0.0f;
  float last_y = 0.0f;
  std::uint16_t aim_angle = 0;
  std::uint16_t aim_width = 0;
};

struct SpawnState {
  std::array<SpawnTemplate, kSpawnTemplates> templates{};
  std::array<EffectDesc, kEffectDescs> effects{};
  std::uint16_t core_present = 0;
  std::uint16_t core_slot = 0;
  // Bounds of bounded actors (the boss core's area): x0, y0, x1, y1.
  std::array<float, 4> bounds{64.0f, 64.0f, 576.0f, 416.0f};
  // Longest attack started by the core's last fire command.
  std::int32_t attack_length_max = 0;
  AimRecord aim;
  std::int32_t kept_weapon_mode = 0;
  // Live beams (kind 43) per phase.
  std::array<std::int32_t, 2> beam_counts{};
  // Nesting depth of explosion set-ups; only depth 0 plays the sound.
  std::uint32_t effect_depth = 0;
};

}  // namespace qn
