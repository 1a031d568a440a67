#pragma once
// The player ship's work words and weapon mode.
#include <cstdint>

namespace qn {

struct GameState;

inline constexpr int kPlayerMuzzleWord = 0;        // slot of the muzzle flash child, 0 none
inline constexpr int kPlayerConeWord = 1;          // slot of the aiming cone child, 0 none
inline constexpr int kPlayerWeaponWord = 2;        // low: weapon_mode; high: fire_count
inline constexpr int kPlayerTimerWord = 3;         // low: switch_timer; high: tap_timer
inline constexpr int kPlayerInvulnerableWord = 4;  // low: invulnerable (i16; -1 until told)

struct AimRecord;

// A negative mode means the next one; modes wrap after 1.
void set_weapon_mode(GameState& state, std::uint16_t slot, std::int32_t mode, float x, float y);

// Moves the aim point with the ship (firing) or by the margin overflow, keeps
// it within 140 units and rebuilds the cone points.
void update_aim(AimRecord& aim, float x, float y, bool firing, float overflow_x, float overflow_y);

// One player record of a replay.
struct PlayerRecord {
  float x = 0.0f;
  float y = 0.0f;
  std::int32_t weapon_mode = 0;
  float aim_x = 0.0f;
  float aim_y = 0.0f;
  std::uint16_t aim_angle = 0;
  std::uint16_t aim_width = 0;
};
void restore_player(GameState& state, std::uint16_t slot, const PlayerRecord& record);
// The record of the ship in `slot` as it stands.
PlayerRecord player_record(const GameState& state, std::uint16_t slot);

}  // namespace qn
