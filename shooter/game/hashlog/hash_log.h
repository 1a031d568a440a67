#pragma once
// The state hash log: one line per battle step with the frame counter and a
// 64-bit FNV-1a hash of the step's state text.
#include <cstdint>
#include <string>

#include "engine/core/result.h"
#include "shooter/game/actor/debug_text.h"

namespace qn {

struct GameState;
struct Game;

// "Game { flags: .., ..., rules: GameRules { .. }, player: None, boss: Some(9) }"
void write_game_debug(TextOut& out, const Game& game);
// The state text: seed, blank, Game, blank, live count, then "|slot:" and
// the actor text for every slot whose flags are not 0.
void write_state_text(TextOut& out, const GameState& state);
std::uint64_t state_hash(const GameState& state);

// Opens the log file and installs hash_frame as the state's per-step hook.
// The error text is "{path}: {reason}".
Status open_hash_log(GameState& state, const std::string& path);
// Formats the step's state text and hands it to the log; the line is
// written off this thread, in step order (drain_hash_log waits for it).
void hash_frame(const GameState& state);

}  // namespace qn
