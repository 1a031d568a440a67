#pragma once
// Destruction of boss actors: the score with its chain and rapid multipliers,
// the booking for the next evolution, the structures' loss of hit points as
// their parts fall, and the notice that a boss actor destroyed the ship.
#include <cstdint>

namespace qn {

struct GameState;

// Scores a destroyed core, structure or part (kinds 32-49) and books it in
// the boss; returns the base points. Only for removals with game effects.
std::int32_t score_destruction(GameState& state, std::uint16_t slot);
// The scoring side of a weapon part's removal (kinds 40-42, 44, 46, 47, 49):
// score_destruction, then the weights, live count and type levels.
void score_part_removed(GameState& state, std::uint16_t slot);
// A child of structure (kind 33, 34 or, from the core's notice, 32) was
// removed: the structure loses hit points, gets its hatch with one part left,
// and the loss climbs to the parent structures and the core.
void structure_child_lost(GameState& state, std::uint16_t structure, std::uint16_t child);
// Removes every child of the root actor (no game effects) and resets the fade.
void clear_actors(GameState& state);
// on_player_killed is declared in kind_entries.h.

// The rapid-kill rate: first_hp * 100 / (age - hit_age + 1), the ages taken
// as 16-bit values.
std::int32_t rapid_rate(std::int32_t first_hp, std::uint16_t age, std::uint16_t hit_age);
// The rapid multiplier for a rate: 1 up to 110, else 2^(rate / 55 - 1), at most 32.
std::int32_t rapid_multiplier(std::int32_t rate);
// Base points of a destroyed actor of the boss (the score table).
std::int32_t destruction_base_points(const GameState& state, std::uint16_t slot);

}  // namespace qn
