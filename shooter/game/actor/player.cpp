// Player ship (kind 1): its set-up with the muzzle flash and aiming cone
// children, the weapon mode, its events and its removal. The per-step
// movement, firing and aiming of update_player belong to the ship's own work.
#include "shooter/game/actor/actors.h"
#include "shooter/game/actor/kind_entries.h"
#include "shooter/game/actor/player.h"
#include "shooter/game/task/game_state.h"

namespace qn {
namespace {

std::uint16_t low_half(std::uint32_t w) { return static_cast<std::uint16_t>(w & 0xFFFFu); }
std::uint32_t with_low(std::uint32_t w, std::uint16_t v) { return (w & 0xFFFF0000u) | v; }
std::uint32_t with_high(std::uint32_t w, std::uint16_t v) { return (w & 0xFFFFu) | (static_cast<std::uint32_t>(v) << 16); }

SpawnTemplate child_template(std::uint16_t parent, std::uint32_t flags, Sprite sprite, std::uint16_t layer) {
  SpawnTemplate t;
  t.mode = 1;
  t.parent = parent;
  t.flags = flags;
  t.color = 0xFFFFFFFF;
  t.sprite = sprite;
  t.layer = layer;
  t.team = 0;
  t.hit_points = 1;
  return t;
}

}  // namespace

void set_weapon_mode(GameState& state, std::uint16_t slot, std::int32_t mode, float x, float y) {
  Actor& a = state.actors.at(slot);
  const std::int32_t wanted = mode < 0 ? static_cast<std::int32_t>(low_half(a.work[kPlayerWeaponWord])) + 1 : mode;
  const std::int32_t stored = wanted < 2 ? wanted : 0;
  a.work[kPlayerWeaponWord] = with_high(with_low(a.work[kPlayerWeaponWord], static_cast<std::uint16_t>(stored)), 0);
  state.spawn.kept_weapon_mode = stored;
  const std::uint32_t muzzle = a.work[kPlayerMuzzleWord];
  const std::uint32_t cone = a.work[kPlayerConeWord];
  // Child slots are the ship's own words; one past the pool is ignored.
  if (muzzle != 0 && muzzle < state.actors.actors.size()) state.actors.at(muzzle).angle = 0;
  if (cone != 0 && cone < state.actors.actors.size()) state.actors.at(cone).color = 0;
  if (stored == 1) {
    if (cone != 0 && cone < state.actors.actors.size()) state.actors.at(cone).color = 0xAA00FF00;
    AimRecord& aim = state.spawn.aim;
    aim.aim_x = x;
    aim.aim_y = y - 140.0f;
    aim.last_x = x;
    aim.last_y = y;
    aim.aim_angle = 0;
    aim.aim_width = 16;
  }
}

bool init_player(GameState& state, std::uint16_t slot, const KindInit&) {
  ActorPool& pool = state.actors;
  {
    Actor& a = pool.at(slot);
    a.hit_points = 1;
    a.team = 0x60;
    a.debris = 16;
  }
  set_layer(state, slot, 2);
  {
    Actor& a = pool.at(slot);
    free_anim(pool, a.sprite);
    a.sprite = find_pat(state.sheet_sprites, 0, 1) != nullptr ? Sprite::pat(0, 1) : Sprite::null();
  }

  const Sprite flash = start_anim(pool, &anim_muzzle_flash());
  const auto muzzle = spawn_from_template(state, child_template(slot, kFlagAdditive, flash, 11));
  if (muzzle) {
    pool.at(*muzzle).color = 0;  // hidden until the ship fires
  } else {
    free_anim(pool, flash);  // no child holds it
  }
  const auto cone = spawn_from_template(state, child_template(slot, 0, Sprite::laser(), 1));

  Actor& a = pool.at(slot);
  a.work[kPlayerMuzzleWord] = muzzle.value_or(0);
  a.work[kPlayerConeWord] = cone.value_or(0);
  a.work[kPlayerWeaponWord] = with_high(a.work[kPlayerWeaponWord], 0);  // fire_count
  a.work[kPlayerTimerWord] = 0;                                       // switch and tap timers
  a.start_angle = 0;
  a.speed = 0.0f;
  const Transform& pos = a.position_tf();
  set_weapon_mode(state, slot, state.spawn.kept_weapon_mode, pos.tx(), pos.ty());

  Actor& b = pool.at(slot);
  b.work[kPlayerInvulnerableWord] = with_low(b.work[kPlayerInvulnerableWord], 120);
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
  a.work[kPlayerInvulnerableWord] = with_low(a.work[kPlayerInvulnerableWord], static_cast<std::uint16_t>(inv));
  a.team = v != 0 ? 0 : 0x60;
  a.color = 0xFFFFFFFF;
}

void on_player_removed(GameState& state, std::uint16_t, bool game_effects) {
  if (game_effects && (state.game.flags & kGameBonusTime) != 0) state.game.bonus -= 1200;
  state.game.player.reset();
}

}  // namespace qn
