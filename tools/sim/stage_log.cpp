#include "tools/sim/stage_log.h"

#include <vector>

#include "shooter/game/enm/battle/battle_scene.h"
#include "shooter/game/hashlog/hash_log.h"
#include "shooter/game/task/game_state.h"

namespace qn {

std::uint64_t stage_state_hash(GameState& state) {
  ActorPool& pool = state.actors;
  const std::int32_t frames = state.game.frames;
  const std::int32_t blink = pool.at(0).low_hit_points;
  std::vector<std::uint32_t> colors(pool.actors.size());
  for (std::size_t i = 0; i < pool.actors.size(); ++i) {
    colors[i] = pool.actors[i].color;
    pool.actors[i].color = 0;
  }
  state.game.frames = 0;
  pool.at(0).low_hit_points = 0;
  const std::uint64_t h = state_hash(state);
  state.game.frames = frames;
  pool.at(0).low_hit_points = blink;
  for (std::size_t i = 0; i < pool.actors.size(); ++i) pool.actors[i].color = colors[i];
  return h;
}

void StageWatch::after_step(GameState& state) {
  // The intro raises the stage number and goes on to wait for its banner
  // (a replay sets the number below the recorded one before its intro);
  // the step that reaches the stage clear or the game over is the last.
  if (state.stage != stage_) {
    stage_ = state.stage;
    if (state.stage_phase == kPhaseIntroWait) {
      step_ = 0;
      open_ = true;
    }
  }
  if (!open_) return;
  const bool last = state.stage_phase >= kPhaseClear;
  write_line(state, every_hash_ || step_ == 0 || last);
  ++step_;
  if (state.stage_phase >= kPhaseGameOver) {
    report(state, "game over");
  } else if (last) {
    report(state, "cleared");
  }
}

void StageWatch::write_line(GameState& state, bool hash) {
  if (log_ == nullptr) return;
  std::fprintf(log_, "%d %u %u %u %d %d", stage_, step_, state.seed, state.score, state.game.timer,
               state.actors.live_count);
  if (hash) std::fprintf(log_, " %016llx", static_cast<unsigned long long>(stage_state_hash(state)));
  std::fputc('\n', log_);
}

void StageWatch::finish(const GameState& state) {
  if (open_) report(state, "unfinished");
}

void StageWatch::report(const GameState& state, const char* how) {
  std::printf("stage %d ended: %s, score %u, %u steps\n", stage_, how, state.score, step_);
  open_ = false;
}

}  // namespace qn
