#pragma once
// The battle's calls into the replay records. Only the "off" road is here
// so far: recording and playback of record files come with the replay
// reader and writer. Until then a state that asks to record behaves as off,
// and one that asks to play fails to open (never a pretend success).
#include <cstdint>

#include "shooter/game/profile/replay_state.h"

namespace qn {

struct GameState;

// True unless the state plays a record (which cannot be read yet).
bool open_replay(GameState& state);
// True unless the state plays a record.
bool read_replay_frame(GameState& state, std::uint16_t player);
// The stage seed: 0 and no change with the replay state off.
std::uint32_t start_record(GameState& state, bool player_present, std::uint16_t player);

struct ReplayKeys {
  std::uint16_t keys = 0;
  std::uint16_t edges = 0;
};
// The keys the battle uses this step: the live ones while off.
ReplayKeys replay_input(ReplayState& replay, std::uint16_t keys, std::uint16_t edges);
// Releases the record's buffer, in every mode.
void finish_record(ReplayState& replay);

}  // namespace qn
