#include "tools/sim/actor_demo.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "shooter/game/actor/actors.h"
#include "shooter/game/hashlog/hash_log.h"
#include "shooter/game/task/game_state.h"

namespace qn {
namespace {

// Game key indices of the script that the demo reads directly (it has no
// bindings): the arrows, Z to fire, X to slow down, D to switch weapons.
constexpr std::uint8_t kKeyUp = 0, kKeyDown = 1, kKeyLeft = 2, kKeyRight = 3, kKeyZ = 12, kKeyX = 13, kKeyD = 15;

struct Demo {
  GameState& s;
  std::uint16_t ship = 0;
  std::uint16_t boss = 0;
  std::uint32_t boss_gone_at = 0;
  bool have_boss = false;
  bool have_ship = false;
  std::uint32_t bosses_lost = 0;
  std::uint32_t ships_lost = 0;
  std::int32_t most_live = 0;

  Sprite pattern(std::uint8_t sheet, std::uint16_t id) {
    return find_pat(s.sheet_sprites, sheet, id) != nullptr ? Sprite::pat(sheet, id) : Sprite::null();
  }
  Actor& at(std::uint16_t slot) { return s.actors.at(slot); }

  void spawn_ship() {
    auto slot = spawn_actor(s, -1, 0, 0, 320, 420, 2, 0, KindInit::none());
    if (!slot) return;
    ship = *slot;
    have_ship = true;
    s.game.player = ship;
  }

  void spawn_boss() {
    SpawnTemplate t;
    t.x = 320;
    t.y = 120;
    t.layer = 4;
    t.team = 0x61;  // damageable, and paints its hit box
    t.hit_points = 60;
    t.sprite = pattern(1, 1);  // the boss core picture
    t.speed = 1.5f;
    t.start_angle = 256;
    auto slot = spawn_from_template(s, t);
    if (!slot) return;
    boss = *slot;
    have_boss = true;
    at(boss).bounded = true;
    at(boss).debris = 19;  // the large explosion with its pieces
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
    // The first ship is placed here; later ones come from the explosion's
    // removal, as in the battle.
    if (frame == 0) spawn_ship();
    have_ship = s.game.player.has_value();
    if (have_ship) ship = *s.game.player;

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

    // The ship reads the battle's key words: from the script, or an
    // autopilot that follows the boss, fires and now and then switches.
    std::uint16_t keys = 0;
    if (scripted) {
      if (held(kKeyUp)) keys |= 0x1;
      if (held(kKeyDown)) keys |= 0x2;
      if (held(kKeyLeft)) keys |= 0x4;
      if (held(kKeyRight)) keys |= 0x8;
      if (held(kKeyZ)) keys |= 0x100;
      if (held(kKeyX)) keys |= 0x200;
      if (held(kKeyD)) keys |= 0x800;
    } else if (have_ship) {
      const float target = (have_boss ? at(boss).screen.tx() : 320.0f) + (((frame / 50) % 2 == 0) ? 40.0f : -40.0f);
      const float x = at(ship).screen.tx();
      if (x < target - 4.0f) keys |= 0x8;
      if (x > target + 4.0f) keys |= 0x4;
      keys |= 0x100;
      if (frame % 400 == 399) keys |= 0x800;
    }
    s.battle_edges = static_cast<std::uint16_t>(keys & ~s.battle_keys);
    s.battle_keys = keys;

    update_actors(s);
    if (s.actors.live_count > most_live) most_live = s.actors.live_count;

    // Notice what the hits removed and schedule the respawns.
    if (have_boss && (at(boss).flags & kFlagRemoved || at(boss).flags == 0)) {
      have_boss = false;
      boss_gone_at = frame + 60;
      ++bosses_lost;
    }
    if (have_ship && !s.game.player) {
      have_ship = false;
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

void run_actor_demo(GameState& state, std::uint32_t frames, std::span<const ScriptEntry> script,
                    bool bench) {
  using Clock = std::chrono::steady_clock;
  Demo demo{state};
  Clock::duration step_time{}, hash_time{};
  std::uint64_t checksum = 0;
  for (std::uint32_t frame = 0; frame < frames; ++frame) {
    const auto t0 = Clock::now();
    demo.step(frame, script);
    state.canvas.clear();
    draw_actors(state);
    const auto t1 = Clock::now();
    if (state.frame_hook) state.frame_hook(state);
    if (bench) checksum ^= state_hash(state);
    const auto t2 = Clock::now();
    step_time += t1 - t0;
    hash_time += t2 - t1;
    state.frame_counter += 1;
  }
  if (bench && frames != 0) {
    const double us_step = std::chrono::duration<double, std::micro>(step_time).count() / frames;
    const double us_hash = std::chrono::duration<double, std::micro>(hash_time).count() / frames;
    std::printf("bench: %u steps, update and draw %.1f us a step, state hash %.1f us a step (%016llx)\n", frames,
                us_step, us_hash, static_cast<unsigned long long>(checksum));
  }
  std::printf("actor demo: %u steps, %d live at the end (%d at most), boss destroyed %u times, ship lost %u times\n",
              frames, state.actors.live_count, demo.most_live, demo.bosses_lost, demo.ships_lost);
}

}  // namespace qn
