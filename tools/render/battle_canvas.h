#pragma once
// The canvas of one step of a battle run the way qn-sim runs it: the game
// built from a data file, the battle scene from the first stage, the keys of
// a script. (The set-up belongs in a shared place beside qn-sim's; it lives
// here until then.)
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/result.h"
#include "engine/gfx/canvas/canvas.h"
#include "shooter/art/art.h"
#include "shooter/main/launch_options.h"

namespace qn {

struct BattleCanvasOptions {
  std::string data;
  std::uint32_t frames = 60;
  std::vector<ScriptEntry> script;
  std::optional<std::uint32_t> seed;
};

struct BattleCanvas {
  Canvas canvas;          // drawn by the last step run
  std::uint32_t steps = 0;  // fewer than asked when the battle ended first
  // For the tool's listing: what the state held after the last step.
  std::uint32_t live_actors = 0;
  std::uint16_t stage_phase = 0;
  std::optional<std::pair<float, float>> boss_at;  // the boss core, when alive
};

// Runs up to `frames` steps and keeps the canvas of the last one.
Result<BattleCanvas> battle_canvas(const Art& art, const BattleCanvasOptions& options);

}  // namespace qn
