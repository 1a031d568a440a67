#include "tools/sim/actor_demo.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "shooter/game/actor/actors.h"
#include "shooter/game/task/game_state.h"

namespace qn {
namespace {

// Game key indices of the script that the demo reads directly (it has no
// bindings): the arrows, Z to fire, X to slow down.
constexpr std::uint8_t kKeyUp = 0, kKeyDown = 1, kKeyLeft = 2, kKeyRight = 3, kKeyZ = 12, kKeyX = 13;

struct Demo {
  GameState& s;
  std::uint16_t ship = 0;
  std::uint16_t muzzle = 0;
  std::uint16_t boss = 0;
  std::uint32_t boss_gone_at = 0;
  bool have_boss = false;
  bool have_ship = false;
  std::uint32_t ship_gone_at = 0;
  std::uint32_t bosses_lost = 0;
  std::uint32_t ships_lost = 0;
  std::int32_t most_live = 0;

  ActorPool& pool() { return s.actors; }
  Sprite pattern(std::uint8_t sheet, std::uint16_t id) {
    return find_pat(s.sheet_sprites, sheet, id) != nullptr ? Sprite::pat(sheet, id) : Sprite::null();
  }
  Actor& at(std::uint16_t slot) { return s.actors.at(slot); }

  void spawn_ship() {
    SpawnTemplate t;
    t.x = 320;
    t.y = 420;
    t.layer = 2;
    t.team = 0x60;  // the boss's bullets can hit it
    t.sprite = pattern(0, 1);  // the ship
    auto slot = spawn_from_template(s, t);
    if (!slot) return;
    ship = *slot;
    have_ship = true;
    at(ship).debris = 17;
    // A muzzle flash child with an animation slot.
    SpawnTemplate m;
    m.mode = 1;
    m.parent = ship;
    m.y = -8;
    m.flags = kFlagAdditive;
    m.layer = 11;
    m.sprite = start_anim(pool(), &anim_muzzle_flash());
    if (auto ms = spawn_from_template(s, m)) muzzle = *ms;
  }

  void spawn_boss() {
    SpawnTemplate t;
    t.x = 320;
    t.y = 120;
    t.layer = 4;
    t.team = 0x21;  // painted, not a target itself: its ring takes the hits
    t.hit_points = 60;
    t.sprite = pattern(1, 1);  // the boss core picture
    t.speed = 1.5f;
    t.start_angle = 256;
    auto slot = spawn_from_template(s, t);
    if (!slot) return;
    boss = *slot;
    have_boss = true;
    at(boss).bounded = true;
    at(boss).debris = 17;
    at(boss).team = 0x61;
    // Four parts on a ring: two damageable, two passing hits on to the boss.
    for (int i = 0; i < 4; ++i) {
      SpawnTemplate p;
      p.mode = 1;
      p.parent = boss;
      const std::int32_t a = i * 256;
      p.x = sine(a) * 48.0f;
      p.y = -cosine(a) * 48.0f;
      p.layer = 5;
      p.team = (i % 2 == 0) ? 0x61 : 0xA1;
      p.hit_points = 12;
      p.debris = -17;  // an explosion left under the boss
      p.sprite = pattern(1, 65);  // a hard point
      p.angle = static_cast<std::int16_t>(a);
      spawn_from_template(s, p);
    }
  }

  void step(std::uint32_t frame, std::span<const ScriptEntry> script) {
    auto held = [&](std::uint8_t key) { return script_holds(script, frame, key); };
    const bool scripted = !script.empty();

    if (!have_boss && frame >= boss_gone_at) spawn_boss();
    if (!have_ship && frame >= ship_gone_at) spawn_ship();

    if (have_boss) {
      Actor& b = at(boss);
      b.angle = static_cast<std::int16_t>(b.angle + 3);  // the ring turns
      const float x = b.screen.tx();
      if (x >= s.spawn.bounds[2]) b.start_angle = 768;
      if (x <= s.spawn.bounds[0]) b.start_angle = 256;
      // A ring of bullets every 45 steps, aimed by a random offset.
      if (frame % 30 == 29) {
        const std::uint32_t r = lcg_rand(s.seed) & 63;
        SpawnTemplate t = s.spawn.templates[2];
        t.x = b.screen.tx();
        t.y = b.screen.ty();
        for (std::uint32_t k = 0; k < 16; ++k) {
          t.start_angle = static_cast<std::uint16_t>(r + k * 64);
          spawn_from_template(s, t);
        }
      }
    }

    if (have_ship) {
      Actor& p = at(ship);
      const bool slow = held(kKeyX);
      int dx = 0, dy = 0;
      if (scripted) {
        dx = (held(kKeyRight) ? 1 : 0) - (held(kKeyLeft) ? 1 : 0);
        dy = (held(kKeyDown) ? 1 : 0) - (held(kKeyUp) ? 1 : 0);
      } else {
        // Unscripted: follow the boss, weaving a little.
        const float target = (have_boss ? at(boss).screen.tx() : 320.0f) + (((frame / 50) % 2 == 0) ? 40.0f : -40.0f);
        dx = p.screen.tx() < target - 3.0f ? 1 : (p.screen.tx() > target + 3.0f ? -1 : 0);
      }
      const float speed = slow ? 2.0f : 5.0f;
      float x = p.screen.tx() + static_cast<float>(dx) * speed;
      float y = p.screen.ty() + static_cast<float>(dy) * speed;
      x = x < 16.0f ? 16.0f : (x > 624.0f ? 624.0f : x);
      y = y < 32.0f ? 32.0f : (y > 448.0f ? 448.0f : y);
      p.screen.at(2, 0) = x;
      p.screen.at(2, 1) = y;
      p.flags |= kFlagMoved;
      const bool firing = scripted ? held(kKeyZ) : true;
      if (muzzle != 0) at(muzzle).color = firing ? 0xFFFFFFFF : 0;
      if (firing && frame % 3 == 0) {
        SpawnTemplate t = s.spawn.templates[0];
        t.debris = 17;  // a small explosion where a shot hits
        t.y = y - 4;
        for (int k = 0; k < 2; ++k) {
          const std::uint32_t r = lcg_rand(s.seed);
          t.x = x + (k == 0 ? -6.0f : 6.0f);
          t.start_angle = static_cast<std::uint16_t>(-15 + static_cast<std::int32_t>(r & 31));
          spawn_from_template(s, t);
        }
      }
    }

    update_actors(s);
    if (s.actors.live_count > most_live) most_live = s.actors.live_count;

    // Notice what the hits removed and schedule the respawns.
    if (have_boss && (at(boss).flags & kFlagRemoved || at(boss).flags == 0)) {
      have_boss = false;
      boss_gone_at = frame + 60;
      ++bosses_lost;
    }
    if (have_ship && (at(ship).flags & kFlagRemoved || at(ship).flags == 0)) {
      have_ship = false;
      muzzle = 0;
      ship_gone_at = frame + 40;
      ++ships_lost;
    }
    if (have_boss) {
      // Shockwave pieces from the template when the boss is low.
      if (std::abs(at(boss).hit_points) < 30 && frame % 10 == 0) {
        SpawnTemplate t = s.spawn.templates[10];
        t.x = at(boss).screen.tx();
        t.y = at(boss).screen.ty();
        t.lifetime = 20;
        spawn_from_template(s, t);
      }
    }
  }
};

}  // namespace

void run_actor_demo(GameState& state, std::uint32_t frames, std::span<const ScriptEntry> script) {
  Demo demo{state};
  for (std::uint32_t frame = 0; frame < frames; ++frame) {
    demo.step(frame, script);
    state.canvas.clear();
    draw_actors(state);
    if (state.frame_hook) state.frame_hook(state);
    state.frame_counter += 1;
  }
  std::printf("actor demo: %u steps, %d live at the end (%d at most), boss destroyed %u times, ship lost %u times\n",
              frames, state.actors.live_count, demo.most_live, demo.bosses_lost, demo.ships_lost);
}

}  // namespace qn
