#pragma once
// A copy of the hashed parts of one step's state, so that formatting and
// hashing the step's text can happen off the game thread while the game
// goes on. Copying the live records is far cheaper than formatting them.
#include <cstdint>
#include <vector>

#include "shooter/game/actor/actor.h"
#include "shooter/game/task/game_state.h"

namespace qn {

struct StateSnapshot {
  std::uint32_t frame = 0;
  std::uint32_t seed = 0;
  Game game;
  std::int16_t live_count = 0;
  std::vector<std::uint32_t> slots;  // pool slots whose flags are not 0, ascending
  std::vector<Actor> actors;         // their records, in the same order
};

// Fills `out` from the state, reusing its storage.
void take_snapshot(StateSnapshot& out, const GameState& state);
// The same text as write_state_text of the state the snapshot was taken of.
void write_snapshot_text(TextOut& out, const StateSnapshot& snapshot);
std::uint64_t snapshot_hash(const StateSnapshot& snapshot);

}  // namespace qn
