// Effect kinds: particles (8), explosions (16-20), the flare (22) and the
// trail emitter (23). Every random choice draws from the game's generator
// in the order written here; replays depend on it.
#include <algorithm>

#include "shooter/game/actor/actors.h"
#include "shooter/game/actor/kind_entries.h"
#include "shooter/game/enm/battle/battle_scene.h"
#include "shooter/game/task/game_state.h"

namespace qn {
namespace {

constexpr std::int16_t kBusy = 700;  // from this many live actors, fewer particles

std::uint32_t draw(GameState& s) { return lcg_rand(s.seed); }

// A picture that is not in the sheets becomes the Null sprite, which draws nothing, so the effect
// still runs without it.
Sprite pat_or_null(const GameState& s, std::uint8_t sheet, std::uint16_t id) {
  return find_pat(s.sheet_sprites, sheet, id) != nullptr ? Sprite::pat(sheet, id) : Sprite::null();
}

// The actor's own position (relative row for actors that follow a parent).
std::array<float, 2> position(const GameState& s, std::uint16_t slot) {
  const Transform& t = s.actors.at(slot).position_tf();
  return {t.tx(), t.ty()};
}

std::optional<std::uint16_t> spawn_free(GameState& s, std::int32_t kind, float x, float y, std::uint16_t layer,
                                        const KindInit& init = KindInit::none()) {
  return spawn_actor(s, kind, 0, 0, x, y, layer, 0, init);
}

// Another explosion set up inside this one plays no sound of its own.
void spawn_nested(GameState& s, std::int32_t kind, float x, float y, std::uint16_t layer) {
  // A depth instead of a flag lets explosions nest: a medium one inside a large one raises it
  // again for its own small one, and the sound stays off until the outermost call has lowered it.
  s.spawn.effect_depth += 1;
  spawn_free(s, kind, x, y, layer);
  s.spawn.effect_depth -= 1;
}

// A template spawn that carries an animation frees it when no slot is found.
std::optional<std::uint16_t> spawn_animated(GameState& s, const SpawnTemplate& t) {
  auto slot = spawn_from_template(s, t);
  // start_anim has already claimed a slot for the template, and without an actor nothing else
  // would give it back.
  if (!slot) free_anim(s.actors, t.sprite);
  return slot;
}

void spawn_shards(GameState& s, float x, float y) {
  SpawnTemplate t = s.spawn.templates[9];
  t.x = x;
  t.y = y;
  for (std::int32_t k = 0; k < 48; ++k) {
    // 48 directions spread over a full turn of 1024 units: k 1 gives 21, k 12 gives 256, k 47
    // gives 1002. Working from k each time keeps the rounding from adding up.
    t.start_angle = static_cast<std::uint16_t>(1024 * k / 48);
    spawn_from_template(s, t);
  }
}

void spawn_offset(GameState& s, std::int32_t kind, float x, float y, std::uint16_t layer, std::uint32_t xmask,
                  std::int32_t xoff) {
  // The first number drawn moves y and the second moves x. Swapping them would change recorded
  // replays. With mask 127 and offset 64, both shifts lie between -64 and 63.
  const std::uint32_t p = draw(s);
  const std::uint32_t q = draw(s);
  spawn_nested(s, kind, x + static_cast<float>(static_cast<std::int32_t>(q & xmask) - xoff),
               y + static_cast<float>(static_cast<std::int32_t>(p & 127) - 64), layer);
}

std::uint32_t grey(std::int32_t b) {
  // Only the low byte counts: 126 gives 0xFF7E7E7E, while a negative brightness would wrap to a
  // light grey.
  const std::uint32_t v = static_cast<std::uint32_t>(b) & 0xFFu;
  return 0xFF000000u | v << 16 | v << 8 | v;
}

// Kinds 19 and 20: words 0-2 the pieces, word 3 spins 0 and 1, word 4 spin
// 2 (low) and the brightness (high), word 5 the core picture (kind 20).
struct Pieces {
  // 0 marks a piece that found no slot. The code that uses the pieces skips it.
  std::array<std::uint32_t, 3> slot{};
  std::array<std::int16_t, 3> spin{};
};

// Spawns three pieces that follow the parent, each with a random start angle and spin. The caller
// must store the result with store_pieces, or turn_pieces cannot find them.
Pieces spawn_three_pieces(GameState& s, std::uint16_t parent, std::int16_t spin_base) {
  SpawnTemplate t = s.spawn.templates[10];
  t.mode = 1;
  t.parent = parent;
  t.layer = 7;
  Pieces out;
  for (int i = 0; i < 3; ++i) {
    // The pieces start 300 units apart with up to 127 units of scatter, so the second one starts
    // between 300 and 427.
    t.angle = static_cast<std::int16_t>(static_cast<std::int32_t>(draw(s) & 127) + 300 * i);
    out.slot[static_cast<std::size_t>(i)] = spawn_from_template(s, t).value_or(0);
    // These two numbers are drawn even if the piece found no slot, so a full pool does not skip
    // them.
    const std::uint32_t p = draw(s);
    const std::uint32_t q = draw(s);
    // With spin_base 2 the speed is 2 to 9, and the lowest bit of p picks the direction. Both
    // callers pass at least 1, so a piece never stands still.
    std::int32_t spin = spin_base + static_cast<std::int32_t>(q & 7);
    if (p % 2 == 0) spin = -spin;
    out.spin[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(spin);
  }
  return out;
}

void store_pieces(Actor& a, const Pieces& p, std::int16_t brightness) {
  a.work[0] = p.slot[0];
  a.work[1] = p.slot[1];
  a.work[2] = p.slot[2];
  // Going through uint16_t first stops the sign of a negative spin from filling the upper half:
  // spins -3 and 5 pack to 0x0005FFFD.
  a.work[3] = static_cast<std::uint16_t>(p.spin[0]) | static_cast<std::uint32_t>(static_cast<std::uint16_t>(p.spin[1])) << 16;
  a.work[4] = static_cast<std::uint16_t>(p.spin[2]) | static_cast<std::uint32_t>(static_cast<std::uint16_t>(brightness)) << 16;
}

Pieces load_pieces(const Actor& a) {
  Pieces p;
  p.slot = {a.work[0], a.work[1], a.work[2]};
  p.spin = {static_cast<std::int16_t>(a.work[3] & 0xFFFF), static_cast<std::int16_t>(a.work[3] >> 16),
            static_cast<std::int16_t>(a.work[4] & 0xFFFF)};
  return p;
}

std::int16_t brightness_of(const Actor& a) { return static_cast<std::int16_t>(a.work[4] >> 16); }
void set_brightness(Actor& a, std::int16_t b) {
  // The lower half holds spin 2 and has to survive the change of brightness.
  a.work[4] = (a.work[4] & 0xFFFFu) | static_cast<std::uint32_t>(static_cast<std::uint16_t>(b)) << 16;
}

// Each live piece turns by its spin and takes the grey of the brightness.
void turn_pieces(GameState& s, std::uint16_t slot) {
  const Pieces p = load_pieces(s.actors.at(slot));
  const std::uint32_t colour = grey(brightness_of(s.actors.at(slot)));
  for (std::size_t i = 0; i < 3; ++i) {
    if (p.slot[i] == 0 || p.slot[i] >= s.actors.actors.size()) continue;
    Actor& piece = s.actors.at(p.slot[i]);
    piece.angle = static_cast<std::int16_t>(piece.angle + p.spin[i]);
    piece.color = colour;
  }
}

// Kind 8 work: 0 colour animation on, 1 lifetime, 2 scale step (f32),
// 3-4 current colour (4 x i16), 5-6 colour step (4 x i16).
std::array<std::int16_t, 4> halves(const Actor& a, int first) {
  const std::uint32_t w0 = a.work[static_cast<std::size_t>(first)], w1 = a.work[static_cast<std::size_t>(first + 1)];
  return {static_cast<std::int16_t>(w0 & 0xFFFF), static_cast<std::int16_t>(w0 >> 16),
          static_cast<std::int16_t>(w1 & 0xFFFF), static_cast<std::int16_t>(w1 >> 16)};
}
void set_halves(Actor& a, int first, const std::array<std::int16_t, 4>& v) {
  auto pack = [](std::int16_t lo, std::int16_t hi) {
    return static_cast<std::uint32_t>(static_cast<std::uint16_t>(lo)) | static_cast<std::uint32_t>(static_cast<std::uint16_t>(hi)) << 16;
  };
  a.work[static_cast<std::size_t>(first)] = pack(v[0], v[1]);
  a.work[static_cast<std::size_t>(first + 1)] = pack(v[2], v[3]);
}
std::uint32_t pack_color(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t alpha) {
  return (alpha & 0xFF) << 24 | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
}

float ranged(GameState& s, float lo, float hi) {
  // Equal bounds return without a draw, so a description with fixed values uses fewer random
  // numbers. Otherwise t runs from 0 to 1023/1024: between 2 and 4, low bits of 512 give 3.
  if (lo == hi) return lo;
  const float t = static_cast<float>(draw(s) & 1023) / 1024.0f;
  return lo + t * (hi - lo);
}

}  // namespace

// Sets up a particle from the description in init, or from the default one if init carries none.
// The random draws come in the order angle, speed, scale, and update_particle works from the words
// stored at the end.
bool init_particle(GameState& s, std::uint16_t slot, const KindInit& init) {
  const EffectDesc d = init.is_effect() ? init.effect : s.spawn.effects[kEffectDefault];
  // The old sprite may own an animation slot, so it is released before it is overwritten.
  free_anim(s.actors, s.actors.at(slot).sprite);
  Actor& a = s.actors.at(slot);
  a.sprite = d.sprite;
  if (d.angle_min != d.angle_max) {
    const std::int32_t p = static_cast<std::int32_t>(draw(s));
    a.start_angle = static_cast<std::uint16_t>(d.angle_min + p % (d.angle_max - d.angle_min));
  } else {
    a.start_angle = static_cast<std::uint16_t>(d.angle_min);
  }
  a.speed = ranged(s, d.speed_min, d.speed_max);
  a.scale = ranged(s, d.scale_min, d.scale_max);
  a.hit_points = 1;
  a.flags |= d.flags;
  a.team = 0;
  a.acceleration = d.acceleration;
  a.color = pack_color(d.color[0], d.color[1], d.color[2], d.color[3]);
  // Without a lifetime, a shrinking scale or a falling alpha, update_particle has no way to finish
  // the particle, so stopping has to remove it.
  if (d.lifetime == 0 && d.scale_step >= 0.0f && d.color_step[3] >= 0) a.flags |= kFlagRemoveWhenStopped;
  // One non-zero step is enough to turn the colour animation on. Words 3 to 6 are written only in
  // that case, and update_particle reads them only when word 0 is set.
  const bool animated = d.color_step != std::array<std::int16_t, 4>{};
  a.work[0] = animated ? 1 : 0;
  if (animated) {
    set_halves(a, 3, {static_cast<std::int16_t>(d.color[0]), static_cast<std::int16_t>(d.color[1]),
                      static_cast<std::int16_t>(d.color[2]), static_cast<std::int16_t>(d.color[3])});
    set_halves(a, 5, d.color_step);
  }
  set_work_i32(a, 1, d.lifetime);
  set_work_f32(a, 2, d.scale_step);
  return true;
}

// Returns false when the particle is done: its age has passed the lifetime, its scale has gone
// below 0, or its animated alpha has reached 0.
bool update_particle(GameState& s, std::uint16_t slot) {
  Actor& a = s.actors.at(slot);
  const std::int32_t lifetime = work_i32(a, 1);
  // A lifetime of 0 means no limit. With 10, age 10 still passes and age 11 ends it.
  if (lifetime != 0 && lifetime < a.age) return false;
  const float step = work_f32(a, 2);
  if (step != 0.0f) {
    a.scale += step;
    // A matrix angle that differs makes the update rebuild the rotation.
    a.matrix_angle = static_cast<std::int16_t>(a.angle + 4096);
    if (a.scale < 0.0f) return false;
  }
  if (a.work[0] != 0) {
    std::array<std::int16_t, 4> c = halves(a, 3);
    const std::array<std::int16_t, 4> d = halves(a, 5);
    for (std::size_t i = 0; i < 4; ++i) {
      // Clamping lets a channel rest at 0 or 255 instead of wrapping. Alpha 255 with step -50 goes
      // 205, 155, 105, 55, 5, 0 and ends on the sixth update.
      if (d[i] != 0) c[i] = static_cast<std::int16_t>(std::clamp<std::int32_t>(c[i] + d[i], 0, 255));
    }
    set_halves(a, 3, c);
    if (c[3] == 0) return false;
    a.color = pack_color(static_cast<std::uint32_t>(c[0]), static_cast<std::uint32_t>(c[1]),
                         static_cast<std::uint32_t>(c[2]), static_cast<std::uint32_t>(c[3]));
  }
  return true;
}

bool init_player_explosion(GameState& s, std::uint16_t slot) {
  s.spawn.effect_depth += 1;
  Actor& a = s.actors.at(slot);
  a.hit_points = 1;
  a.team = 0;
  const auto [x, y] = position(s, slot);
  spawn_free(s, 18, x, y, 8);
  s.spawn.effect_depth -= 1;
  spawn_shards(s, x, y);
  // The depth is back at its old value here, so this explosion is heard unless it was itself
  // spawned inside another one.
  if (s.spawn.effect_depth == 0) play_se(s, 6);
  return true;
}

void on_player_explosion_removed(GameState& s, std::uint16_t, bool game_effects) {
  // Respawning depends on the flag, so a removal without game effects brings no player back. The
  // boss counterpart ignores the flag.
  if (game_effects) respawn_player(s);
}

bool init_small_explosion(GameState& s, std::uint16_t slot) {
  const Sprite anim = start_anim(s.actors, &anim_small_explosion());
  Actor& a = s.actors.at(slot);
  a.sprite = anim;
  a.hit_points = 1;
  a.team = 0;
  a.start_angle = 512;
  a.speed = 8.0f;
  set_layer(s, slot, 9);
  const auto [x, y] = position(s, slot);
  // The number is settled before the loop, so the particles spawned here do not change it.
  const int count = s.actors.live_count >= kBusy ? 2 : 8;
  const KindInit particle = KindInit::effect_desc(s.spawn.effects[kEffectSmallExplosion]);
  for (int i = 0; i < count; ++i) spawn_free(s, 8, x, y, 9, particle);
  if (s.spawn.effect_depth == 0) play_se(s, 0);
  return true;
}

bool init_medium_explosion(GameState& s, std::uint16_t slot) {
  Actor& a = s.actors.at(slot);
  a.hit_points = 1;
  a.team = 0;
  set_layer(s, slot, 8);
  const auto [x, y] = position(s, slot);
  // The small explosion inside is spawned with the depth raised, so just the medium sound below is
  // heard.
  spawn_nested(s, 17, x, y, 9);
  if (s.spawn.effect_depth == 0) play_se(s, 1);
  return true;
}

// Adds a scattered small explosion at ages 4, 8 and 12, throws sparks up to age 5 and returns
// false at age 13. The scattered explosion comes before the sparks, which fixes the order of their
// random draws.
bool update_medium_explosion(GameState& s, std::uint16_t slot) {
  const std::uint16_t age = s.actors.at(slot).age;
  const auto [x, y] = position(s, slot);
  if (age == 4 || age == 8 || age == 12) spawn_offset(s, 17, x, y, 9, 127, 64);
  if (age == 13) return false;
  if (age <= 5) {
    SpawnTemplate t = s.spawn.templates[8];
    t.x = x;
    t.y = y;
    t.layer = 8;
    t.acceleration = -0.1f;
    const int count = s.actors.live_count >= kBusy ? 1 : 4;
    for (int i = 0; i < count; ++i) {
      t.start_angle = static_cast<std::uint16_t>(draw(s) & 1023);
      // Each spark needs its own animation slot. Drawing steps the slot, so a shared one would run
      // faster with every spark that used it.
      t.sprite = start_anim(s.actors, &anim_spark());
      // Speeds run from 1 to 8, and the negative acceleration set above slows the sparks down.
      t.speed = static_cast<float>((draw(s) & 7) + 1);
      spawn_animated(s, t);
    }
  }
  return true;
}

bool init_large_explosion(GameState& s, std::uint16_t slot) {
  Actor& a = s.actors.at(slot);
  a.hit_points = 1;
  a.team = 0;
  set_layer(s, slot, 8);
  const auto [x, y] = position(s, slot);
  // The 48 shards are left out altogether when the pool is busy; the three pieces are spawned
  // regardless.
  if (s.actors.live_count < kBusy) spawn_shards(s, x, y);
  const Pieces p = spawn_three_pieces(s, slot, 2);
  // 126 is a multiple of 3, so the steps of 3 in update_large_explosion would meet 0 exactly and
  // not go below it, where grey would wrap to a light tone.
  store_pieces(s.actors.at(slot), p, 126);
  spawn_nested(s, 18, x, y, 8);
  if (s.spawn.effect_depth == 0) play_se(s, 2);
  return true;
}

bool update_large_explosion(GameState& s, std::uint16_t slot) {
  Actor& a = s.actors.at(slot);
  const std::int16_t b = brightness_of(a);
  if (b > 0) set_brightness(a, static_cast<std::int16_t>(b - 3));
  // The brightness is lowered first so that the pieces take the new grey in the same update.
  turn_pieces(s, slot);
  const std::uint16_t age = s.actors.at(slot).age;
  const auto [x, y] = position(s, slot);
  if (age == 4 || age == 8 || age == 12) spawn_offset(s, 18, x, y, 8, 127, 64);
  return age != 36;
}

bool init_boss_explosion(GameState& s, std::uint16_t slot) {
  {
    Actor& a = s.actors.at(slot);
    a.sprite = pat_or_null(s, 0, 32);
  }
  const std::uint32_t p = draw(s);
  const std::uint32_t q = draw(s);
  Actor& a = s.actors.at(slot);
  a.angle = static_cast<std::int16_t>(static_cast<std::int32_t>(p & 63) - 32);
  // A negative start angle wraps in 16 bits: -1 becomes 65535. 65536 is a multiple of the 1024
  // units in a turn, so the direction is unchanged.
  a.start_angle = static_cast<std::uint16_t>(static_cast<std::int32_t>(q & 127) - 64);
  a.hit_points = 1;
  a.team = 0;
  a.speed = 2.0f;
  a.acceleration = -0.02f;
  set_layer(s, slot, 4);
  // The core picture inside the explosion follows it.
  SpawnTemplate t;
  t.mode = 1;
  t.parent = slot;
  t.color = 0xFFC06000;
  t.sprite = pat_or_null(s, 1, 1);
  t.layer = 4;
  t.hit_points = 1;
  // Word 5 keeps the core picture for update_boss_explosion to recolour and later remove; 0 means
  // that it found no slot.
  s.actors.at(slot).work[5] = spawn_from_template(s, t).value_or(0);
  if (s.spawn.effect_depth == 0) play_se(s, 2);
  // This reference lasts until on_boss_explosion_removed resets it, so the battle sees the
  // explosion as the boss in the meantime.
  s.game.boss = slot;
  return true;
}

// Runs the explosion by age. Until 149 the core flickers and small explosions go off around it,
// with pieces glowing up from 91. At 150 the parts are removed and a large explosion takes over,
// two more follow at 165 and 180, and 270 returns false. Steps are tied to exact ages, so a
// skipped age would skip its step.
bool update_boss_explosion(GameState& s, std::uint16_t slot) {
  const std::uint16_t age = s.actors.at(slot).age;
  const auto [x, y] = position(s, slot);
  // At these ages the explosion gets a new heading and tilt and is pushed off at speed 2 again,
  // slowing as before.
  if (age == 50 || age == 80) {
    const std::uint32_t p = draw(s);
    const std::uint32_t q = draw(s);
    Actor& a = s.actors.at(slot);
    a.angle = static_cast<std::int16_t>(static_cast<std::int32_t>(p & 127) - 64);
    a.start_angle = static_cast<std::uint16_t>((q & 511) + 256);
    a.speed = 2.0f;
    a.acceleration = -0.02f;
    spawn_free(s, 18, x, y, 8);
  }
  if (age == 90) {
    const Pieces p = spawn_three_pieces(s, slot, 1);
    for (std::uint32_t piece : p.slot) {
      // Colour 0 has no alpha, so the new pieces stay invisible until turn_pieces colours them at
      // age 91.
      if (piece != 0) s.actors.at(piece).color = 0;
    }
    store_pieces(s.actors.at(slot), p, 0);
  }
  if (age == 100) play_se(s, 4);
  // The white of age 110 is cleared at 113; the one of age 120 lasts until the fade at 123 starts
  // again from alpha 0.
  if (age == 110 || age == 120) {
    s.screen_fade.current = {255, 255, 255, 64};
    s.screen_fade.length = 0;
  }
  if (age == 113) {
    s.screen_fade.current = {255, 255, 255, 0};
    s.screen_fade.length = 0;
  }
  if (age == 123) start_fade(s.screen_fade, {255, 255, 255, 0}, {255, 255, 255, 64}, 28);
  if (age < 150) {
    const std::uint32_t child = s.actors.at(slot).work[5];
    if (child != 0 && child < s.actors.actors.size()) {
      // Bit 1 of the frame counter swaps the two colours every two frames.
      s.actors.at(child).color = (s.frame_counter & 2) != 0 ? 0xFFFF4000u : 0xFF00FF00u;
    }
    // One update in eight on average adds a small explosion. The test uses one random number, a
    // hit two more for the place. spawn_free leaves the depth alone, so these explosions are
    // heard, unlike those from spawn_offset.
    if ((draw(s) & 7) == 0) {
      const std::uint32_t p = draw(s);
      const std::uint32_t q = draw(s);
      spawn_free(s, 17, x + static_cast<float>(static_cast<std::int32_t>(q & 63) - 31),
                 y + static_cast<float>(static_cast<std::int32_t>(p & 127) - 64), 9);
    }
    if (age >= 91) {
      Actor& a = s.actors.at(slot);
      // Brightness starts at 0 and gains 2 per update, so it reaches 118 at age 149 and stays
      // within the byte that grey uses.
      set_brightness(a, static_cast<std::int16_t>(brightness_of(a) + 2));
      turn_pieces(s, slot);
    }
  }
  if (age == 150) {
    const Pieces p = load_pieces(s.actors.at(slot));
    for (std::uint32_t piece : p.slot) {
      // The stored slots are not used again after this age: turning and flickering stop at 149, so
      // the numbers may pass to other actors.
      if (piece != 0 && piece < s.actors.actors.size()) remove_actor(s, static_cast<std::uint16_t>(piece), true, true);
    }
    const std::uint32_t child = s.actors.at(slot).work[5];
    if (child != 0 && child < s.actors.actors.size()) remove_actor(s, static_cast<std::uint16_t>(child), true, true);
    Actor& a = s.actors.at(slot);
    free_anim(s.actors, a.sprite);
    // Only the picture goes. The actor itself has to live on to time the explosions at 165 and 180
    // and to hold the boss reference.
    a.sprite = Sprite::null();
    spawn_nested(s, 19, x, y, 8);
    // The length of 120 equals the distance from age 150 to the end at 270.
    start_fade(s.screen_fade, {255, 255, 255, 255}, {255, 255, 255, 0}, 120);
    // Sound 4, started at age 100, is cut off before the two sounds of the blast.
    s.audio.stop(4);
    play_se(s, 3);
    play_se(s, 5);
  }
  if (age == 165 || age == 180) spawn_offset(s, 19, x, y, 8, 127, 64);
  return age != 270;
}

void on_boss_explosion_removed(GameState& state, std::uint16_t, bool) {
  // Releasing the battle's reference: done even while the tree is emptied.
  state.game.boss.reset();
}

// Kind 22 work: 0 counter, 1 state, 2 hold length, 3 flicker phase, 4 spin.
bool init_flare(GameState& s, std::uint16_t slot, const KindInit& init) {
  Actor& a = s.actors.at(slot);
  a.sprite = pat_or_null(s, 2, 27);
  a.hit_points = 1;
  a.team = 0;
  a.flags |= kFlagAdditive;
  set_work_i32(a, 1, 0);
  // Fading in and out takes 120 updates of the requested length, and the rest is the hold: 300
  // gives 180. The default of -120 leaves the hold state at its first check, so the flare fades
  // out right after fading in.
  set_work_i32(a, 2, init.tag == 7 ? static_cast<std::int32_t>(init.value) - 120 : -120);
  return true;
}

bool update_flare(GameState& s, std::uint16_t slot) {
  Actor& a = s.actors.at(slot);
  std::int32_t state = work_i32(a, 1);
  // State 0 lasts for part of the first update: it draws the flicker phase and the spin direction
  // and goes straight on into the fade-in.
  if (state == 0) {
    const std::uint32_t p = draw(s);
    const std::uint32_t q = draw(s);
    set_work_i32(a, 0, 0);
    a.work[3] = p & 255;
    set_work_i32(a, 4, (q & 1) != 0 ? 2 : -2);
    state = 1;
    set_work_i32(a, 1, state);
  }
  std::int32_t counter = work_i32(a, 0);
  float g = 1.0f;
  if (state == 1) {
    // The counter climbs from 0, so the flare starts with alpha 0 and is at full strength when it
    // reaches 60.
    g = static_cast<float>(counter) / 60.0f;
    if (counter >= 60) {
      counter = 0;
      state = 2;
    }
  } else if (state == 2) {
    g = 1.0f;
    if (counter >= work_i32(a, 2)) {
      counter = 0;
      state = 3;
    }
  } else {
    // This return comes before the colour is written. The last one, from counter 59, had g at
    // 1/60, so an alpha of at most 4 remains.
    if (counter >= 60) return true;  // faded out: stays as it is
    g = 1.0f - static_cast<float>(counter) / 60.0f;
  }
  set_work_i32(a, 1, state);
  const std::uint32_t phase = a.work[3];
  // The wave swings between 0.6 and 1.0 and repeats every 256 updates. It stays at or below 1, so
  // alpha fits its byte, and the random first phase keeps flares from flickering together.
  const float wave = sine(static_cast<std::int32_t>(4 * (phase & 255))) * 0.2f + 0.8f;
  const std::int32_t alpha = static_cast<std::int32_t>(g * wave * 255.0f);
  a.color = static_cast<std::uint32_t>(alpha) << 24 | 0xFF8800u;
  a.angle = static_cast<std::int16_t>(a.angle + static_cast<std::int16_t>(a.work[4] & 0xFFFF));
  set_work_i32(a, 0, counter + 1);
  a.work[3] = phase + 1;
  return true;
}

// Kind 23 work: 0 target scale (f32), 1 current scale (f32), 2 steps left.
bool init_emitter(GameState& state, std::uint16_t slot) {
  Actor& a = state.actors.at(slot);
  a.hit_points = 1;
  a.team = 0;
  a.angle = static_cast<std::int16_t>(a.start_angle);
  const MoveAnnouncement& m = state.boss.announcement;
  a.work[2] = static_cast<std::uint32_t>(m.steps);
  // The excess of the factor over 1 counts one and a half times: factor 1 gives a scale of 0.2,
  // factor 2 gives 0.5.
  set_work_f32(a, 0, ((m.factor - 1.0f) * 1.5f + 1.0f) * 0.2f);
  a.work[1] = 0;
  return true;
}

bool update_emitter(GameState& s, std::uint16_t slot) {
  Actor& a = s.actors.at(slot);
  const std::int32_t left = work_i32(a, 2);
  set_work_i32(a, 2, left - 1);
  // With 10 steps, nine updates go on and the tenth returns false.
  if (left <= 1) return false;
  // The scale grows by 0.04 per update up to the target, so a target of 0.2 takes about five
  // updates.
  const float scale = std::min(work_f32(a, 1) + 0.04f, work_f32(a, 0));
  set_work_f32(a, 1, scale);
  // A particle leaves at ages 1, 5, 9 and so on; the scale above still grows in between.
  if ((a.age & 3) != 1) return true;
  // The heading in arena terms: turned through every parent it follows.
  std::int16_t f = a.angle;
  for (const Actor* cur = &a; cur->relative_tf;) {
    const Actor& parent = s.actors.at(cur->parent);
    // The mirroring of a parent is applied before its angle: heading 100 under a parent with
    // mirrored row 0 and angle 50 becomes -100 + 50 = -50. Adding the angle first would give -150.
    if (parent.flags & kFlagMirrorRow0) f = static_cast<std::int16_t>(-f);
    if (parent.flags & kFlagMirrorRow1) f = static_cast<std::int16_t>(512 - f);
    f = static_cast<std::int16_t>(f + parent.angle);
    cur = &parent;
  }
  EffectDesc& d = s.spawn.effects[kEffectEmitter];
  // Equal bounds fix the scale and the heading, so init_particle draws no random numbers for them.
  // The values go into the shared table entry, which is filled in anew before each particle.
  d.scale_min = scale;
  d.scale_max = scale;
  d.angle_min = f;
  d.angle_max = f;
  d.sprite = pat_or_null(s, 2, 28);
  // The particle follows no parent, so it needs the screen position; position() would give the row
  // relative to the parent for an emitter that follows one.
  const float x = a.screen.tx(), y = a.screen.ty();
  const std::uint16_t layer = a.layer;
  spawn_free(s, 8, x, y, layer, KindInit::effect_desc(d));
  return true;
}

}  // namespace qn
