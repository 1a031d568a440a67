// Boss weapon attacks and the projectiles they make: beam (43), homing
// missile (45), bomb (48) and smoke puff (21).
#include "shooter/game/actor/weapons.h"

#include <algorithm>
#include <array>

#include "shooter/game/actor/actors.h"
#include "shooter/game/task/game_state.h"
#include "shooter/game/task/random.h"
#include "shooter/game/task/sine.h"

namespace qn {

namespace {

constexpr std::int16_t kLiveActorLimit = 700;

// Asked before missiles, smash pieces and needle shots. At the limit a shot is left out, not put
// off.
bool room_for_shots(const GameState& state) { return state.actors.live_count < kLiveActorLimit; }

// A random value below width; a width below 1 (a strength from a replayed
// boss block can make one) gives 0 instead of a division by zero. The value
// is drawn either way so the sequence does not depend on the width.
std::int32_t random_below(std::uint32_t& seed, std::int32_t width) {
  const std::uint32_t r = lcg_rand(seed);
  if (width < 1) return 0;
  return static_cast<std::int32_t>(r % static_cast<std::uint32_t>(width));
}

// Leaving the attack for mode 1 (cooldown, then `next`) or mode 3 (return):
// the same steps as a mode change from the attack.
void leave_attack(GameState& state, std::uint16_t slot, std::int32_t mode, std::int32_t timer,
                  std::int32_t next) {
  Actor& a = state.actors.at(slot);
  // Sound 27 is shared by the parts counted in looping_parts, and the last one to leave stops it.
  // Clearing the flag keeps a part from being counted off twice.
  if (a.work[kPartFlagsWord] & kPartLoopSound) {
    a.work[kPartFlagsWord] &= ~kPartLoopSound;
    state.boss.looping_parts -= 1;
    if (state.boss.looping_parts == 0) state.audio.stop(27);
    play_se(state, 28);
  }
  Actor& b = state.actors.at(slot);
  // `next` goes into the step field and the cooldown into the timer field, so the attack's own
  // step and timer are gone after this call.
  b.work[kPartFlagsWord] &= ~kPartReady;
  set_work_i32(b, kPartModeWord, mode);
  set_part_step(b, next);
  set_part_timer(b, timer);
}

std::int32_t cooldown_of(const Actor& a) { return work_i32(a, kAttackCooldownWord); }

// Works on a copy, so the stored template keeps its values. The shot starts at the part's screen
// position and carries its part_slot in work 0.
SpawnTemplate shot_template(const GameState& state, std::size_t index, std::uint16_t slot) {
  const Actor& a = state.actors.at(slot);
  SpawnTemplate t = state.spawn.templates[index];
  t.x = a.screen.tx();
  t.y = a.screen.ty();
  t.work0 = part_slot(a);
  return t;
}

Sprite pat_or_null(const GameState& state, std::uint8_t sheet, std::uint16_t id) {
  return find_pat(state.sheet_sprites, sheet, id) != nullptr ? Sprite::pat(sheet, id) : Sprite::null();
}

// The timer runs from the burst length down to 0, and a shot leaves at each multiple of 4. At
// strength 50 the burst is 24, so shots go at 24, 20, 16, 12, 8 and 4, six in all.
bool attack_vulcan(GameState& state, std::uint16_t slot) {
  Actor& a = state.actors.at(slot);
  if (part_step(a) == 0) {
    // The heading is taken once, so the whole burst keeps it even if the part turns meanwhile.
    a.work[kAttackParamC] = static_cast<std::uint16_t>(part_world_angle(state, slot));
    set_part_timer(a, work_i32(a, kAttackParamA));
    set_part_step(a, 1);
    // The entry step already fires: the burst starts at once.
  }
  Actor& b = state.actors.at(slot);
  const std::int16_t timer = part_timer(b);
  if (timer <= 0) {
    leave_attack(state, slot, 1, cooldown_of(b), 6);
    return true;
  }
  if ((timer & 3) == 0) {
    SpawnTemplate t = shot_template(state, 2, slot);
    t.start_angle = static_cast<std::uint16_t>(b.work[kAttackParamC]);
    t.speed = work_f32(b, kAttackParamB);
    spawn_from_template(state, t);
    play_se(state, 17);
  }
  Actor& c = state.actors.at(slot);
  set_part_timer(c, timer - 1);
  return true;
}

bool attack_cannon(GameState& state, std::uint16_t slot) {
  const Actor& a = state.actors.at(slot);
  const std::int32_t shots = work_i32(a, kAttackParamA);
  const std::int32_t step = work_i32(a, kAttackParamB);
  const float speed = work_f32(a, kAttackParamC);
  // Centres the fan on the aim: 3 shots 64 apart go at aim - 64, aim and aim + 64. A negative
  // heading keeps its direction in 16 bits, as 65536 is a whole number of 1024-unit turns.
  const std::int32_t base = part_world_angle(state, slot) - step * (shots - 1) / 2;
  SpawnTemplate t = shot_template(state, 3, slot);
  t.speed = speed;
  for (std::int32_t k = 0; k < shots; ++k) {
    t.start_angle = static_cast<std::uint16_t>(base + k * step);
    spawn_from_template(state, t);
  }
  play_se(state, 18);
  leave_attack(state, slot, 1, cooldown_of(state.actors.at(slot)), 6);
  return true;
}

// Step 0 hangs the beam under the part. Step 1 lets it run for kAttackParamB steps and then ends
// it. The last step waits out 10 more, as long as update_beam keeps an ended beam.
bool attack_beam(GameState& state, std::uint16_t slot) {
  Actor& a = state.actors.at(slot);
  switch (part_step(a)) {
    case 0: {
      const auto beam = spawn_actor(state, 43, 1, slot, 0.0f, -16.0f, a.layer, 0, KindInit::number(slot));
      Actor& b = state.actors.at(slot);
      if (!beam) {
        // Without a free slot, or when init_beam refuses, the attack is given up with no cooldown.
        leave_attack(state, slot, 6, 0, 0);
        // Mode 6 keeps the part ready for the next command.
        state.actors.at(slot).work[kPartFlagsWord] |= kPartReady;
        return true;
      }
      b.work[kAttackParamC] = *beam;
      set_part_timer(b, work_i32(b, kAttackParamB));
      set_part_step(b, 1);
      return true;
    }
    case 1: {
      const std::int16_t timer = static_cast<std::int16_t>(part_timer(a) - 1);
      set_part_timer(a, timer);
      if (timer > 0) return true;
      const std::uint32_t beam = a.work[kAttackParamC];
      set_part_step(a, 2);
      set_part_timer(a, 10);
      // The slot number was stored many steps ago and the slot may have been reused since, so the
      // event goes to it only if it is a kind 43 under this part.
      if (beam != 0 && beam < state.actors.actors.size() && state.actors.at(beam).id == 43 &&
          state.actors.at(beam).parent == slot) {
        beam_event(state, static_cast<std::uint16_t>(beam), 2, 0);
      }
      return true;
    }
    default: {
      const std::int16_t timer = static_cast<std::int16_t>(part_timer(a) - 1);
      set_part_timer(a, timer);
      if (timer <= 0) leave_attack(state, slot, 1, cooldown_of(state.actors.at(slot)), 6);
      return true;
    }
  }
}

// The first step of a timed attack starts its timer and its step counter.
void start_timed_attack(Actor& a) {
  if (part_step(a) != 0) return;
  set_part_timer(a, work_i32(a, kAttackParamA));
  a.work[kAttackCounterWord] = 0;
  set_part_step(a, 1);
}

// Missiles leave at counter 0, 8, 16 and so on until the timer runs out. Strength 70 gives 24
// steps and so three missiles. A launch without room is dropped, since the counter goes on.
bool attack_pod(GameState& state, std::uint16_t slot) {
  start_timed_attack(state.actors.at(slot));
  Actor& b = state.actors.at(slot);
  if (part_timer(b) <= 0) {
    leave_attack(state, slot, 1, cooldown_of(b), 0);
    return true;
  }
  // Every 8th step counted from the first step of the attack, which launches.
  const std::uint32_t n = b.work[kAttackCounterWord];
  if (n % 8 == 0 && room_for_shots(state)) {
    const std::uint16_t heading = static_cast<std::uint16_t>(part_world_angle(state, slot));
    spawn_actor(state, 45, 0, 0, b.screen.tx(), b.screen.ty(), 12, heading, KindInit::number(slot));
    play_se(state, 22);
  }
  Actor& c = state.actors.at(slot);
  c.work[kAttackCounterWord] = n + 1;
  set_part_timer(c, part_timer(c) - 1);
  return true;
}

// The pieces leave in one step, each shifted by -4 to 3 in x and y and by -16 to 15 in heading. At
// strength 100 the range is 55, so speeds run from 2.5 to 7.9.
bool attack_smash(GameState& state, std::uint16_t slot) {
  const Actor& a = state.actors.at(slot);
  const std::int32_t pieces = work_i32(a, kAttackParamA);
  const std::int32_t range = work_i32(a, kAttackParamB);
  const std::int32_t aim = part_world_angle(state, slot);
  const SpawnTemplate base = shot_template(state, 4, slot);
  // Per piece the values are drawn in the order x, y, heading, spin, speed.
  for (std::int32_t k = 0; k < pieces && room_for_shots(state); ++k) {
    SpawnTemplate t = base;
    t.x = base.x + static_cast<float>(static_cast<std::int32_t>(lcg_rand(state.seed) & 7) - 4);
    t.y = base.y + static_cast<float>(static_cast<std::int32_t>(lcg_rand(state.seed) & 7) - 4);
    t.start_angle = static_cast<std::uint16_t>(aim + static_cast<std::int32_t>(lcg_rand(state.seed) & 31) - 16);
    t.angle = static_cast<std::int16_t>(lcg_rand(state.seed) & 1023);
    t.speed = static_cast<float>(25 + random_below(state.seed, range)) * 0.1f;
    spawn_from_template(state, t);
  }
  play_se(state, 22);
  leave_attack(state, slot, 1, cooldown_of(state.actors.at(slot)), 6);
  return true;
}

bool attack_bomber(GameState& state, std::uint16_t slot) {
  const Actor& a = state.actors.at(slot);
  const std::uint16_t heading = static_cast<std::uint16_t>(part_world_angle(state, slot));
  // The BOMBER's slot goes along so that init_bomb can read the speed from its kAttackParamA.
  spawn_actor(state, 48, 0, 0, a.screen.tx(), a.screen.ty(), 12, heading, KindInit::number(slot));
  play_se(state, 22);
  leave_attack(state, slot, 1, cooldown_of(state.actors.at(slot)), 6);
  return true;
}

bool attack_needle(GameState& state, std::uint16_t slot) {
  start_timed_attack(state.actors.at(slot));
  Actor& b = state.actors.at(slot);
  if (part_timer(b) <= 0) {
    leave_attack(state, slot, 3, cooldown_of(b), 0);
    return true;
  }
  const std::uint32_t n = b.work[kAttackCounterWord];
  const std::int32_t half = work_i32(b, kNeedleHalfRangeWord);
  std::uint16_t turner = part_turner(b);
  if (turner == 0 || turner >= state.actors.actors.size()) turner = slot;
  // The sine goes through a full turn in 512 steps and swings the turner up to `half` to either
  // side of the rest angle. The new angle is set before the shot, whose heading is read from the
  // tree afterwards.
  const float swing = static_cast<float>(half) * sine(static_cast<std::int32_t>(2 * n));
  state.actors.at(turner).angle = static_cast<std::int16_t>(part_rest_angle(b) + static_cast<std::int32_t>(swing));
  if (n % 8 == 0 && room_for_shots(state)) {
    SpawnTemplate t = shot_template(state, 5, slot);
    t.start_angle = static_cast<std::uint16_t>(part_world_angle(state, slot));
    spawn_from_template(state, t);
    play_se(state, 17);
  }
  Actor& c = state.actors.at(slot);
  c.work[kAttackCounterWord] = n + 1;
  set_part_timer(c, part_timer(c) - 1);
  return true;
}

// Beam work: 0 the part's actor, 1 first segment, 2 head, 3 level, 4 high:
// phase (0 firing, 1 full, 2 ended), 5 steps left after the stop.
constexpr int kBeamPartWord = 0, kBeamFirstWord = 1, kBeamHeadWord = 2, kBeamLevelWord = 3,
              kBeamPhaseWord = 4, kBeamEndWord = 5;

// The phase sits in the high half of its word; 0 and 1 also serve as the index into beam_counts.
std::uint32_t beam_phase(const Actor& a) { return a.work[kBeamPhaseWord] >> 16; }
void set_beam_phase(Actor& a, std::uint32_t p) { a.work[kBeamPhaseWord] = set_high16(a.work[kBeamPhaseWord], static_cast<std::int32_t>(p)); }

// Takes the beam out of the count of its phase and stops that phase's sound, 19 or 20, with the
// last such beam. An ended beam is in no count, so ending and then removing it counts it off once.
// The phase is read here, so this call must come before set_beam_phase.
void drop_beam_count(GameState& state, Actor& beam) {
  const std::uint32_t phase = beam_phase(beam);
  if (phase > 1) return;
  std::int32_t& count = state.spawn.beam_counts[phase];
  count -= 1;
  if (count == 0) state.audio.stop(19 + phase);
}

constexpr std::array<float, 3> kBeamHeadScale{1.0f, 1.5f, 2.0f};

// A slot number kept in a work word may have passed to another actor, so the parent must still
// match. 0 stands for no child.
bool valid_child(const GameState& state, std::uint32_t child, std::uint16_t parent) {
  return child != 0 && child < state.actors.actors.size() && state.actors.at(child).parent == parent;
}

}  // namespace

// Climbs toward the root; at each ancestor the mirrors act before its angle is added. A part at
// 100 under a parent at 20 with kFlagMirrorRow1 gives 512 - 100 + 20 = 432. The result lies in 0
// to 1023.
std::int16_t part_world_angle(const GameState& state, std::uint16_t slot) {
  const ActorPool& pool = state.actors;
  std::int32_t angle = pool.at(slot).angle;
  std::uint16_t s = slot;
  // Bounded by the pool size: the tree has no cycles, but a walk over a
  // broken chain must still end.
  for (std::size_t guard = 0; guard < kPoolSlots && pool.at(s).relative_tf; ++guard) {
    const std::uint16_t parent = pool.at(s).parent;
    if (parent == 0 || parent == kNoSlot) break;
    const Actor& p = pool.at(parent);
    if (p.flags & kFlagMirrorRow0) angle = -angle;
    if (p.flags & kFlagMirrorRow1) angle = 512 - angle;
    angle += p.angle;
    s = parent;
  }
  return static_cast<std::int16_t>(angle & 1023);
}

// `s` is the strength. The parameter words have a different meaning for each kind and are read
// back by that kind's attack code. Where the division comes before the multiplication the values
// move in steps: for kind 40, strengths 50 to 59 all give a burst of 24.
void set_attack_parameters(GameState& state, std::int32_t kind, std::uint16_t slot, std::int32_t s) {
  Actor& a = state.actors.at(slot);
  std::int32_t cooldown = 0, length = 1;
  switch (kind) {
    case 40: {
      const std::int32_t burst = s / 10 * 4 + 4;
      float speed = 4.0f;
      if (s > 50) speed += static_cast<float>(s - 50) * 0.0625f;
      set_work_i32(a, kAttackParamA, burst);
      set_work_f32(a, kAttackParamB, speed);
      cooldown = 50 - s * 30 / 100;
      length = burst;
      break;
    }
    case 41: {
      const std::int32_t shots = s / 8 + 1;
      set_work_i32(a, kAttackParamA, shots);
      // Up to 16 shots stand 64 apart, which closes the circle at 16. More shots share the circle:
      // 17 of them stand 1024 / 17 = 60 apart.
      set_work_i32(a, kAttackParamB, shots <= 16 ? 64 : 1024 / shots);
      set_work_f32(a, kAttackParamC, static_cast<float>(s) * 0.025f + 3.0f);
      cooldown = 40 - s * 20 / 100;
      break;
    }
    case 42:
      set_work_i32(a, kAttackParamA, s < 33 ? 0 : s < 66 ? 1 : 2);
      set_work_i32(a, kAttackParamB, s / 10 * 20 + 60);
      cooldown = 180 - s * 90 / 100;
      // Ten more than the run time, for the closing steps of attack_beam: strength 50 gives 160
      // and 170.
      length = s / 10 * 20 + 70;
      break;
    case 44: {
      // A multiple of 8, one launch of attack_pod for each 8 steps: one missile below strength 35,
      // two from 35 to 69.
      const std::int32_t launch = s / 35 * 8 + 8;
      set_work_i32(a, kAttackParamA, launch);
      cooldown = 120 - s * 60 / 100;
      length = launch;
      break;
    }
    case 46:
      set_work_i32(a, kAttackParamA, s * 25 / 100 + 5);
      set_work_i32(a, kAttackParamB, s / 4 + 30);
      cooldown = 120 - s * 60 / 100;
      break;
    case 47:
      set_work_f32(a, kAttackParamA, static_cast<float>(s) * 0.05f + 5.0f);
      cooldown = 240 - s * 150 / 100;
      break;
    default: {
      const std::int32_t sweep = s * 240 / 100 + 120;
      set_work_i32(a, kAttackParamA, sweep);
      cooldown = 180 - s * 120 / 100;
      length = sweep;
      break;
    }
  }
  // Kinds that attack at once (CANNON, SMASH, BOMBER) last their one step.
  set_work_i32(a, kAttackCooldownWord, cooldown);
  set_work_i32(a, kAttackLengthWord, length);
}

std::int32_t attack_length(const Actor& part) { return work_i32(part, kAttackLengthWord); }

// The boost computes the parameters as for strength 100 and leaves the part's own strength alone,
// so they can be worked out again from it when the boost ends. On a part without kPartBoosted a
// call with boost off does nothing.
void apply_attack_boost(GameState& state, std::int32_t kind, std::uint16_t slot, bool boost) {
  Actor& a = state.actors.at(slot);
  if (boost) {
    set_attack_parameters(state, kind, slot, 100);
    state.actors.at(slot).work[kPartFlagsWord] |= kPartBoosted;
  } else if (a.work[kPartFlagsWord] & kPartBoosted) {
    set_attack_parameters(state, kind, slot, part_strength(a));
    state.actors.at(slot).work[kPartFlagsWord] &= ~kPartBoosted;
  }
}

bool run_attack(GameState& state, std::int32_t kind, std::uint16_t slot) {
  switch (kind) {
    case 40: return attack_vulcan(state, slot);
    case 41: return attack_cannon(state, slot);
    case 42: return attack_beam(state, slot);
    case 44: return attack_pod(state, slot);
    case 46: return attack_smash(state, slot);
    case 47: return attack_bomber(state, slot);
    case 49: return attack_needle(state, slot);
    default: return true;
  }
}

// --- Kind 43: beam ---

bool init_beam(GameState& state, std::uint16_t slot, const KindInit& init) {
  const std::uint32_t part = init.tag == 7 ? init.value : 0;
  if (part == 0 || part >= state.actors.actors.size()) return false;
  const Actor& owner = state.actors.at(part);
  const std::uint32_t part_index = part_slot(owner);
  const std::int32_t level = std::clamp<std::int32_t>(work_i32(owner, kAttackParamA), 0, 2);
  const std::int32_t aim = part_world_angle(state, static_cast<std::uint16_t>(part));
  const float ox = owner.screen.tx(), oy = owner.screen.ty();
  {
    Actor& a = state.actors.at(slot);
    a.hit_points = 1;
    // Team 0 keeps this actor out of the hit tests, both as attacker and as target; the chain of
    // segments hangs below it.
    a.team = 0;
    a.work[kBeamPartWord] = part;
    set_work_i32(a, kBeamLevelWord, level);
    set_beam_phase(a, 0);
    a.work[kBeamEndWord] = 0;
  }
  SpawnTemplate seg = state.spawn.templates[7];
  seg.mode = 1;
  seg.work0 = part_index;
  seg.sprite = start_anim(state.actors, &anim_beam(level));
  seg.parent = slot;
  seg.x = 0.0f;
  seg.y = -24.0f;
  const auto first = spawn_from_template(state, seg);
  // Each segment gets an animation of its own. When the spawn fails no actor has taken it over, so
  // it is released here.
  if (!first) {
    free_anim(state.actors, seg.sprite);
    return false;
  }
  state.actors.at(slot).work[kBeamFirstWord] = *first;
  // The estimate runs from the part along its aim: 16 to the beam, 24 to
  // the first segment, 42 for each further one.
  const float dx = sine(aim), dy = -cosine(aim);
  float reach = 40.0f;
  std::uint16_t last = *first;
  // Each segment is a child of the one before, so moving the first moves them all. Ten further
  // ones are tried in any direction. From the 11th, at 40 + 11 * 42 = 502 along the aim, the chain
  // ends once the next would lie more than 120 outside a 640 by 480 field.
  for (int k = 1; k <= 20; ++k) {
    const float next = reach + 42.0f;
    const float x = ox + dx * next, y = oy + dy * next;
    if (k > 10 && (x < -120.0f || x > 760.0f || y < -120.0f || y > 600.0f)) break;
    seg.parent = last;
    seg.x = 0.0f;
    seg.y = -42.0f;
    seg.sprite = start_anim(state.actors, &anim_beam(level));
    const auto s = spawn_from_template(state, seg);
    if (!s) {
      free_anim(state.actors, seg.sprite);
      break;
    }
    last = *s;
    reach = next;
  }
  SpawnTemplate head = state.spawn.templates[6];
  head.mode = 1;
  head.parent = last;
  head.x = 0.0f;
  head.y = -42.0f;
  head.work0 = part_index;
  const auto h = spawn_from_template(state, head);
  if (h) {
    state.actors.at(*h).scale = kBeamHeadScale[static_cast<std::size_t>(level)];
    state.actors.at(slot).work[kBeamHeadWord] = *h;
  }
  play_se(state, 19);
  // Counted at the very end, so a refused init, for which no removal hook runs, leaves the count
  // as it was.
  state.spawn.beam_counts[0] += 1;
  return true;
}

bool update_beam(GameState& state, std::uint16_t slot) {
  Actor& a = state.actors.at(slot);
  if (beam_phase(a) == 2) {
    const std::uint32_t left = a.work[kBeamEndWord];
    // beam_event sets 10 here, so an ended beam lasts ten more updates and goes at the eleventh.
    if (left == 0) return false;
    a.work[kBeamEndWord] = left - 1;
    return true;
  }
  const std::uint32_t first = a.work[kBeamFirstWord];
  // One draw a step, for the jitter of the first segment.
  const std::uint32_t r = lcg_rand(state.seed);
  if (valid_child(state, first, slot)) {
    Actor& f = state.actors.at(first);
    // Puts the first segment at -6 to -37, and the whole chain shakes with it. The position is
    // written directly, so kFlagMoved is needed to have the screen matrix composed again.
    f.relative.at(2, 1) = static_cast<float>(-6 - static_cast<std::int32_t>(r & 31));
    f.flags |= kFlagMoved;
  }
  Actor& b = state.actors.at(slot);
  const std::uint32_t head = b.work[kBeamHeadWord];
  if (head != 0 && head < state.actors.actors.size()) {
    const float base = kBeamHeadScale[static_cast<std::size_t>(std::clamp<std::int32_t>(work_i32(b, kBeamLevelWord), 0, 2))];
    // The flicker follows the age: every other step is the larger head.
    Actor& h = state.actors.at(head);
    h.scale = (b.age & 1) != 0 ? base * 1.48f : base;
    h.matrix_angle = static_cast<std::int16_t>(h.angle + 4096);  // rebuild with the new scale
  }
  Actor& c = state.actors.at(slot);
  if (c.age == 40 && beam_phase(c) == 0) {
    // The order matters: the beam leaves count 0 while its phase is still 0, joins count 1, and
    // changes phase last.
    drop_beam_count(state, c);
    play_se(state, 20);
    state.spawn.beam_counts[1] += 1;
    set_beam_phase(state.actors.at(slot), 1);
  }
  return true;
}

void beam_event(GameState& state, std::uint16_t slot, std::int32_t event, std::uint32_t) {
  if (event != 2) return;
  Actor& a = state.actors.at(slot);
  if (beam_phase(a) == 2) return;
  // The segments show the end picture, the one beam pattern of the add0 row
  // that nothing else uses.
  const Sprite end = pat_or_null(state, 2, 26);
  std::uint32_t seg = a.work[kBeamFirstWord];
  std::uint16_t parent = slot;
  // Follows the chain from the first segment through first_child. The head keeps its picture. The
  // limit of 32 lies above the longest chain init_beam makes, 21 segments and the head.
  for (std::size_t guard = 0; guard < 32 && valid_child(state, seg, parent); ++guard) {
    Actor& s = state.actors.at(seg);
    if (seg != state.actors.at(slot).work[kBeamHeadWord]) {
      // The segment's own animation from init_beam is released before the end picture takes its
      // place.
      free_anim(state.actors, s.sprite);
      unlink_draw(state.actors, static_cast<std::uint16_t>(seg));
      s.sprite = end;
      link_draw(state.actors, static_cast<std::uint16_t>(seg));
    }
    parent = static_cast<std::uint16_t>(seg);
    seg = s.first_child;
  }
  Actor& b = state.actors.at(slot);
  drop_beam_count(state, b);
  set_beam_phase(b, 2);
  b.work[kBeamEndWord] = 10;
  play_se(state, 21);
}

void on_beam_removed(GameState& state, std::uint16_t slot, bool) {
  // Matters for a beam that goes while still running, for instance together with its part; an
  // ended one has nothing left to count off.
  drop_beam_count(state, state.actors.at(slot));
}

// --- Kind 45: homing missile (work: 0 slot, 1 homing steps left) ---

bool init_missile(GameState& state, std::uint16_t slot, const KindInit& init) {
  const std::uint32_t pod = init.tag == 7 ? init.value : 0;
  if (pod == 0 || pod >= state.actors.actors.size()) return false;
  const Actor& p = state.actors.at(pod);
  const std::int32_t strength = part_strength(p);
  const std::uint32_t index = part_slot(p);
  Actor& a = state.actors.at(slot);
  a.work[0] = index;
  a.hit_points = state.boss.pressure / 512 + 2;
  a.sprite = pat_or_null(state, 0, 72);
  a.team = 97;
  a.debris = 17;
  // Makes update_actor copy start_angle into angle, so the picture turns with the heading that
  // update_missile steers.
  a.flags |= kFlagAngleFromHeading;
  a.speed = static_cast<float>(strength / 70 + 4);
  // Strength 50 gives 50 * 1.8 + 40 = 130 homing steps.
  set_work_i32(a, 1, static_cast<std::int32_t>(static_cast<float>(strength) * 1.8f + 40.0f));
  return true;
}

bool update_missile(GameState& state, std::uint16_t slot) {
  Actor& a = state.actors.at(slot);
  const float x = a.screen.tx(), y = a.screen.ty();
  std::int32_t homing = work_i32(a, 1);
  // Leaving the arena ends the homing for good, as the 0 is stored back below.
  if (x < 0.0f || x > state.arena.width || y < 0.0f || y > state.arena.height) homing = 0;
  // The first 30 steps go straight ahead and use up no homing steps. After that they are used up
  // even while there is no player.
  if (a.age >= 30 && homing > 0) {
    if (state.game.player && *state.game.player < state.actors.actors.size()) {
      const Actor& p = state.actors.at(*state.game.player);
      const std::int32_t wanted = angle_to(state.actors, slot, p.screen.tx(), p.screen.ty());
      Actor& m = state.actors.at(slot);
      const std::int32_t f = (wanted - static_cast<std::int32_t>(m.start_angle)) & 1023;
      // Takes the shorter way round, then at most 8 a step. From heading 10 to a wanted 1000, f is
      // 990, the turn is -34 and is limited to -8.
      std::int32_t turn = f < 512 ? f : f - 1024;
      turn = std::clamp<std::int32_t>(turn, -8, 8);
      m.start_angle = static_cast<std::uint16_t>(m.start_angle + turn);
    }
    homing -= 1;
  }
  Actor& m = state.actors.at(slot);
  set_work_i32(m, 1, homing);
  if ((m.age & 1) != 0) spawn_actor(state, 21, 0, 0, x, y, 12, 0, KindInit::none());
  return true;
}

// --- Kind 48: bomb; the kind switch removes it once its speed is gone ---

bool init_bomb(GameState& state, std::uint16_t slot, const KindInit& init) {
  // The BOMBER's bomb speed; a bomb set up without one starts at rest.
  const std::uint32_t bomber = init.tag == 7 ? init.value : 0;
  const bool from_bomber = bomber != 0 && bomber < state.actors.actors.size();
  const float speed = from_bomber ? work_f32(state.actors.at(bomber), kAttackParamA) : 0.0f;
  Actor& a = state.actors.at(slot);
  // The product is formed before the division: pressure 1024 gives 5 + 5 = 10, and 512 gives 5 + 2
  // = 7.
  a.hit_points = 5 + 5 * state.boss.pressure / 1024;
  a.sprite = pat_or_null(state, 0, 67);
  a.team = 97;
  a.debris = 19;
  a.speed = speed;
  // A bomb thrown at speed 5 comes to rest after about 100 steps.
  a.acceleration = -0.05f;
  return true;
}

// --- Kind 21: smoke puff (work 0: alpha once it has cooled) ---

namespace {
// Both arrays are read with the same index. A colour holds from its age until the next one listed,
// and the last holds through age 20.
constexpr std::array<std::uint16_t, 6> kPuffAges{0, 2, 4, 8, 12, 16};
constexpr std::array<std::uint32_t, 6> kPuffColours{0xFFFFFFFF, 0xFFFEFBB2, 0xFFFEF97F,
                                                    0xFFFEC15D, 0xFFFF8337, 0xFFC03D19};
}  // namespace

bool init_smoke(GameState& state, std::uint16_t slot, const KindInit&) {
  Actor& a = state.actors.at(slot);
  a.sprite = pat_or_null(state, 2, 24);
  a.flags |= kFlagAdditive;
  a.color = 0xFFFFFFFF;
  a.scale = 0.5f;
  a.hit_points = 1;
  a.team = 0;
  // 128 is the alpha 0x80 that the puff gets at age 21; the fade goes on from there.
  a.work[0] = 128;
  return true;
}

// The puff grows and changes colour through age 20, turns into the second picture at age 21, then
// loses 4 of its alpha each step. From 128 that makes 124 at age 22 and 0 at age 53, where it asks
// to be removed.
bool update_smoke(GameState& state, std::uint16_t slot) {
  Actor& a = state.actors.at(slot);
  const std::uint16_t age = a.age;
  if (age <= 20) {
    for (std::size_t i = 0; i < kPuffAges.size(); ++i) {
      if (age == kPuffAges[i]) a.color = kPuffColours[i];
    }
    a.scale += 0.03f;
  } else if (age == 21) {
    // The random angle is drawn once, when the puff cools at age 21.
    const std::uint32_t r = lcg_rand(state.seed);
    Actor& b = state.actors.at(slot);
    unlink_draw(state.actors, slot);
    b.sprite = pat_or_null(state, 0, 73);
    link_draw(state.actors, slot);
    b.flags &= ~kFlagAdditive;
    b.color = 0x80FFFFFFu;
    b.scale += 0.2f;
    b.angle = static_cast<std::int16_t>(r & 1023);
  } else {
    const std::uint32_t alpha = a.work[0] >= 4 ? a.work[0] - 4 : 0;
    a.work[0] = alpha;
    if (alpha == 0) return false;
    a.color = alpha << 24 | 0x00FFFFFFu;
  }
  Actor& c = state.actors.at(slot);
  c.matrix_angle = static_cast<std::int16_t>(c.angle + 4096);  // rebuild with the new scale
  return true;
}

}  // namespace qn
