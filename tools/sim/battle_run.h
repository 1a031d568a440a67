#pragma once
// qn-sim's battle mode: builds the game from a data file and runs the battle
// scene from the first stage on scripted keys or a built-in autopilot,
// writing the state hash log.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shooter/main/launch_options.h"

namespace qn {

struct GameState;

struct BattleRunOptions {
  std::string data;
  std::uint32_t frames = 60;
  std::vector<ScriptEntry> script;
  std::optional<std::uint32_t> seed;
  // Ships at the start (the rules' stock; 0 is unlimited).
  std::optional<std::uint32_t> stock;
  // The rules' time limit in seconds; 0 plays without one.
  std::optional<std::uint32_t> time_limit;
  std::optional<std::string> hash_log;
  bool autopilot = false;
  // Records the stages into DIR/rec (rec/temp.rec holds the last one).
  std::optional<std::string> record_dir;
  // Plays a stage record instead of the keys.
  std::optional<std::string> replay;
  // Special weapon types the first boss has taken besides its own (not with
  // --replay): the evolution takes at most six of the seven and BOMBER (5)
  // never, so this is how a game gets bombers.
  std::vector<std::int32_t> boss_weapons;
  // The arena (HD or classic); none keeps the home's setting, else classic.
  std::optional<bool> hd_arena;
  // Writes "frame<TAB>state text" lines for every hashed step whose frame
  // counter is a multiple of state_every (the golden logs' checkpoints).
  std::optional<std::string> state_text;
  std::uint32_t state_every = 1000;
  // Writes a line for every step of every stage, from its intro to its end,
  // with the state hash on every step or on the first and last (StageWatch).
  std::optional<std::string> stage_log;
  bool stage_hashes = false;
};

// Parses qn-sim's battle options; none for a usage error.
std::optional<BattleRunOptions> parse_battle_options(std::span<const std::string_view> args);

// The autopilot's word: keeps away from the nearest boss shot or part,
// stays below the core and fires.
std::uint16_t autopilot_word(const GameState& state, std::uint32_t step);

// Exit code: 0, 1 for a fatal error.
int run_battle(const BattleRunOptions& options);
// Parses the arguments after the program's name and runs; 2 for a usage error.
int run_battle_main(int argc, char** argv);

}  // namespace qn
