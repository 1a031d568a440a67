#pragma once
// Boss weapon attacks and their projectiles: the attack parameters that follow
// from a part's strength, the attack (mode 5) of each weapon kind, and the
// beam (43), homing missile (45), bomb (48) and smoke puff (21), whose kind
// entries are declared in kind_entries.h.
#include <cstdint>

#include "shooter/game/actor/actor.h"
#include "shooter/game/actor/kind_entries.h"

namespace qn {

struct GameState;

// --- Work words of the core, structures and weapon parts ---
inline constexpr int kPartSlotWord = 0;      // PartSlot index (u32)
inline constexpr int kPartFlagsWord = 1;     // part_flags
inline constexpr int kPartTurnerWord = 2;    // low half: turner actor
inline constexpr int kPartFirstHpWord = 3;   // first_hp (i32)
inline constexpr int kPartLeafWord = 4;      // low: leaf_count, high: angle_min
inline constexpr int kPartRangeWord = 5;     // low: angle_max, high: rest_angle
inline constexpr int kPartModeWord = 6;      // mode (i32)
inline constexpr int kPartStepWord = 7;      // low: step, high: timer
inline constexpr int kPartStrengthWord = 8;  // low: strength
// Attack parameters of the weapon kinds, words 9..15.
inline constexpr int kAttackParamA = 9;          // per kind, see set_attack_parameters
inline constexpr int kAttackParamB = 10;
inline constexpr int kAttackCooldownWord = 11;
inline constexpr int kAttackLengthWord = 12;
inline constexpr int kAttackParamC = 13;         // VULCAN aim, BEAM beam actor
inline constexpr int kNeedleHalfRangeWord = 14;  // NEEDLE: half its range, kept for the sweep
inline constexpr int kAttackCounterWord = 15;    // steps since the attack began

// part_flags bits.
inline constexpr std::uint32_t kPartAims = 0x10000;
inline constexpr std::uint32_t kPartRotates = 0x20000;
inline constexpr std::uint32_t kPartHardened = 0x40000;
inline constexpr std::uint32_t kPartReady = 0x1000000;
inline constexpr std::uint32_t kPartBoosted = 0x2000000;
inline constexpr std::uint32_t kPartLoopSound = 0x4000000;
inline constexpr std::uint32_t kPartTurnBack = 0x8000000;

inline std::uint16_t low16(std::uint32_t w) { return static_cast<std::uint16_t>(w & 0xFFFFu); }
inline std::uint16_t high16(std::uint32_t w) { return static_cast<std::uint16_t>(w >> 16); }
inline std::uint32_t set_low16(std::uint32_t w, std::int32_t v) {
  return (w & 0xFFFF0000u) | static_cast<std::uint16_t>(v);
}
inline std::uint32_t set_high16(std::uint32_t w, std::int32_t v) {
  return (w & 0xFFFFu) | static_cast<std::uint32_t>(static_cast<std::uint16_t>(v)) << 16;
}

inline std::uint32_t part_slot(const Actor& a) { return a.work[kPartSlotWord]; }
inline std::uint32_t part_flags(const Actor& a) { return a.work[kPartFlagsWord]; }
inline std::int32_t part_first_hp(const Actor& a) { return work_i32(a, kPartFirstHpWord); }
inline std::int16_t part_leaf_count(const Actor& a) { return static_cast<std::int16_t>(low16(a.work[kPartLeafWord])); }
inline void set_part_leaf_count(Actor& a, std::int32_t v) { a.work[kPartLeafWord] = set_low16(a.work[kPartLeafWord], v); }
inline std::int16_t part_angle_min(const Actor& a) { return static_cast<std::int16_t>(high16(a.work[kPartLeafWord])); }
inline std::int16_t part_angle_max(const Actor& a) { return static_cast<std::int16_t>(low16(a.work[kPartRangeWord])); }
inline std::int16_t part_rest_angle(const Actor& a) { return static_cast<std::int16_t>(high16(a.work[kPartRangeWord])); }
inline std::uint16_t part_turner(const Actor& a) { return low16(a.work[kPartTurnerWord]); }
inline std::int32_t part_mode(const Actor& a) { return work_i32(a, kPartModeWord); }
inline std::int16_t part_step(const Actor& a) { return static_cast<std::int16_t>(low16(a.work[kPartStepWord])); }
inline void set_part_step(Actor& a, std::int32_t v) { a.work[kPartStepWord] = set_low16(a.work[kPartStepWord], v); }
inline std::int16_t part_timer(const Actor& a) { return static_cast<std::int16_t>(high16(a.work[kPartStepWord])); }
inline void set_part_timer(Actor& a, std::int32_t v) { a.work[kPartStepWord] = set_high16(a.work[kPartStepWord], v); }
inline std::int16_t part_strength(const Actor& a) { return static_cast<std::int16_t>(low16(a.work[kPartStrengthWord])); }

// Fills the attack parameters of a weapon kind from strength s (the parts'
// set-up and the boost call it).
void set_attack_parameters(GameState& state, std::int32_t kind, std::uint16_t slot, std::int32_t s);
// The steps the kind's current attack lasts (raises the attack-length maximum).
std::int32_t attack_length(const Actor& part);
// An attack command: with boost the parameters follow strength 100 and the
// part is marked boosted; without, a boosted part returns to its own strength.
void apply_attack_boost(GameState& state, std::int32_t kind, std::uint16_t slot, bool boost);
// One step of mode 5 for the weapon kinds; false when the actor is to go.
bool run_attack(GameState& state, std::int32_t kind, std::uint16_t slot);

// The actor's angle along its chain of relatively placed parents (10 bits).
std::int16_t part_world_angle(const GameState& state, std::uint16_t slot);

}  // namespace qn
