// Boss core (kind 32), structures (33, 34) and hatch (35). The core's
// command machine and the structures' set-up belong to the boss module work;
// the hatch is complete here.
#include "shooter/game/actor/actors.h"
#include "shooter/game/actor/kind_entries.h"
#include "shooter/game/task/game_state.h"

namespace qn {

bool init_core(GameState& state, std::uint16_t slot, const KindInit& init) {
  if (init.tag != 9) return false;
  state.spawn.core_present = 1;
  state.spawn.core_slot = slot;
  return true;
}

bool update_core(GameState&, std::uint16_t) { return true; }
void core_event(GameState&, std::uint16_t, std::int32_t, std::uint32_t) {}

void on_core_removed(GameState& state, std::uint16_t, bool game_effects) {
  if (game_effects && (state.game.flags & kGameOver) == 0) {
    // The core's points are scored here (score_destruction) with the boss work.
    state.stage_phase = 40;
    state.phase_counter = 0;
  }
  state.spawn.core_present = 0;
}

void on_core_child_lost(GameState&, std::uint16_t, std::uint16_t) {}

bool init_structure(GameState&, std::int32_t, std::uint16_t, const KindInit&) { return true; }
bool update_structure(GameState&, std::uint16_t) { return true; }
void structure_event(GameState&, std::uint16_t, std::int32_t, std::uint32_t) {}
void on_structure_removed(GameState&, std::uint16_t, bool) {
  // With game effects the structure's points are scored (score_destruction).
}
void on_structure_child_lost(GameState&, std::uint16_t, std::uint16_t) {}

bool init_hatch(GameState& state, std::uint16_t slot, const KindInit& init) {
  Actor& a = state.actors.at(slot);
  a.hit_points = 1;
  a.team = 0;
  set_layer(state, slot, 4);
  Actor& h = state.actors.at(slot);
  const std::uint32_t part = init.tag == 9 ? init.value : 0;
  Boss& boss = state.boss;
  // The part slot indexes the boss's table; one outside it counts as depth 0.
  const std::int32_t depth = part < boss.slots.size() ? boss.slots[part].depth : 0;
  set_work_i32(h, 0, static_cast<std::int32_t>(part));
  const std::int16_t burst_scale = static_cast<std::int16_t>((boss.depth_limit - depth) * 4);
  const std::int16_t rings = depth < boss.max_depth / 2 ? 1 : 0;
  h.work[1] = static_cast<std::uint32_t>(static_cast<std::uint16_t>(burst_scale)) << 16;  // burst 0
  h.work[2] = static_cast<std::uint32_t>(static_cast<std::uint16_t>(rings)) << 16;        // aim 0
  boss.hatch_count += 1;
  return true;
}

// Hatch work: 0 part slot; 1 burst steps left (low), burst scale (high);
// 2 aim of the next burst shot (low), rings allowed (high).
bool update_hatch(GameState& state, std::uint16_t slot) {
  Actor& h = state.actors.at(slot);
  const Boss& boss = state.boss;
  std::uint16_t burst = static_cast<std::uint16_t>(h.work[1] & 0xFFFF);
  const std::int16_t burst_scale = static_cast<std::int16_t>(h.work[1] >> 16);
  std::uint16_t aim = static_cast<std::uint16_t>(h.work[2] & 0xFFFF);
  const std::int16_t rings = static_cast<std::int16_t>(h.work[2] >> 16);
  const float x = h.screen.tx(), y = h.screen.ty();
  const std::uint32_t part = h.work[0];
  if (burst != 0) {
    if (burst % 4 == 0) {
      SpawnTemplate t = state.spawn.templates[1];
      t.x = x;
      t.y = y;
      t.start_angle = aim;
      t.speed = 6.0f;
      t.work0 = part;
      spawn_from_template(state, t);
      play_se(state, 17);
      aim = static_cast<std::uint16_t>(aim + 20);
    }
    burst = static_cast<std::uint16_t>(burst - 1);
  } else {
    const std::uint32_t phase = state.actors.at(slot).age % 360;
    if (phase == 60 || phase == 120 || phase == 180) {
      aim = static_cast<std::uint16_t>(lcg_rand(state.seed) & 1023);
      std::int32_t g = 0;
      if (boss.parts_at_start != 0) {
        g = static_cast<std::int32_t>(static_cast<std::int64_t>(boss.parts_at_start - boss.parts_alive) * burst_scale /
                                      boss.parts_at_start);
      }
      if (boss.hatch_count != 0) g /= boss.hatch_count;
      burst = static_cast<std::uint16_t>(g >= 13 ? g : 12);
    } else if ((phase == 240 || phase == 270 || phase == 300) && rings == 1 && boss.hatch_count < 3 &&
               boss.parts_at_start != 0 &&
               static_cast<std::int64_t>(boss.parts_alive) * 100 / boss.parts_at_start < 50) {
      const std::uint32_t r = lcg_rand(state.seed) & 63;
      SpawnTemplate t = state.spawn.templates[1];
      t.x = x;
      t.y = y;
      t.speed = 4.0f;
      for (std::uint32_t k = 0; k < 16; ++k) {
        t.start_angle = static_cast<std::uint16_t>(r + 64 * k);
        spawn_from_template(state, t);
        play_se(state, 22);
      }
    }
  }
  Actor& done = state.actors.at(slot);
  done.work[1] = burst | static_cast<std::uint32_t>(static_cast<std::uint16_t>(burst_scale)) << 16;
  done.work[2] = aim | static_cast<std::uint32_t>(static_cast<std::uint16_t>(rings)) << 16;
  return true;
}

void on_hatch_removed(GameState& state, std::uint16_t, bool) { state.boss.hatch_count -= 1; }

}  // namespace qn
