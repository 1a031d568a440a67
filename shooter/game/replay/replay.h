#pragma once
// Stage records: each stage of a game is recorded as its own file (header,
// boss block, the ship's first record, then the key stream as runs), and a
// record can be played back in place of the live keys.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "shooter/game/replay/replay_state.h"

namespace qn {

struct GameState;

// Record formats: 103 classic arena, 1103 HD arena; 101 older, read only.
inline constexpr std::uint32_t kRecordClassic = 103;
inline constexpr std::uint32_t kRecordHd = 1103;
inline constexpr std::uint32_t kRecordOld = 101;
inline constexpr std::size_t kPlayerRecordSize = 24;
// No stage record comes near this; anything larger is not read.
inline constexpr std::uint64_t kRecordMaxBytes = 64ull << 20;

// Finishes the current record, stores the play mode and points the replay
// state at rec/temp.rec (0, recording) or at `path` (1, 2, playing).
void set_play_mode(GameState& state, std::uint32_t play_mode, const std::optional<std::string>& path);

// Playing: reads and checks the record and prepares the game (arena, rules,
// score, stage, seed, boss); false for a record that cannot be used. True at
// once in the other modes.
bool open_replay(GameState& state);
// Playing: applies the ship's record to `player`; false when none is left.
bool read_replay_frame(GameState& state, std::uint16_t player);
// The stage seed, which becomes the game's seed: newly drawn (recording, a
// new record starts), the recorded one (playing); 0 and no change when off.
std::uint32_t start_record(GameState& state, bool player_present, std::uint16_t player);

struct ReplayKeys {
  std::uint16_t keys = 0;
  std::uint16_t edges = 0;
};
// The keys the battle uses this step: live (recorded when recording) or
// played back.
ReplayKeys replay_input(ReplayState& replay, std::uint16_t keys, std::uint16_t edges);
// Ends the record: a recording is written to its path; the buffer is
// released in every mode. A second call does nothing.
void finish_record(ReplayState& replay);

// Copies the finished rec/temp.rec to rec/bossNN.rec (a final-form boss
// named for the first time), rec/last.rec (run over) and rec/stageNN.rec
// (every-stage records on), then removes it.
void keep_record(GameState& state, bool run_over);
// After a run's name entry: a run that took the first place of the arena's
// table (its new entry is row 0) keeps rec/last.rec as rec/best.rec too.
void keep_best_record(GameState& state);
// Start-up: forgets the remembered replay names and makes rec/ in the home
// folder (a failure is ignored).
void make_record_dir(GameState& state);
// The record to play next, relative to the home folder: the pending one,
// else the next of rec/ by name after the last one, wrapping; none without.
// Only files whose header open_replay would take count (the header alone is
// read). Removes an unfinished rec/temp.rec first.
std::optional<std::string> next_replay(GameState& state);

// Checks of outside bytes, for the reader and its tests.
// Whether the learned pattern log can drive the pattern choice: cumulative
// weights that never fall and a total that matches the last entry.
struct Boss;
bool milestone_log_consistent(const Boss& boss);

}  // namespace qn
