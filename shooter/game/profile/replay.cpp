/*
 * Answers replay calls without storing or playing back a run: Play mode is refused with a warning,
 * starting a record returns 0, and keys and edges pass through unchanged.
 */
#include "shooter/game/profile/replay.h"

#include "engine/core/log.h"
#include "shooter/game/task/game_state.h"

namespace qn {

bool open_replay(GameState& state) {
  if (state.replay.mode != ReplayMode::Play) return true;
  log_warn("replay playback is not available: " + state.replay.path.string());
  return false;
}

bool read_replay_frame(GameState& state, std::uint16_t) {
  if (state.replay.mode != ReplayMode::Play) return true;
  // Drops the loaded bytes and rewinds before answering false, so no old data stays behind.
  state.replay.data.clear();
  state.replay.data.shrink_to_fit();
  state.replay.read_pos = 0;
  return false;
}

std::uint32_t start_record(GameState&, bool, std::uint16_t) { return 0; }

ReplayKeys replay_input(ReplayState&, std::uint16_t keys, std::uint16_t edges) {
  return {keys, edges};
}

void finish_record(ReplayState& replay) {
  replay.started = false;
  replay.data.clear();
  replay.data.shrink_to_fit();
  replay.read_pos = 0;
  replay.run_length = 0;
}

}  // namespace qn
