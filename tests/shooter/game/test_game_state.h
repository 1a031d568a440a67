#pragma once
// The bare game state the battle and record tests build on: a fresh pool and
// audio handle, sheet patterns for sheets 0-2 (8x8 hit boxes), the spawn
// templates and the first boss of an empty plan.
#include <cstdint>

#include "shooter/game/actor/actors.h"
#include "shooter/game/actor/kinds.h"
#include "shooter/game/task/game_state.h"

namespace qn::test {

inline void set_up_test_game(GameState& s) {
  s.actors = new_actor_pool();
  s.audio = AudioEngine(40);
  s.sheet_sprites.rows.assign(6, {});
  for (std::uint8_t sheet = 0; sheet < 3; ++sheet) {
    for (std::uint16_t id = 0; id < 70; ++id) {
      PatSprite p;
      p.found = 1;
      p.sprite = 1000u + sheet * 100u + id;
      p.half_w = 8;
      p.half_h = 8;
      s.sheet_sprites.rows[sheet].push_back(p);
    }
  }
  init_spawn_templates(s);
  s.boss = new_boss(Plan{});
  reset_boss(s.boss, s.seed);
}

}  // namespace qn::test
