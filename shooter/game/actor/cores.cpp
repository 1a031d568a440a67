// Boss core (kind 32), structures (33, 34) and hatch (35): the core builds
// its outer structures, which build the part tree; it enters the arena and
// then carries out the move, turn and attack commands of the boss AI.
#include <array>
#include <cmath>
#include <cstdlib>

#include "shooter/game/actor/actors.h"
#include "shooter/game/actor/boss_actors.h"
#include "shooter/game/actor/kind_entries.h"
#include "shooter/game/actor/kinds.h"
#include "shooter/game/actor/scoring.h"
#include "shooter/game/task/game_state.h"
#include "shooter/game/task/random.h"
#include "shooter/game/task/sine.h"

namespace qn {
namespace {

// One fixed ornament of the core: an offset from its centre, a sprite id on a sheet, a layer
// relative to the core's and an index into kDecorationDebris.
struct CoreDecoration {
  float x, y;
  std::uint16_t pattern;
  std::int8_t layer_add;
  std::uint8_t debris;
  std::uint8_t sheet;
};
constexpr std::array<CoreDecoration, 4> kCoreDecorations{{
    {0.0f, 0.0f, 32, 0, 2, 0},
    {0.0f, -32.0f, 65, 1, 0, 1},
    {0.0f, 32.0f, 65, 1, 0, 1},
    {0.0f, 56.0f, 65, 1, 0, 1},
}};
// CoreDecoration::debris selects an entry here, so the first ornament, with index 2, gets debris
// 18 and the others, with index 0, get 0.
constexpr std::array<std::int16_t, 4> kDecorationDebris{0, 17, 18, 19};

// Falls back to the null sprite when the sheet lacks the pattern, so a missing picture does not
// stop the core from being built.
Sprite pat_if_present(const GameState& state, std::uint8_t sheet, std::uint16_t id) {
  return find_pat(state.sheet_sprites, sheet, id) != nullptr ? Sprite::pat(sheet, id) : Sprite::null();
}

// Angles count 1024 to a full turn. The result lies in -512..511, the shortest signed way round:
// 700 gives -324, and 1014 or -10 both give -10.
std::int32_t signed_angle(std::int32_t a) {
  const std::int32_t m = a & 1023;
  return m >= 512 ? m - 1024 : m;
}

// The words are ordered by side: 0 and 1 are the first flank root and its mirror image, 2 and 3
// the second. A zero means there is no structure.
std::uint16_t structure_word(const Actor& core, int k) {
  return static_cast<std::uint16_t>(core.work[static_cast<std::size_t>(kCoreStructuresWord + k)]);
}

// A structure word names a live structure of this core.
bool is_structure(const GameState& state, std::uint16_t slot) {
  if (slot == 0 || slot >= state.actors.actors.size()) return false;
  const Actor& a = state.actors.at(slot);
  return a.control && a.id == 33;
}

// Looks the word up again for each event and drops the event if the slot is empty or now holds
// something other than a controlled kind 33 actor.
void send_to_structure(GameState& state, std::uint16_t core, int k, std::int32_t event, std::uint32_t value) {
  const std::uint16_t s = structure_word(state.actors.at(core), k);
  if (is_structure(state, s)) send_actor_event(state, s, event, value);
}

void send_to_side(GameState& state, std::uint16_t core, int side, std::int32_t event, std::uint32_t value) {
  send_to_structure(state, core, side * 2, event, value);
  send_to_structure(state, core, side * 2 + 1, event, value);
}

float arena_centre(const GameState& state) { return state.arena.hd ? state.arena.width * 0.5f : 320.0f; }

// The weapon types 0..6 the side still carries, in increasing order.
struct TypeList {
  std::array<std::int32_t, 7> types{};
  std::uint32_t size = 0;
  bool empty() const { return size == 0; }
};
// The stats table holds seven entries per side, so type 2 of side 1 is entry 9. An empty list
// tells the attack commands that the side has nothing left to fire.
TypeList side_types(const Boss& boss, int side) {
  TypeList list;
  for (std::int32_t t = 0; t < 7; ++t) {
    if (boss.stats[static_cast<std::size_t>(side * 7 + t)] != 0) list.types[list.size++] = t;
  }
  return list;
}

// Replaces only the low half of the word, because the high half holds turn_start and a turn may be
// running during the move.
void set_move_steps(Actor& a, std::int32_t v) { a.work[kCoreStepsWord] = set_low16(a.work[kCoreStepsWord], v); }
std::uint16_t turn_start(const Actor& a) { return high16(a.work[kCoreStepsWord]); }
std::int16_t turn_delta(const Actor& a) { return static_cast<std::int16_t>(low16(a.work[kCoreTurnWord])); }
std::int16_t turn_mid(const Actor& a) { return static_cast<std::int16_t>(high16(a.work[kCoreTurnWord])); }
std::int16_t turn_end(const Actor& a) { return static_cast<std::int16_t>(low16(a.work[kCoreTurnEndWord])); }
// The start angle goes into the high half of the steps word and leaves the low half alone, which
// belongs to the move. All four values fit 16 bits, and turn_start is read back unsigned.
void set_turn(Actor& a, std::int32_t start, std::int32_t delta, std::int32_t mid, std::int32_t end) {
  a.work[kCoreStepsWord] = set_high16(a.work[kCoreStepsWord], start);
  a.work[kCoreTurnWord] = set_high16(set_low16(a.work[kCoreTurnWord], delta), mid);
  a.work[kCoreTurnEndWord] = set_low16(a.work[kCoreTurnEndWord], end);
}

// Where the core aims and charges: the ship, or low centre without one.
void target_point(const GameState& state, float& x, float& y) {
  if (state.game.player && *state.game.player < state.actors.actors.size()) {
    const Actor& p = state.actors.at(*state.game.player);
    x = p.screen.tx();
    y = p.screen.ty();
    return;
  }
  x = arena_centre(state);
  y = 400.0f;
}

// Carries out one step of the move command on a local copy, written back at the end. Code 0 means
// idle. While kCoreMoving is set, only the running move is advanced; otherwise the code is decoded
// and may start one through move_core.
void run_move(GameState& state, std::uint16_t core) {
  Boss& boss = state.boss;
  CoreCommand cmd = boss.move_command;
  if (cmd.code == 0) return;
  Actor& a = state.actors.at(core);
  const std::uint32_t flags = part_flags(a);
  if (flags & kCoreMoving) {
    // At the halfway step the acceleration changes sign and the core brakes as long as it sped up.
    // Clearing the step count makes the switch happen once, and a count of 0 from the start means
    // a move that only brakes.
    if (move_steps_of(a) != 0 && cmd.count >= move_steps_of(a)) {
      a.acceleration = -work_f32(a, kCoreAccelWord);
      set_move_steps(a, 0);
    }
    // The end of a move is judged by speed, not by position: once braking has used it up, the flag
    // and the command are cleared.
    if (a.speed <= 0.0f) {
      set_part_flags(a, part_flags(a) & ~kCoreMoving);
      cmd.code = 0;
    }
    cmd.count += 1;
    boss.move_command = cmd;
    return;
  }
  const std::int32_t p = cmd.param;
  const float f = p > 0 ? static_cast<float>(p) * 0.01f : 1.0f;
  const float cx = a.screen.tx(), cy = a.screen.ty();
  bool ok = true;
  switch (cmd.code) {
    // The entry keeps out of the kCoreMoving logic. The core comes down at speed 5 and, once below
    // the top edge, loses a sixtieth of that per step, so it stops after about 60 steps.
    case 0x10001:
      if (cmd.step == 0) {
        a.start_angle = 512;
        a.speed = 5.0f;
        a.acceleration = 0.0f;
        cmd.step = 1;
      }
      if (a.speed > 0.0f) {
        if (a.screen.ty() > 0.0f && a.acceleration == 0.0f) a.acceleration = a.speed * -0.016666668f;
      } else {
        // Flag 0x100 marks the entry as done, and on_core_child_lost will not push the core away
        // before that. The upper bound takes its normal value of 64 at the same moment.
        boss.flags |= 0x100;
        state.spawn.bounds[1] = 64.0f;
        cmd.code = 0;
      }
      break;
    case 0x10002: {
      // Both numbers come from the shared seed, so the order of the draws matters for a repeatable
      // game. The goal lies within 160 scaled units of the centre and at a height of 110 to 209.
      const std::uint32_t r1 = lcg_rand(state.seed);
      const std::uint32_t r2 = lcg_rand(state.seed);
      const float s = state.arena.hd ? state.arena.width / 640.0f : 1.0f;
      const float x = arena_centre(state) + static_cast<float>(static_cast<std::int32_t>(r2 % 320) - 160) * s;
      const float y = 110.0f + static_cast<float>(r1 % 100);
      ok = move_core(state, core, cmd, x, y, f, false);
      break;
    }
    case 0x10003: {
      // Charges along angle + 512, the direction that turn 0x20004 with parameter 0 points at the
      // target. The goal is put 4096 units away so that move_core cuts it back to the edge of the
      // bounds.
      const std::int32_t h = a.angle + 512;
      const float x = cx + 4096.0f * sine(h);
      const float y = cy + 4096.0f * -cosine(h);
      ok = move_core(state, core, cmd, x, y, 6.0f * (p > 0 ? static_cast<float>(p) * 0.01f : 1.0f), true);
      break;
    }
    case 0x10004:
      ok = move_core(state, core, cmd, arena_centre(state), 160.0f, f, false);
      break;
    case 0x10005: {
      float x = 0.0f, y = 0.0f;
      target_point(state, x, y);
      ok = move_core(state, core, cmd, x, y, f, true);
      break;
    }
    // A push in the direction given by the parameter. Speed 1.6 falls by 0.02 per step, so it
    // lasts about 80 steps; the step count stays 0 because there is no speeding-up half to
    // reverse.
    case 0x10006: {
      Actor& c = state.actors.at(core);
      c.start_angle = static_cast<std::uint16_t>(p);
      c.speed = 1.6f;
      c.acceleration = -0.02f;
      set_part_flags(c, part_flags(c) | kCoreMoving);
      set_move_steps(c, 0);
      break;
    }
    default:
      break;
  }
  // move_core refuses a goal the core already stands on. Ending the command here keeps it from
  // being tried again every step.
  if (!ok) cmd.code = 0;
  cmd.count += 1;
  boss.move_command = cmd;
}

// A turn speeds up for at most 90 steps, runs at one unit per step and brakes in mirror image. The
// first call only plans it and stores start, delta, mid and end; later calls compute the angle
// from the step number, so rounding does not add up.
void run_turn(GameState& state, std::uint16_t core) {
  Boss& boss = state.boss;
  CoreCommand cmd = boss.main_command;
  if (cmd.code == 0) return;
  Actor& a = state.actors.at(core);
  const std::int32_t w = cmd.param;
  std::int32_t n = cmd.count;
  if (part_flags(a) & kCoreTurning) {
    const std::int32_t start = turn_start(a), delta = turn_delta(a), mid = turn_mid(a), end = turn_end(a);
    if (n >= end) {
      // The last step sets the exact goal instead of the rounded curve. The cast wraps correctly:
      // start -100 is kept as 65436, and adding 40 gives 65476, which becomes -60.
      a.angle = static_cast<std::int16_t>(start + delta);
      set_part_flags(a, part_flags(a) & ~kCoreTurning);
      boss.flags |= 0x2;
      cmd.code = 0;
    } else {
      std::int32_t e;
      bool reaim = false;
      // The braking test must come before the n < 90 test, since short turns start braking before
      // step 90. For 0x20004 flag 0x2 is raised from here on, for the other turns only at the end.
      if (n >= mid) {
        e = std::abs(delta) - (end - n) * (end - n) / 180;
        if (cmd.code == 0x20004) boss.flags |= 0x2;
      } else if (n < 90) {
        e = n * n / 180;
      } else {
        // Joins the speeding-up curve without a jump, as 90 * 90 / 180 is also 45. Only in this
        // even stretch does 0x20004 check its aim again.
        e = n - 45;
        reaim = cmd.code == 0x20004;
      }
      a.angle = static_cast<std::int16_t>(delta < 1 ? start - e : start + e);
      if (reaim) {
        float x = 0.0f, y = 0.0f;
        target_point(state, x, y);
        const std::int32_t t = angle_to(state.actors, core, x, y);
        Actor& c = state.actors.at(core);
        const std::int32_t off = signed_angle(t + 512 - c.angle - w);
        if (off >= -31 && off <= 31) {
          // 16-bit difference: turn_start is kept unsigned.
          const std::int32_t turned = static_cast<std::int16_t>(static_cast<std::int32_t>(c.angle) - start);
          // The target is within 31 units, so braking starts now. The last 90 steps cover 45 more
          // units, hence the new delta: at step 200 the core has turned 155, so delta becomes 200
          // and the end step 290.
          set_turn(c, start, turned >= 0 ? turned + 45 : turned - 45, n, n + 90);
        }
      }
      n += 1;
    }
    cmd.count = n;
    boss.main_command = cmd;
    return;
  }
  const std::int32_t angle = a.angle;
  std::int32_t target = 0;
  switch (cmd.code) {
    // Half a turn either way. The direction is bit 16 of the seed after the draw; the returned
    // number is not used.
    case 0x20001:
      lcg_rand(state.seed);
      target = (state.seed & 0x10000u) != 0 ? angle + 512 : angle - 512;
      break;
    case 0x20002:
      // Rewrites the angle as an equal one next to the goal so that the turn takes the short way.
      // With angle 1000 and goal 10 it becomes -24, and the turn is +34 instead of -990. The angle
      // must be read again below for this to count.
      a.angle = static_cast<std::int16_t>(w + signed_angle(angle - w));
      target = w;
      break;
    case 0x20003:
      // Whole turns forward, rounded from the parameter: 90 to 1113 gives one, 1200 gives two.
      // From 0 to 89 the target equals the present angle and the command ends at once.
      target = angle + 1024 + ((w - 90) & -1024);
      break;
    case 0x20004: {
      float x = 0.0f, y = 0.0f;
      target_point(state, x, y);
      const std::int32_t t = angle_to(state.actors, core, x, y);
      target = angle + signed_angle(t + 512 - angle - w);
      break;
    }
    default:
      // An unknown code does not end the command; it only counts steps.
      cmd.count = n + 1;
      boss.main_command = cmd;
      return;
  }
  Actor& c = state.actors.at(core);
  const std::int32_t now = c.angle;
  const auto delta = static_cast<std::int16_t>(target - now);
  if (delta == 0) {
    cmd.code = 0;
    cmd.count = n + 1;
    boss.main_command = cmd;
    return;
  }
  const std::int32_t d = std::abs(static_cast<std::int32_t>(delta));
  std::int32_t mid, end;
  // A turn of more than 90 units reaches full speed, so braking begins at step d. A shorter one
  // brakes halfway: 40 units give mid = sqrt(3600) = 60 and end = 120, with 60 * 60 / 180 = 20
  // units done by mid.
  if (d > 90) {
    mid = d;
    end = d + 90;
  } else {
    mid = static_cast<std::int32_t>(static_cast<float>(std::sqrt(static_cast<double>(d * 90))));
    end = 2 * mid;
  }
  set_turn(c, now, delta, mid, end);
  set_part_flags(c, part_flags(c) | kCoreTurning);
  cmd.count = 1;
  boss.main_command = cmd;
}

// Runs the attack command of one side. All attacks wait until that side's cooldown is at or below
// zero, and the two sides keep separate commands and cooldowns.
void run_attack_command(GameState& state, std::uint16_t core, int side) {
  Boss& boss = state.boss;
  CoreCommand cmd = boss.side_commands[static_cast<std::size_t>(side)];
  if (cmd.code == 0) return;
  const std::int32_t p = cmd.param;
  // A chosen type outside 0..6 names no weapon: the command ends.
  const bool valid_type = p >= 0 && p < 7;
  switch (cmd.code) {
    // Keeps firing random types until the side has none left, since the code is cleared only for
    // an empty list.
    case 0x30001: {
      std::int32_t& cool = boss.cool_down[static_cast<std::size_t>(side)];
      if (cool > 0) break;
      const TypeList list = side_types(boss, side);
      if (list.empty()) {
        cmd.code = 0;
        break;
      }
      const std::uint32_t v = lcg_rand(state.seed);
      const std::int32_t type = list.types[v % list.size];
      lcg_rand(state.seed);
      // Two seed bits decide: event 7 in one case out of four, otherwise event 5. The high half of
      // the value is a mask of types, so type 3 sends 0x8010A.
      const std::int32_t event = (state.seed & 0x30000u) == 0 ? 7 : 5;
      send_to_side(state, core, side, event, 0x10Au | (0x10000u << type));
      const std::int32_t weight = boss.stats[static_cast<std::size_t>(side * 7 + type)];
      // A positive parameter acts as a firing rate in percent: weight 5 costs 50 steps at 100 or
      // without a parameter, and 25 at 200.
      cool += p > 0 ? weight * 1000 / p : weight * 10;
      break;
    }
    case 0x30002: case 0x30003:
      if (!valid_type) cmd.code = 0;
      else fire_side(state, core, cmd, side, true, p, 0x10Au | (0x10000u << p), cmd.code == 0x30003);
      break;
    case 0x30004: case 0x30005:
      if (!valid_type) cmd.code = 0;
      else fire_side(state, core, cmd, side, true, p, 0x90Au | (0x10000u << p), cmd.code == 0x30005);
      break;
    case 0x30006: case 0x30007:
      // With the whole high half set, the mask covers every type, so no single type is passed on.
      fire_side(state, core, cmd, side, false, 0, 0xFFFF010Au, cmd.code == 0x30007);
      break;
    default:
      break;
  }
  boss.side_commands[static_cast<std::size_t>(side)] = cmd;
}

}  // namespace

// Plans a straight move that starts and ends at rest. Returns false when there is no distance to
// cover; on success it resets the command's count, which run_move compares with the step count to
// find the halfway point.
bool move_core(GameState& state, std::uint16_t core, CoreCommand& command, float x, float y,
               float factor, bool announce) {
  Boss& boss = state.boss;
  const std::array<float, 4> b = state.spawn.bounds;
  Actor& a = state.actors.at(core);
  const float cx = a.screen.tx(), cy = a.screen.ty();
  // A goal outside the bounds slides back along the line from the core, so the heading is kept.
  // From (100, 100) to (500, 300) with a right bound of 300 it becomes (300, 200). The height test
  // then works on the shortened line.
  if (x < b[0] || x > b[2]) {
    const float bound = x < b[0] ? b[0] : b[2];
    y = (y - cy) * (bound - cx) / (x - cx) + cy;
    x = bound;
  }
  if (y < b[1] || y > b[3]) {
    const float bound = y < b[1] ? b[1] : b[3];
    x = (x - cx) * (bound - cy) / (y - cy) + cx;
    y = bound;
  }
  const float accel = 0.005f * factor;
  set_work_f32(a, kCoreAccelWord, accel);
  const float dx = x - cx, dy = y - cy;
  const float d2 = dx * dx + dy * dy;
  // The negated comparison also refuses a distance that is not a number, which a plain test for
  // zero would let through.
  if (!(d2 > 0.0f)) return false;
  // Reduces to sqrt(distance / accel), the steps to the halfway point. Distance 200 at 0.005 gives
  // 200 steps of speeding up and as many of braking, with a top speed of 1.
  const float t = (std::sqrt((std::sqrt(d2) * accel * 2.0f) / ((accel + accel) * accel)) / accel) * accel;
  // At least one step is stored, since 0 would tell run_move that the core is already braking. The
  // range test comes before the cast because converting a float that does not fit an int is
  // undefined.
  std::int32_t steps = 1;
  if (t >= 1.0f && t < 2147483648.0f) steps = static_cast<std::int32_t>(t);
  set_move_steps(a, steps);
  const std::int16_t heading = angle_to(state.actors, core, x, y);
  Actor& c = state.actors.at(core);
  c.start_angle = static_cast<std::uint16_t>(heading);
  c.acceleration = accel;
  c.speed = 0.0f;
  command.count = 0;
  set_part_flags(c, part_flags(c) | kCoreMoving);
  if (announce) {
    const std::int32_t announced = move_steps_of(c);
    boss.announcement = MoveAnnouncement{0, heading, announced, factor};
    // The trail emitters of the parts behind the core follow this heading.
    boss.facing = heading;
    for (int k = 0; k < 4; ++k) send_to_structure(state, core, k, 9, 0x110A);
    // Sound 26 is kept for fast, long charges. At factor 6 the acceleration is 0.03, so 91 steps
    // mean a distance of roughly 250 units or more.
    play_se(state, factor > 1.0f && announced >= 91 ? 26 : 25);
  }
  return true;
}

// Fires once, then holds the command open. Step 0 waits for the cooldown and sends the event; step
// 1 counts down and ends the command when both count and cooldown have run out. Returns the weight
// fired, or 0 when nothing was sent.
std::int32_t fire_side(GameState& state, std::uint16_t core, CoreCommand& command, int side,
                       bool chosen, std::int32_t type, std::uint32_t value, bool repeat) {
  Boss& boss = state.boss;
  std::int32_t& cool = boss.cool_down[static_cast<std::size_t>(side)];
  if (command.step == 1) {
    command.count -= 1;
    if (command.count < 0 && cool < 1) command.code = 0;
    return 0;
  }
  if (command.step != 0 || cool >= 1) return 0;
  std::int32_t w = 0;
  if (chosen) {
    w = boss.stats[static_cast<std::size_t>(side * 7 + type)];
    if (w < 1) {
      command.code = 0;
      return 0;
    }
    // Cleared before the events go out and read after them, so the value used below stems from
    // this volley alone.
    state.spawn.attack_length_max = 0;
    send_to_side(state, core, side, 5, value);
  } else {
    if (side_types(boss, side).empty()) {
      command.code = 0;
      return 0;
    }
    state.spawn.attack_length_max = 0;
    send_to_side(state, core, side, 5, value);
    for (std::int32_t t = 0; t < 7; ++t) w += boss.stats[static_cast<std::size_t>(side * 7 + t)];
  }
  cool += w * 10;
  // With repeat the command stays open for at least the attack length; it does not fire again by
  // itself.
  command.count = repeat ? state.spawn.attack_length_max : 0;
  command.step = 1;
  return w;
}

bool init_core(GameState& state, std::uint16_t slot, const KindInit& init) {
  // Checked before anything is changed, so a refused core leaves no trace in the spawn state.
  if (init.tag != 9 || init.value >= state.boss.slots.size()) return false;
  state.spawn.core_present = 1;
  state.spawn.core_slot = slot;
  setup_structure(state, 32, slot, init.value);
  {
    Actor& a = state.actors.at(slot);
    // The old sprite must be released before it is overwritten, as it is what identifies the
    // animation to free.
    free_anim(state.actors, a.sprite);
    a.sprite = pat_if_present(state, 1, 1);
    a.hit_points = state.boss.speed;
    a.team = 0x21;
    a.debris = 20;
    a.bounded = true;
    // Records the base hit points before the scaling by leaf count below.
    set_work_i32(a, kPartFirstHpWord, a.hit_points);
  }

  // The four outer structures: each flank root and its mirror image.
  std::array<std::uint16_t, 4> made{};
  const std::array<std::int32_t, 2> roots{kFlank1Root, kFlank2Root};
  for (std::size_t r = 0; r < roots.size(); ++r) {
    const std::optional<std::uint16_t> root = find_slot(state.boss, roots[r]);
    if (!root) continue;
    const PartDef& def = part_def(state.boss, *root);
    const std::int32_t x = r == 0 ? def.x : def.alt_x;
    const std::int32_t y = r == 0 ? def.y : def.alt_y;
    const std::uint32_t base_flags = r == 0 ? 0u : kFlagMirrorRow1;
    for (int m = 0; m < 2; ++m) {
      // The mirror image of column x is -x - 1, so 20 becomes -21. Both structures of a pair are
      // built from the same boss slot and differ in position and flags.
      const std::int32_t sx = m == 0 ? x : -x - 1;
      const auto s = spawn_actor(state, 33, 1, slot, static_cast<float>(sx), static_cast<float>(y), 4, 0,
                                 KindInit::part_slot(*root));
      if (!s) continue;
      state.actors.at(*s).flags |= base_flags | (m == 1 ? kFlagMirrorRow0 : 0u);
      // This order is what send_to_side relies on: the pair of root r fills words 2r and 2r + 1. A
      // failed spawn leaves 0, which is_structure rejects.
      made[r * 2 + static_cast<std::size_t>(m)] = *s;
    }
  }
  Actor& a = state.actors.at(slot);
  for (std::size_t k = 0; k < 4; ++k) {
    a.work[static_cast<std::size_t>(kCoreStructuresWord) + k] = made[k];
    if (made[k] != 0) set_part_leaf_count(a, part_leaf_count(a) + part_leaf_count(state.actors.at(made[k])));
  }
  // Needs the leaf sum from the loop above. One leaf gives the base value, and each further leaf
  // adds a quarter of it: base 100 with 9 leaves gives 300.
  if (a.team != 161) a.hit_points = (part_leaf_count(a) + 3) * a.hit_points / 4;

  for (const CoreDecoration& d : kCoreDecorations) {
    const Actor& core = state.actors.at(slot);
    const auto layer = static_cast<std::uint16_t>(core.layer + d.layer_add);
    attach_decoration(state, slot, d.x, d.y, pat_if_present(state, d.sheet, d.pattern), layer,
                      kDecorationDebris[d.debris & 3]);
  }

  Actor& c = state.actors.at(slot);
  // Until the entry command sets the bound to 64, the upper limit is the height at which the core
  // was spawned.
  state.spawn.bounds[1] = c.screen.ty();
  state.boss.move_command = CoreCommand{0, 0, 0x10001, 0};
  return true;
}

// Move, turn and the two sides have their own commands and can overlap. The move runs first, so a
// charge started in this step uses the angle from before this step's turn.
bool update_core(GameState& state, std::uint16_t slot) {
  run_move(state, slot);
  run_turn(state, slot);
  run_attack_command(state, slot, 0);
  run_attack_command(state, slot, 1);
  return true;
}

// Bits in the value hold the event back: 0x400 from side 0 and 0x200 from side 1. With neither
// set, both sides get it.
void core_event(GameState& state, std::uint16_t slot, std::int32_t event, std::uint32_t value) {
  if ((value & 0x400) == 0) send_to_side(state, slot, 0, event, value);
  if ((value & 0x200) == 0) send_to_side(state, slot, 1, event, value);
}

// Scoring and the change to stage phase 40 need game_effects, and the phase also needs a game that
// is not over. The presence mark is cleared in every case, including a plain clean-up.
void on_core_removed(GameState& state, std::uint16_t slot, bool game_effects) {
  if (game_effects) score_destruction(state, slot);
  if (game_effects && (state.game.flags & kGameOver) == 0) {
    state.stage_phase = 40;
    state.phase_counter = 0;
  }
  state.spawn.core_present = 0;
}

void on_core_child_lost(GameState& state, std::uint16_t core, std::uint16_t child) {
  const Actor& ch = state.actors.at(child);
  // Only children of team 97 count here; the loss of attached decorations (team 161) changes
  // nothing.
  if (ch.team != 97) return;
  Boss& boss = state.boss;
  {
    Actor& c = state.actors.at(core);
    for (int k = 0; k < 4; ++k) {
      auto& word = c.work[static_cast<std::size_t>(kCoreStructuresWord + k)];
      if (word == child) {
        // The slot may be given to another actor later, so the core must forget it now.
        word = 0;
        break;
      }
    }
  }
  const std::int32_t child_leaves = part_leaf_count(ch);
  const std::int32_t core_leaves = part_leaf_count(state.actors.at(core));
  // A loss is big with more than 5 leaves or at least 40 percent of the core's count: 4 of 10
  // qualifies, 3 of 10 does not. Both counts are taken before structure_child_lost runs.
  const bool big = child_leaves > 5 || (core_leaves != 0 && child_leaves * 100 / core_leaves >= 40);
  if (big && (boss.flags & 0x100) != 0) {
    Actor& c = state.actors.at(core);
    // Drops the running move. With the flag still set, run_move would go on with the old move and
    // never start the push away from the lost structure.
    set_part_flags(c, part_flags(c) & ~kCoreMoving);
    const std::int32_t away = angle_to(state.actors, core, ch.screen.tx(), ch.screen.ty()) + 512;
    boss.move_command = CoreCommand{away, 0, 0x10006, 0};
  }
  structure_child_lost(state, core, child);
  // With fewer than two leaves left and milestone bit 18 set, the boss AI is switched to pattern
  // 18 from its first step, without any remaining wait.
  if (part_leaf_count(state.actors.at(core)) < 2 && (boss.milestones & (1u << 18)) != 0) {
    boss.ai_repeat = 0;
    boss.ai_wait = 0;
    boss.ai_pattern = 18;
    boss.ai_step = 0;
  }
}

bool init_structure(GameState& state, std::int32_t kind, std::uint16_t slot, const KindInit& init) {
  if (init.tag != 9 || init.value >= state.boss.slots.size()) return false;
  setup_structure(state, kind, slot, init.value);
  const PartSlot& ps = state.boss.slots[init.value];
  const std::uint32_t id = static_cast<std::uint32_t>(ps.id);
  // A child id keeps the two top bits of its parent and moves the rest up by three to make room
  // for the child's number: 0x40000005 gives the prefix 0x40000028.
  const std::uint32_t prefix = (id & 0xC0000000u) | (id << 3);
  if (kind == 33) {
    spawn_part_children(state, slot, prefix, 1, 2);
  } else {
    const PartDef& def = part_def(state.boss, init.value);
    const std::int32_t e = def.children + def.more_children;
    spawn_part_children(state, slot, prefix, 0, e);
    if (ps.state & (kSlotGroup1 | kSlotGroup2)) spawn_part_children(state, slot, prefix, e, def.group_children);
    if (ps.state & kSlotGroup4) {
      // The numbers of this group always start after the other group's, even if that one was not
      // spawned. With e = 2 and two group children they begin at 4, so an id means the same part
      // in every state.
      spawn_part_children(state, slot, prefix, e + def.group_children, def.group4_children);
    }
  }
  Actor& a = state.actors.at(slot);
  // Uses the core's scaling and reads the leaf count only after the children are spawned. Team 161
  // is left out because its hits pass on to the parent.
  if (a.team != 161) a.hit_points = (part_leaf_count(a) + 3) * a.hit_points / 4;
  if (kind == 34) add_structure_decorations(state, slot);
  return true;
}

void on_structure_removed(GameState& state, std::uint16_t slot, bool game_effects) {
  if (game_effects) score_destruction(state, slot);
}

void on_structure_child_lost(GameState& state, std::uint16_t structure, std::uint16_t child) {
  structure_child_lost(state, structure, child);
}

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
  // Hatches deeper in the tree get shorter bursts: limit 6 and depth 2 give a scale of 16. Only
  // those in the upper half of the depth range may fire rings.
  const std::int16_t burst_scale = static_cast<std::int16_t>((boss.depth_limit - depth) * 4);
  const std::int16_t rings = depth < boss.max_depth / 2 ? 1 : 0;
  h.work[1] = static_cast<std::uint32_t>(static_cast<std::uint16_t>(burst_scale)) << 16;  // burst 0
  h.work[2] = static_cast<std::uint32_t>(static_cast<std::uint16_t>(rings)) << 16;        // aim 0
  // Every successful set-up adds one and on_hatch_removed takes one away. update_hatch divides by
  // this count, so the two must stay paired.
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
    // A shot leaves on every fourth step of the countdown: a burst of 12 fires at 12, 8 and 4,
    // each shot 20 angle units further on.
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
        // Bursts grow with the share of parts lost and are split among the hatches, with a minimum
        // of 12 steps. With 40 of 100 parts alive, scale 40 and one hatch, 60 * 40 / 100 gives 24
        // steps, or 6 shots. The 64-bit product avoids overflow.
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
        // Sixteen shots 64 units apart fill the 1024-unit circle; the random offset below 64
        // shifts the gaps from ring to ring.
        t.start_angle = static_cast<std::uint16_t>(r + 64 * k);
        spawn_from_template(state, t);
        play_se(state, 22);
      }
    }
  }
  Actor& done = state.actors.at(slot);
  // Packs the countdown and aim back beside the unchanged high halves. The cast to 16 bits keeps a
  // negative scale from being widened by its sign first.
  done.work[1] = burst | static_cast<std::uint32_t>(static_cast<std::uint16_t>(burst_scale)) << 16;
  done.work[2] = aim | static_cast<std::uint32_t>(static_cast<std::uint16_t>(rings)) << 16;
  return true;
}

void on_hatch_removed(GameState& state, std::uint16_t, bool) { state.boss.hatch_count -= 1; }

}  // namespace qn
