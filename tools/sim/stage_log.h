#pragma once
// qn-sim's view of a game stage by stage, for playing records back against
// the game that made them: how each stage ended, and per step from its
// intro to its end a hash of the state a record determines.
#include <cstdint>
#include <cstdio>
#include <string>

namespace qn {

struct GameState;

class StageWatch {
 public:
  // `log` (may be null) receives "stage step seed score timer live [hash]"
  // lines: the state hash on the first and the last step of a stage, or on
  // every step with `every_hash` (the hash costs more than the step).
  StageWatch(std::FILE* log, bool every_hash) : log_(log), every_hash_(every_hash) {}
  // Called at the end of every battle step, after the hash log.
  void after_step(GameState& state);
  // The stage being watched when the run stops, as an unfinished line.
  void finish(const GameState& state);

 private:
  void report(const GameState& state, const char* how);

  void write_line(GameState& state, bool hash);

  std::FILE* log_;
  bool every_hash_;
  std::int32_t stage_ = 0;
  std::uint32_t step_ = 0;
  bool open_ = false;
};

// The state hash with what follows the run rather than the stage left out:
// the game's frame count (a record starts it at 0) and the blinking that
// follows the frame counter (the root's blink bit, the actors' colours),
// none of which the simulation reads.
std::uint64_t stage_state_hash(GameState& state);

}  // namespace qn
