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

// A negative mode means the next one; modes wrap after 1.
void set_weapon_mode(GameState& state, std::uint16_t slot, std::int32_t mode, float x, float y);

}  // namespace qn
