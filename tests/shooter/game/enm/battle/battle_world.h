#pragma once
// A game state for the battle tests: a fresh pool, sheet patterns, sounds,
// spawn templates and the boss of an empty plan; the battle installed as the
// current scene and stepped through the game step.
#include <gtest/gtest.h>

#include <memory>

#include "shooter/game/actor/actors.h"
#include "shooter/game/actor/kinds.h"
#include "shooter/game/enm/battle/battle_scene.h"
#include "shooter/game/task/fade_task.h"
#include "shooter/game/task/game_state.h"
#include "tests/shooter/game/test_game_state.h"

namespace qn::test {

struct BattleWorld {
  std::unique_ptr<GameState> owner = std::make_unique<GameState>();
  GameState& s = *owner;
  SceneSlot slot;

  BattleWorld() {
    test::set_up_test_game(s);
    add_task(s, 1, std::make_unique<FadeTask>(), kPriorityFade, TaskPosition::End);
  }

  bool start() { return install_scene(slot, s, new_battle_scene()); }
  // One game step with the held keys.
  bool step(std::uint16_t keys = 0) {
    s.key_edges = static_cast<std::uint16_t>(keys & ~s.prev_keys);
    s.keys = keys;
    s.prev_keys = keys;
    return run_frame(slot, s);
  }
  // Steps until the phase is reached; the steps taken, or -1 past `limit`.
  int step_until_phase(std::uint16_t phase, int limit = 2000) {
    for (int n = 1; n <= limit; ++n) {
      if (!step()) return -1;
      if (s.stage_phase == phase) return n;
    }
    return -1;
  }
  Actor& at(std::uint16_t slot_index) { return s.actors.at(slot_index); }
};

}  // namespace qn::test
