// Player ship (kind 1): set-up with the muzzle flash and aiming cone
// children, movement, firing in two weapon modes, aiming, invulnerability,
// events, removal and the replay record.
#include <cmath>

#include "shooter/game/actor/actors.h"
#include "shooter/game/actor/kind_entries.h"
#include "shooter/game/actor/player.h"
#include "shooter/game/task/game_state.h"

namespace qn {
namespace {

// Sets up the player's ship, runs its step and saves or restores it for a replay. init_player
// spawns the two child actors, then calls set_weapon_mode, which writes to both. Each
// update_player call moves the ship first, because aim, hit test and shots use the new position,
// and it returns false when the ship is killed. Mode, fire count and timers are 16-bit halves of
// the ship's work words. The aim lives in state.spawn.aim, where set_weapon_mode, update_aim and
// restore_player write it, so their order matters.
std::uint16_t low_half(std::uint32_t w) { return static_cast<std::uint16_t>(w & 0xFFFFu); }
// Replaces one half and keeps the other, since two counters share a word: with_low(0x00020005, 7)
// gives 0x00020007. Writing the whole word would wipe the neighbour.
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
  // A negative mode counts on from the stored one: 0 gives 1, and 1 gives 2, which the next line
  // turns into 0. An explicit mode of 2 or more also ends up as 0.
  const std::int32_t wanted = mode < 0 ? static_cast<std::int32_t>(low_half(a.work[kPlayerWeaponWord])) + 1 : mode;
  const std::int32_t stored = wanted < 2 ? wanted : 0;
  a.work[kPlayerWeaponWord] = with_high(with_low(a.work[kPlayerWeaponWord], static_cast<std::uint16_t>(stored)), 0);
  // init_player reads this back, so the next ship starts in the mode the last one used.
  state.spawn.kept_weapon_mode = stored;
  const std::uint32_t muzzle = a.work[kPlayerMuzzleWord];
  const std::uint32_t cone = a.work[kPlayerConeWord];
  // Child slots are the ship's own words; one past the pool is ignored.
  if (muzzle != 0 && muzzle < state.actors.actors.size()) state.actors.at(muzzle).angle = 0;
  // The cone is hidden in both modes first, and only mode 1 shows it again below.
  if (cone != 0 && cone < state.actors.actors.size()) state.actors.at(cone).color = 0;
  if (stored == 1) {
    if (cone != 0 && cone < state.actors.actors.size()) state.actors.at(cone).color = 0xAA00FF00;
    AimRecord& aim = state.spawn.aim;
    // The aim starts 140 units straight above the ship, the greatest distance update_aim allows.
    // Angle 0 and width 16 are what update_aim works out for that point. The last position is the
    // current one, so the next update adds no jump.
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
    // The old sprite may hold an animation slot. It has to be freed before the sprite is
    // overwritten, or the slot would stay taken.
    free_anim(pool, a.sprite);
    a.sprite = find_pat(state.sheet_sprites, 0, 1) != nullptr ? Sprite::pat(0, 1) : Sprite::null();
  }

  // With all animation slots taken this is a null sprite. The child is still spawned with it, and
  // free_anim ignores it.
  const Sprite flash = start_anim(pool, &anim_muzzle_flash());
  const auto muzzle = spawn_from_template(state, child_template(slot, kFlagAdditive, flash, 11));
  if (muzzle) {
    pool.at(*muzzle).color = 0;  // hidden until the ship fires
  } else {
    free_anim(pool, flash);  // no child holds it
  }
  const auto cone = spawn_from_template(state, child_template(slot, 0, Sprite::laser(), 1));

  Actor& a = pool.at(slot);
  // A failed spawn is stored as 0, which can't be a child because slot 0 is the root. Users of
  // these words test for 0 before they touch the child.
  a.work[kPlayerMuzzleWord] = muzzle.value_or(0);
  a.work[kPlayerConeWord] = cone.value_or(0);
  a.work[kPlayerWeaponWord] = with_high(a.work[kPlayerWeaponWord], 0);  // fire_count
  a.work[kPlayerTimerWord] = 0;                                       // switch and tap timers
  a.start_angle = 0;
  a.speed = 0.0f;
  const Transform& pos = a.position_tf();
  // Needs the child words stored above, because it resets the muzzle's angle and the cone's colour
  // through them. It also starts the aim from the ship's position.
  set_weapon_mode(state, slot, state.spawn.kept_weapon_mode, pos.tx(), pos.ty());

  Actor& b = pool.at(slot);
  // The ship can't be hit for its first 120 steps. Team 0 lasts that long: update_player puts 0x60
  // back when the count reaches 0.
  b.work[kPlayerInvulnerableWord] = with_low(b.work[kPlayerInvulnerableWord], 120);
  b.color = 0xFFFFFFFF;
  b.team = 0;
  return true;
}

namespace {

// Heading of the four direction bits (up, down, left, right); none for no
// bits or opposite pairs.
std::optional<std::int32_t> heading_of(std::uint16_t keys) {
  // Angles run clockwise with 1024 to a full turn and 0 pointing up, so right is 256, and up with
  // left is 896, or 128 short of a full turn.
  switch (keys & 0xF) {
    case 0x1: return 0;
    case 0x2: return 512;
    case 0x4: return 768;
    case 0x8: return 256;
    case 0x5: return 896;
    case 0x6: return 640;
    case 0x9: return 128;
    case 0xA: return 384;
    default: return std::nullopt;
  }
}

std::int32_t trunc_or(float v, std::int32_t fallback) {
  // The lower limit is the next float below -2^31, so -2^31 itself still passes. NaN fails both
  // comparisons and gives the fallback; casting it would be undefined.
  if (!(v > -2147483904.0f && v < 2147483648.0f)) return fallback;
  return static_cast<std::int32_t>(v);
}

std::int16_t half(std::uint32_t word, bool high) {
  return static_cast<std::int16_t>(high ? word >> 16 : word & 0xFFFF);
}

Actor* child_at(GameState& state, std::uint32_t slot) {
  if (slot == 0 || slot >= state.actors.actors.size()) return nullptr;
  return &state.actors.at(slot);
}

void fire_shot(GameState& state, float x, float y, std::int32_t start_angle) {
  // Works on a copy, so the position and angle of one shot don't stay in the stored template. A
  // negative angle wraps to 16 bits: -7 becomes 65529, the same direction modulo 1024.
  SpawnTemplate t = state.spawn.templates[0];
  t.x = x;
  t.y = y;
  t.start_angle = static_cast<std::uint16_t>(start_angle);
  spawn_from_template(state, t);
}

}  // namespace

void update_aim(AimRecord& aim, float x, float y, bool firing, float overflow_x, float overflow_y) {
  // While firing, the aim point travels with the ship, so angle and width stay locked. Otherwise
  // it stays where it is and the ship's movement swings the angle. Past 140 units it is pulled
  // along behind the ship.
  if (firing) {
    aim.aim_x += x - aim.last_x;
    aim.aim_y += y - aim.last_y;
  } else {
    // The overflow points back into the arena. A ship held at the left margin and pushed 7 further
    // left moves the aim 7 to the right, so the angle turns as if the ship had really moved.
    aim.aim_x += overflow_x;
    aim.aim_y += overflow_y;
    const float m = aim.aim_x - x;
    const float o = aim.aim_y - y;
    // Swapping the arguments and negating the vertical one puts angle 0 straight up and makes it
    // grow to the right, as in heading_of.
    const float r = static_cast<float>(std::atan2(static_cast<double>(m), static_cast<double>(-o)));
    float t = std::sqrt(m * m + o * o);
    if (t > 140.0f) {
      aim.aim_x = x + 140.0f * static_cast<float>(std::sin(static_cast<double>(r)));
      aim.aim_y = y - 140.0f * static_cast<float>(std::cos(static_cast<double>(r)));
      t = 140.0f;
    }
    // The factor is 1024 / (2 * pi). Angles to the left are negative and wrap: -100 becomes 65436,
    // which is 924 modulo 1024.
    aim.aim_angle = static_cast<std::uint16_t>(trunc_or(r * 162.97466f, 0));
    // The closer the aim point, the wider the spread: distance 0 gives 160, 70 gives 88 and 140
    // gives 16. The fallback of 160 makes the width 0.
    aim.aim_width = static_cast<std::uint16_t>(160 - trunc_or(t * 1.0285715f, 160));
  }
  const std::int32_t a = aim.aim_angle, w = aim.aim_width;
  // The edges lie at angle plus and minus width, 2048 units out. They are offsets, as the ship's
  // position is not added.
  aim.cone_a = {2048.0f * sine(a + w), -2048.0f * cosine(a + w)};
  aim.cone_c = {2048.0f * sine(a - w), -2048.0f * cosine(a - w)};
  // Stored in both branches. If only firing did it, the first firing step would add all the
  // movement made since the last shot.
  aim.last_x = x;
  aim.last_y = y;
}

bool update_player(GameState& state, std::uint16_t slot) {
  ActorPool& pool = state.actors;
  const std::uint16_t keys = state.battle_keys;
  const std::uint16_t edges = state.battle_edges;

  // 1. Movement inside the margin, remembering how far it pushed.
  float x = 0, y = 0, over_x = 0, over_y = 0;
  {
    Actor& a = pool.at(slot);
    Transform& pos = a.position_tf();
    x = pos.tx();
    y = pos.ty();
    if (const auto h = heading_of(keys)) {
      // The speed is spread over both axes by the heading, so diagonals are no faster: up and
      // right at 7 moves about 4.95 on each axis.
      const float speed = (keys & 0x200) ? 2.0f : 7.0f;
      x += sine(*h) * speed;
      y -= cosine(*h) * speed;
    }
    const float right = state.arena.hd ? state.arena.width - 16.0f : 624.0f;
    if (x < 16.0f) {
      // Positive at the left margin, negative at the right: x = 9 gives an overflow of 7 and x =
      // 16. update_aim relies on this sign.
      over_x = 16.0f - x;
      x = 16.0f;
    } else if (x > right) {
      over_x = right - x;
      x = right;
    }
    if (y < 32.0f) {
      over_y = 32.0f - y;
      y = 32.0f;
    } else if (y > 448.0f) {
      over_y = 448.0f - y;
      y = 448.0f;
    }
    pos.at(2, 0) = x;
    pos.at(2, 1) = y;
    a.flags |= kFlagMoved;
  }

  // 2. The tap timer narrows the spread right after a direction press.
  {
    Actor& a = pool.at(slot);
    std::int16_t tap = half(a.work[kPlayerTimerWord], true);
    // A press sets 8 and that same step already fires with the narrow spread, so it lasts eight
    // steps, counting 8 down to 1.
    if (edges & 0xF) tap = 8;
    else if (tap > 0) tap = static_cast<std::int16_t>(tap - 1);
    a.work[kPlayerTimerWord] = with_high(a.work[kPlayerTimerWord], static_cast<std::uint16_t>(tap));
  }

  // 3. Weapon switch.
  if (edges & 0x800) {
    // Runs after the movement and before update_aim, so the aim restarts at the ship's new
    // position. It also clears the fire count.
    set_weapon_mode(state, slot, -1, x, y);
    play_se(state, 12);
    Actor& a = pool.at(slot);
    a.work[kPlayerTimerWord] = with_low(a.work[kPlayerTimerWord], 30);
  }

  // 4. Aim.
  const bool firing = (keys & 0x100) != 0;
  update_aim(state.spawn.aim, x, y, firing, over_x, over_y);

  // 5. Invulnerability, then the ship's own hit test.
  {
    Actor& a = pool.at(slot);
    // Read as signed, because -1 is a state of its own: it isn't counted down and it isn't
    // hit-tested. Only exactly 0 lets the ship be hit.
    std::int16_t inv = half(a.work[kPlayerInvulnerableWord], false);
    if (inv > 0) {
      a.color = (state.frame_counter & 2) != 0 ? 0xFFFFFFFFu : 0u;
      inv = static_cast<std::int16_t>(inv - 1);
      a.work[kPlayerInvulnerableWord] = with_low(a.work[kPlayerInvulnerableWord], static_cast<std::uint16_t>(inv));
      // When the count runs out, the team changes before the hit test below, which already runs in
      // this same step.
      if (inv == 0) {
        a.team = 0x60;
        a.color = 0xFFFFFFFF;
      }
    }
    if (inv == 0 && (pool.hit_tests & 1) != 0) {
      const HitResult r = hit_test(pool, slot);
      if (r.hit) {
        // This books the death but doesn't remove the ship. Returning false skips firing and the
        // weapon-ready sound for this step.
        on_player_killed(state, r.target, slot);
        return false;
      }
    }
  }

  // 6. Firing.
  const std::uint32_t muzzle = pool.at(slot).work[kPlayerMuzzleWord];
  if (firing) {
    const std::uint16_t mode = static_cast<std::uint16_t>(pool.at(slot).work[kPlayerWeaponWord] & 0xFFFF);
    const std::int16_t tap = half(pool.at(slot).work[kPlayerTimerWord], true);
    std::int32_t d = 0;
    if (mode == 0) {
      // One offset of 0 to 7 serves both outer shots, so they start at equal distances left and
      // right of the ship.
      const float k = static_cast<float>(lcg_rand(state.seed) & 7);
      // After a tap, three shots leave within -7 to 8 of straight up; otherwise two leave within
      // -31 to 32.
      if (tap != 0) {
        fire_shot(state, x - k, y - 4.0f, -7 + static_cast<std::int32_t>(lcg_rand(state.seed) & 15));
        fire_shot(state, x + k, y - 4.0f, -7 + static_cast<std::int32_t>(lcg_rand(state.seed) & 15));
        fire_shot(state, x, y - 4.0f, -7 + static_cast<std::int32_t>(lcg_rand(state.seed) & 15));
      } else {
        fire_shot(state, x - k, y - 4.0f, -31 + static_cast<std::int32_t>(lcg_rand(state.seed) & 63));
        fire_shot(state, x + k, y - 4.0f, -31 + static_cast<std::int32_t>(lcg_rand(state.seed) & 63));
        // The result is dropped, but the draw keeps this branch at three random numbers like the
        // one above, so the seed moves on equally whether or not the tap timer runs.
        lcg_rand(state.seed);
      }
    } else {
      const std::int32_t a = state.spawn.aim.aim_angle;
      std::int32_t n = state.spawn.aim.aim_width;
      if (tap != 0) n >>= 1;
      // A replayed width below 1 gives no spread rather than a division by 0.
      if (n < 1) n = 1;
      const float sx = x + 4.0f * sine(a);
      const float sy = y - 4.0f * cosine(a);
      // The remainder is smaller than n in size. With angle 0 and n = 16, draws leaving 5 and 3
      // send the two shots to 5 and -3, one on each side of the aim.
      const std::int32_t r1 = static_cast<std::int16_t>(lcg_rand(state.seed)) % n;
      fire_shot(state, sx, sy, a + r1);
      const std::int32_t r2 = static_cast<std::int16_t>(lcg_rand(state.seed)) % n;
      fire_shot(state, sx, sy, a - r2);
      if (Actor* m = child_at(state, muzzle)) m->angle = static_cast<std::int16_t>(a);
      d = a;
    }
    EffectDesc& desc = state.spawn.effects[kEffectPlayerMuzzle];
    // The range is centred on d + 512, opposite to the firing direction, and reaches 200 to either
    // side. Mode 0 leaves d at 0, so it is centred straight down.
    desc.angle_min = static_cast<std::int16_t>(d + 312);
    desc.angle_max = static_cast<std::int16_t>(d + 712);
    spawn_actor(state, 8, 0, 0, x, y, 3, 0, KindInit::effect_desc(desc));
    Actor& a = pool.at(slot);
    const std::uint16_t count = static_cast<std::uint16_t>(a.work[kPlayerWeaponWord] >> 16);
    // Sounds on counts 0, 3, 6 and so on. Releasing fire resets the count to 0, so a new burst is
    // heard from its first step.
    if (count % 3 == 0) play_se(state, 16);
    Actor& b = pool.at(slot);
    b.work[kPlayerWeaponWord] = with_high(b.work[kPlayerWeaponWord], static_cast<std::uint16_t>(count + 1));
    if (Actor* m = child_at(state, muzzle)) m->color = 0xFFFFFFFF;
  } else {
    if (Actor* m = child_at(state, muzzle)) m->color = 0;
    Actor& a = pool.at(slot);
    a.work[kPlayerWeaponWord] = with_high(a.work[kPlayerWeaponWord], 0);
  }

  // 7. The weapon-ready sound after a switch.
  {
    Actor& a = pool.at(slot);
    std::int16_t timer = half(a.work[kPlayerTimerWord], false);
    // A switch in this step set 30 and is already counted here, so the sound comes on the 30th
    // update, switch step included. The timer doesn't hold back firing.
    if (timer > 0) {
      timer = static_cast<std::int16_t>(timer - 1);
      a.work[kPlayerTimerWord] = with_low(a.work[kPlayerTimerWord], static_cast<std::uint16_t>(timer));
      if (timer == 0) play_se(state, (a.work[kPlayerWeaponWord] & 0xFFFF) == 0 ? 13 : 14);
    }
  }
  return true;
}

void restore_player(GameState& state, std::uint16_t slot, const PlayerRecord& record) {
  Actor& a = state.actors.at(slot);
  Transform& pos = a.position_tf();
  pos.at(2, 0) = record.x;
  pos.at(2, 1) = record.y;
  a.flags |= kFlagMoved;
  // Has to come before the aim fields are written, because entering mode 1 resets the aim and
  // would overwrite the recorded values.
  set_weapon_mode(state, slot, record.weapon_mode, record.x, record.y);
  AimRecord& aim = state.spawn.aim;
  aim.aim_x = record.aim_x;
  aim.aim_y = record.aim_y;
  // The last position must match the restored one, or the next update_aim while firing would shift
  // the aim by the jump. The cone points are rebuilt by that call.
  aim.last_x = record.x;
  aim.last_y = record.y;
  aim.aim_angle = record.aim_angle;
  aim.aim_width = record.aim_width;
}

// Holds what restore_player needs and no more: the last aim position follows from x and y. Timers,
// fire count and invulnerability are not recorded.
PlayerRecord player_record(const GameState& state, std::uint16_t slot) {
  const Actor& a = state.actors.at(slot);
  const Transform& pos = a.position_tf();
  const AimRecord& aim = state.spawn.aim;
  PlayerRecord r;
  r.x = pos.tx();
  r.y = pos.ty();
  r.weapon_mode = static_cast<std::int32_t>(a.work[kPlayerWeaponWord] & 0xFFFFu);
  r.aim_x = aim.aim_x;
  r.aim_y = aim.aim_y;
  r.aim_angle = aim.aim_angle;
  r.aim_width = aim.aim_width;
  return r;
}

void player_event(GameState& state, std::uint16_t slot, std::int32_t event, std::uint32_t value) {
  if (event != 1) return;
  Actor& a = state.actors.at(slot);
  const std::int32_t v = static_cast<std::int32_t>(value);
  // Any negative value becomes -1, which update_player neither counts down nor hit-tests, so the
  // ship stays invulnerable until another event. A value of 0 makes it vulnerable at once.
  const std::int16_t inv = v < 0 ? static_cast<std::int16_t>(-1) : static_cast<std::int16_t>(v);
  a.work[kPlayerInvulnerableWord] = with_low(a.work[kPlayerInvulnerableWord], static_cast<std::uint16_t>(inv));
  a.team = v != 0 ? 0 : 0x60;
  // Undoes the blinking, which may have left the ship at colour 0 when the event arrives.
  a.color = 0xFFFFFFFF;
}

void on_player_removed(GameState& state, std::uint16_t, bool game_effects) {
  if (game_effects && (state.game.flags & kGameBonusTime) != 0) state.game.bonus -= 1200;
  // The player reference is cleared whether or not game effects apply; only the bonus depends on
  // them.
  state.game.player.reset();
}

}  // namespace qn
