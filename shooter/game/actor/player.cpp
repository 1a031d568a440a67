// Player ship (kind 1). The movement, firing and aiming of update_player and
// the muzzle and cone children belong to the ship's own module work.
#include "shooter/game/actor/actors.h"
#include "shooter/game/actor/kind_entries.h"
#include "shooter/game/task/game_state.h"

namespace qn {

bool init_player(GameState& state, std::uint16_t slot, const KindInit&) {
  Actor& a = state.actors.at(slot);
  a.hit_points = 1;
  a.team = 0x60;
  a.debris = 16;
  set_layer(state, slot, 2);
  Actor& b = state.actors.at(slot);
  free_anim(state.actors, b.sprite);
  b.sprite = find_pat(state.sheet_sprites, 0, 1) != nullptr ? Sprite::pat(0, 1) : Sprite::null();
  b.start_angle = 0;
  b.speed = 0.0f;
  set_work_i32(b, 4, 120);  // invulnerable
  b.color = 0xFFFFFFFF;
  b.team = 0;
  return true;
}

bool update_player(GameState&, std::uint16_t) { return true; }

void player_event(GameState& state, std::uint16_t slot, std::int32_t event, std::uint32_t value) {
  if (event != 1) return;
  Actor& a = state.actors.at(slot);
  const std::int32_t v = static_cast<std::int32_t>(value);
  const std::int16_t inv = v < 0 ? static_cast<std::int16_t>(-1) : static_cast<std::int16_t>(v);
  a.work[4] = (a.work[4] & 0xFFFF0000u) | static_cast<std::uint16_t>(inv);
  a.team = v != 0 ? 0 : 0x60;
  a.color = 0xFFFFFFFF;
}

void on_player_removed(GameState& state, std::uint16_t, bool game_effects) {
  if (game_effects && (state.game.flags & kGameBonusTime) != 0) state.game.bonus -= 1200;
  state.game.player.reset();
}

}  // namespace qn
