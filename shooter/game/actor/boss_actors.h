#pragma once
// The boss core, its structures and the part actors: the shared part work
// fields, the mode machine and the operations the weapons and the scoring
// code call.
#include <cstdint>

#include "engine/gfx/canvas/transform.h"
#include "shooter/game/actor/actor.h"
#include "shooter/game/actor/weapons.h"

namespace qn {

struct GameState;
struct CoreCommand;

// The part work words and flag bits are laid out in weapons.h; these are
// the setters the mode machine needs beside its getters.
inline void set_part_flags(Actor& a, std::uint32_t f) { a.work[kPartFlagsWord] = f; }
inline void set_part_turner(Actor& a, std::uint16_t t) { a.work[kPartTurnerWord] = set_low16(a.work[kPartTurnerWord], t); }
inline void set_part_range(Actor& a, std::int16_t lo, std::int16_t hi) {
  a.work[kPartLeafWord] = set_high16(a.work[kPartLeafWord], lo);
  a.work[kPartRangeWord] = set_low16(a.work[kPartRangeWord], hi);
}
inline void set_part_rest_angle(Actor& a, std::int32_t v) { a.work[kPartRangeWord] = set_high16(a.work[kPartRangeWord], v); }
inline void set_part_mode_word(Actor& a, std::int32_t m) { set_work_i32(a, kPartModeWord, m); }
inline void set_part_strength(Actor& a, std::int32_t v) { a.work[kPartStrengthWord] = set_low16(a.work[kPartStrengthWord], v); }

// Core work words (the part words 0-7 hold its slot, flags and leaf count).
inline constexpr int kCoreStructuresWord = 8;  // 8..11: the four structures
inline constexpr int kCoreAccelWord = 12;      // move_accel (f32)
inline constexpr int kCoreStepsWord = 13;      // low: move_steps, high: turn_start
inline constexpr int kCoreTurnWord = 14;       // low: turn_delta, high: turn_mid
inline constexpr int kCoreTurnEndWord = 15;    // low: turn_end
inline std::int16_t move_steps_of(const Actor& core) { return static_cast<std::int16_t>(low16(core.work[kCoreStepsWord])); }
inline constexpr std::uint32_t kCoreMoving = 0x1;
inline constexpr std::uint32_t kCoreTurning = 0x2;

// Weapon kind of a slot type (type mod 7) and the type of a kind (43, 45, 48
// and unknown kinds count as 6).
std::int32_t weapon_kind_of_type(std::int32_t type);
std::int32_t type_of_kind(std::int32_t kind);
bool is_weapon_kind(std::int32_t kind);

// Sets up the part fields of an actor from its boss slot.
void setup_part(GameState& state, std::int32_t kind, std::uint16_t actor, std::uint32_t slot);
// The only way a part's mode changes; false when the mode was refused.
bool set_part_mode(GameState& state, std::uint16_t actor, std::int32_t mode);
// Cooldown: mode 1 for `steps`, then `next_mode`.
void start_cooldown(GameState& state, std::uint16_t actor, std::int32_t steps, std::int32_t next_mode);
// Spawns the parts (first + k) | side, k < count, under parent; false when
// an id had no slot.
bool spawn_part_children(GameState& state, std::uint16_t parent, std::uint32_t side_bits,
                         std::int32_t first, std::int32_t count);
// Uncontrolled decorations attached to a parent (team 161: hits pass on).
void attach_decoration(GameState& state, std::uint16_t parent, float x, float y, Sprite sprite,
                       std::uint16_t layer, std::int16_t debris);
// The decorations of a structure from its definition's pieces.
void add_structure_decorations(GameState& state, std::uint16_t actor);
// The setup step of structures (and of the core).
void setup_structure(GameState& state, std::int32_t kind, std::uint16_t actor, std::uint32_t slot);
// An angle kept within [lo, hi] (an empty range pins it to lo, a full turn
// or more leaves it free, outside goes to the nearer end).
std::int16_t clamp_to_range(std::int16_t angle, std::int16_t lo, std::int16_t hi);
// The generic modes 1, 3, 4, 6, 7 of one step.
void run_part_modes(GameState& state, std::uint16_t actor);

Transform rotate_transform(const Transform& t, std::int32_t angle);

// Core commands.
bool move_core(GameState& state, std::uint16_t core, CoreCommand& command, float x, float y,
               float factor, bool announce);
std::int32_t fire_side(GameState& state, std::uint16_t core, CoreCommand& command, int side,
                       bool chosen, std::int32_t type, std::uint32_t value, bool repeat);

}  // namespace qn
