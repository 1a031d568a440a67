// Boss parts and weapons (40-42, 44, 46, 47, 49) and the structures' update
// and events (33, 34): set-up from the boss slot, the mode machine, commands
// passed down the tree, child spawning and the structures' decorations and
// hold sequence. The attacks and projectiles are in weapons.cpp, the scoring
// in scoring.cpp.
#include <algorithm>
#include <array>
#include <optional>

#include "engine/core/check.h"
#include "shooter/game/actor/actors.h"
#include "shooter/game/actor/boss_actors.h"
#include "shooter/game/actor/kind_entries.h"
#include "shooter/game/actor/kinds.h"
#include "shooter/game/actor/scoring.h"
#include "shooter/game/actor/weapons.h"
#include "shooter/game/task/game_state.h"
#include "shooter/game/task/sine.h"

namespace qn {
namespace {

// The three weapon tables run in parallel and are indexed by weapon type. Type 3, for example, is
// kind 44 with pattern 51 and 40 base hit points. The type also selects the command bit in
// part_event and the column in boss.stats, so reordering one table changes all of these.
constexpr std::array<std::int32_t, 7> kWeaponKinds{40, 41, 42, 44, 46, 47, 49};
constexpr std::array<std::uint16_t, 7> kWeaponPatterns{48, 49, 50, 51, 52, 53, 54};
constexpr std::array<std::int32_t, 7> kWeaponHitPoints{20, 30, 30, 40, 40, 40, 40};
// Indexed by the low two bits of a plan's debris_kind. The nonzero entries are the kind numbers of
// the small, medium and large explosions.
constexpr std::array<std::int16_t, 4> kDebrisKinds{0, 17, 18, 19};

// The ranges are tested before the casts, because narrowing would turn a bad number into a
// valid-looking one: pattern 0x10002 would become 2, and -1 would become 65535.
Sprite pat_or_null(const GameState& state, std::int32_t sheet, std::int32_t id) {
  if (id < 0 || id > 0xFFFF || sheet < 0 || sheet > 0xFF) return Sprite::null();
  const auto s = static_cast<std::uint8_t>(sheet);
  const auto pattern = static_cast<std::uint16_t>(id);
  return find_pat(state.sheet_sprites, s, pattern) != nullptr ? Sprite::pat(s, pattern) : Sprite::null();
}

// Brings an angle into -512 to 511, where a full circle is 1024 units. 1000 becomes -24, and 512
// becomes -512.
std::int32_t signed_angle(std::int32_t a) {
  const std::int32_t m = a & 1023;
  return m >= 512 ? m - 1024 : m;
}

// Hit points before the boss's pressure is applied. The slot is used only for structures, whose
// value comes from the boss plan; the other kinds have fixed values, and a kind not known here
// gets 1.
std::int32_t base_hit_points(const GameState& state, std::int32_t kind, std::uint32_t slot) {
  switch (kind) {
    case 32: return 1;
    case 33: case 34: return part_def(state.boss, slot).base_hit_points;
    case 43: return 40;
    case 45: return 2;
    case 48: return 5;
    default:
      if (is_weapon_kind(kind)) return kWeaponHitPoints[static_cast<std::size_t>(type_of_kind(kind))];
      return 1;
  }
}

// The slot of the id with its last octal digit removed (side bits kept).
std::optional<std::uint16_t> parent_slot_of(const Boss& boss, std::int32_t id) {
  const std::uint32_t u = static_cast<std::uint32_t>(id);
  // The top two bits give the side and the low 30 bits the path, one octal digit per level. Octal
  // 123 gives parent 12 on the same side. A one-digit id without side bits gives 0, which means
  // there is no parent.
  const std::uint32_t parent = (u & 0xC0000000u) | ((u & 0x3FFFFFFFu) >> 3);
  if (parent == 0) return std::nullopt;
  return find_slot(boss, static_cast<std::int32_t>(parent));
}

// Turns an actor's angle toward target by at most rate units, the short way.
void turn_angle_toward(Actor& a, std::int32_t target, std::int32_t rate) {
  const std::int32_t d = signed_angle(target - a.angle);
  // Within one step the exact target is stored. The mode code tests for equality, so without this
  // a part could swing back and forth around its target and never arrive.
  if (d >= -rate && d <= rate) {
    a.angle = static_cast<std::int16_t>(target);
    return;
  }
  // The sum is not wrapped. Going from 1000 to 10 at rate 8, the angle passes through 1008, 1016,
  // 1024 and 1032 before it snaps to 10.
  a.angle = static_cast<std::int16_t>(a.angle + (d > 0 ? rate : -rate));
}

// Keeps the ready flag in step with the mode: only modes 0 and 6 leave the part open to unforced
// commands. The step is cleared as well but the timer is not, so a mode that counts must set its
// own timer.
void set_mode_fields(Actor& a, std::int32_t mode) {
  std::uint32_t f = part_flags(a);
  if (mode == 0 || mode == 6) f |= kPartReady;
  else f &= ~kPartReady;
  set_part_flags(a, f);
  set_part_mode_word(a, mode);
  set_part_step(a, 0);
}

bool valid_actor(const GameState& state, std::uint32_t slot) {
  return slot != 0 && slot < state.actors.actors.size();
}

}  // namespace

// Angles are measured upward from lo around the circle, so equivalent angles are judged alike.
// With the range -100 to 100, 1000 lies 76 units past lo and is returned unchanged; 300 goes to
// 100, and 700 goes to -100. An empty or reversed range gives lo, a range of 1024 or more lets
// everything through, and a tie goes to hi.
std::int16_t clamp_to_range(std::int16_t angle, std::int16_t lo, std::int16_t hi) {
  const std::int32_t range = static_cast<std::int32_t>(hi) - lo;
  if (range <= 0) return lo;
  if (range > 1023) return angle;
  const std::int32_t off = (static_cast<std::int32_t>(angle) - lo) & 1023;
  if (off <= range) return angle;
  // Outside: to the nearer end, measured around the circle.
  return off - range <= 1024 - off ? hi : lo;
}

// Any integer gives a valid kind. Adding 7 before the second remainder handles negative types: -1
// becomes 6 and so kind 49, while 7 wraps to 0 and gives kind 40.
std::int32_t weapon_kind_of_type(std::int32_t type) {
  const std::int32_t t = ((type % 7) + 7) % 7;
  return kWeaponKinds[static_cast<std::size_t>(t)];
}

// Falls back to 6 for a kind that is not a weapon, so the result is always a usable index. Ask
// is_weapon_kind first where the difference matters.
std::int32_t type_of_kind(std::int32_t kind) {
  for (std::size_t t = 0; t < kWeaponKinds.size(); ++t) {
    if (kWeaponKinds[t] == kind) return static_cast<std::int32_t>(t);
  }
  return 6;
}

bool is_weapon_kind(std::int32_t kind) {
  return std::find(kWeaponKinds.begin(), kWeaponKinds.end(), kind) != kWeaponKinds.end();
}

// The rotation has no translation of its own, since it starts from the identity and only the upper
// two-by-two block is filled in. Matrix products depend on order, so the arguments of compose must
// not be swapped.
Transform rotate_transform(const Transform& t, std::int32_t angle) {
  Transform r = Transform::identity();
  const float s = sine(angle), c = cosine(angle);
  r.at(0, 0) = c;
  r.at(0, 1) = s;
  r.at(1, 0) = -s;
  r.at(1, 1) = c;
  return compose(t, r);
}

// Ties an actor to its boss slot and derives flags, range, resting angle and hit points from it.
// It also adds the part to the boss's running totals, so a second call for the same part would
// count it twice.
void setup_part(GameState& state, std::int32_t kind, std::uint16_t actor, std::uint32_t slot) {
  Boss& boss = state.boss;
  QN_CHECK_INDEX(slot, boss.slots.size());
  const PartSlot& ps = boss.slots[slot];
  {
    Actor& a = state.actors.at(actor);
    // Written first because the mode code later finds the part's plan entry and level through this
    // word.
    a.work[kPartSlotWord] = slot;
    set_part_flags(a, 0);
    const std::int32_t base = base_hit_points(state, kind, slot);
    // Pressure adds a share of the base in 1024ths: base 20 at pressure 512 gives 30.
    a.hit_points = base + base * boss.pressure / 1024;
  }
  const PartDef& def = part_def(boss, slot);
  const std::optional<std::uint16_t> parent = parent_slot_of(boss, ps.id);

  Actor& a = state.actors.at(actor);
  a.team = (def.flags & 0x4) != 0 ? 161 : 97;
  // A part with flag 0x4 is not counted as a leaf. spawn_part_children adds this count to the
  // parent's total.
  set_part_leaf_count(a, (def.flags & 0x4) != 0 ? 0 : 1);

  std::uint16_t turner = actor;
  std::int16_t lo = ps.angle_min, hi = ps.angle_max;
  // A part whose last octal digit is 0 can turn its parent in place of itself if the parent has
  // flag 0x80. It then takes the parent's range too, since the limits must belong to the actor
  // that moves.
  if ((ps.id & 7) == 0 && parent && (part_def(boss, *parent).flags & 0x80) != 0) {
    turner = a.parent;
    lo = boss.slots[*parent].angle_min;
    hi = boss.slots[*parent].angle_max;
  }
  set_part_turner(a, turner);
  set_part_range(a, lo, hi);
  // Flag 0x40 puts the resting position at the upper end. Mode 4 reads the same flag and swings to
  // the opposite end, so the two tests have to agree.
  const std::int16_t rest = (def.flags & 0x40) != 0 ? hi : lo;
  set_part_rest_angle(a, rest);
  {
    Actor& t = state.actors.at(turner);
    t.angle = rest;
    t.start_angle = static_cast<std::uint16_t>(rest);
  }

  Actor& b = state.actors.at(actor);
  std::uint32_t f = 0;
  // The order decides: growth state 1 makes the part aim whatever the plan says, and after that
  // rotating wins over aiming if both flags are set.
  if ((ps.state & 3) == 1) f = kPartAims;
  else if (def.flags & 0x20) f = kPartRotates;
  else if (def.flags & 0x10) f = kPartAims;
  f |= kPartReady;
  const auto side = static_cast<std::size_t>(side_index(ps.id));
  boss.side_parts[side] += 1;
  if (f & kPartRotates) boss.side_flagged[side] += 1;
  if (ps.state & kSlotHardened) {
    boss.side_hardened[side] += 1;
    f |= kPartHardened;
  }
  set_part_flags(b, f);
  set_work_i32(b, kPartFirstHpWord, b.hit_points);
  set_part_mode_word(b, 0);

  if (is_weapon_kind(kind)) {
    // Level 1024 gives strength 100, and level 512 gives 50.
    const std::int32_t strength = ps.level * 100 / 1024;
    set_part_strength(b, strength);
    set_attack_parameters(state, kind, actor, strength);
    // There are seven columns per side, so side 1 with type 3 lands in entry 10. The added 50
    // makes even a part of level 0 count.
    boss.stats[side * 7 + static_cast<std::size_t>(type_of_kind(kind))] += strength + 50;
    boss.parts_alive += 1;
  }
}

// Asks for a mode and returns whether it was taken. The clean-up at the top runs even if the
// request is then refused: a turning sound is ended, and a part in cooldown becomes idle and
// ready.
bool set_part_mode(GameState& state, std::uint16_t actor, std::int32_t mode) {
  Boss& boss = state.boss;
  {
    Actor& a = state.actors.at(actor);
    const std::uint32_t f = part_flags(a);
    if (f & kPartLoopSound) {
      set_part_flags(a, f & ~kPartLoopSound);
      boss.looping_parts -= 1;
      // Sound 27 is shared by all turning parts, so it stops only when the last of them lets go.
      // The flag on each part must match its one entry in looping_parts.
      if (boss.looping_parts == 0) state.audio.stop(27);
      play_se(state, 28);
    }
    Actor& b = state.actors.at(actor);
    if (part_mode(b) == 1) {
      set_part_flags(b, part_flags(b) | kPartReady);
      set_part_mode_word(b, 0);
    }
  }
  Actor& a = state.actors.at(actor);
  const std::uint32_t f = part_flags(a);
  std::int32_t new_mode = mode;
  switch (mode) {
    case 4: {
      if ((f & kPartRotates) == 0) return false;
      // Each accepted request reverses the direction. The first goes out in mode 4 and leaves the
      // turn-back flag set, so the next becomes mode 3 and returns the part to rest.
      new_mode = (f & kPartTurnBack) != 0 ? 3 : 4;
      std::uint32_t g = f ^ kPartTurnBack;
      const bool start_sound = (g & kPartLoopSound) == 0;
      if (start_sound) {
        g |= kPartLoopSound;
        boss.looping_parts += 1;
      }
      set_part_flags(a, g);
      if (start_sound) play_se(state, 27);
      break;
    }
    case 5: {
      const float x = a.screen.tx(), y = a.screen.ty();
      // An attack starts only from inside the arena, edges included. The test is written as a
      // negated whole so that a NaN position is refused too.
      if (!(x >= 0.0f && x <= state.arena.width && y >= 0.0f && y <= state.arena.height)) return false;
      PartSlot& ps = boss.slots.at(part_slot(a));
      // Each accepted attack raises the level in the boss slot by 3, up to 1024. The level belongs
      // to the slot, not the actor.
      ps.level = static_cast<std::int16_t>(std::min<std::int32_t>(ps.level + 3, 1024));
      break;
    }
    case 6: case 7:
      if ((f & kPartAims) == 0) return false;
      break;
    case 8:
      if ((f & kPartHardened) == 0) return false;
      break;
    case 9: {
      const PartDef& def = part_def(boss, part_slot(a));
      if ((def.flags & 0x200) == 0 || state.spawn.core_present == 0) return false;
      const std::uint16_t core = state.spawn.core_slot;
      const float px = a.screen.tx(), py = a.screen.ty();
      const std::int32_t d = angle_to(state.actors, core, px, py);
      const std::int32_t behind = (boss.facing - d) & 1023;
      // Only a part more than a quarter turn from the boss's facing, seen from the core, may fire.
      // With facing 256, a part at 768 gives 512 and passes, while one at 256 gives 0 and is
      // refused.
      if (behind < 257 || behind > 767) return false;
      const Actor& part = state.actors.at(actor);
      std::int32_t dir = d;
      // The emitter hangs under the part, so its heading is taken into the
      // frame its parent chain places it in.
      if (part.relative_tf) dir = to_relative_angle(state.actors, part.parent, static_cast<std::int16_t>(d));
      // The emitter is drawn with the part, on its layer.
      const std::uint16_t layer = part.layer;
      if (spawn_actor(state, 23, 1, actor, 0.0f, 0.0f, layer, static_cast<std::uint16_t>(dir),
                      KindInit::none())) {
        boss.aimed_shots += 1;
      }
      // The mode itself does not change.
      return false;
    }
    default:
      break;
  }
  set_mode_fields(state.actors.at(actor), new_mode);
  return true;
}

// The timer and step are written after the mode change because that change clears the step. In
// mode 1 the step holds the mode to enter when the time is up.
void start_cooldown(GameState& state, std::uint16_t actor, std::int32_t steps, std::int32_t next_mode) {
  set_part_mode(state, actor, 1);
  Actor& a = state.actors.at(actor);
  set_part_timer(a, steps);
  set_part_step(a, next_mode);
}

void run_part_modes(GameState& state, std::uint16_t actor) {
  const std::int32_t rate = state.boss.tempo_level;
  Actor& a = state.actors.at(actor);
  std::uint16_t turner = part_turner(a);
  // A turner outside the pool is replaced by the part itself, so the lookups below have a valid
  // slot.
  if (turner >= state.actors.actors.size()) turner = actor;
  switch (part_mode(a)) {
    case 1: {
      const std::int32_t t = part_timer(a) - 1;
      set_part_timer(a, t);
      // With steps at 1 the next mode is requested on the first update. If it is refused, the part
      // is already idle and ready, because leaving mode 1 happens before the request is judged.
      if (t <= 0) set_part_mode(state, actor, part_step(a));
      break;
    }
    case 3: {
      Actor& t = state.actors.at(turner);
      const std::int16_t rest = part_rest_angle(state.actors.at(actor));
      if (t.angle != rest) {
        turn_angle_toward(t, rest, rate);
        break;
      }
      Actor& b = state.actors.at(actor);
      // Once back at rest, the part waits out what remains on the timer before it goes idle and
      // its turning sound ends.
      if (part_timer(b) > 0) set_part_timer(b, part_timer(b) - 1);
      else set_part_mode(state, actor, 0);
      break;
    }
    case 4: {
      const PartDef& def = part_def(state.boss, part_slot(a));
      const std::int16_t target = (def.flags & 0x40) != 0 ? part_angle_min(a) : part_angle_max(a);
      Actor& t = state.actors.at(turner);
      if (t.angle != target) turn_angle_toward(t, target, rate);
      else set_part_mode(state, actor, 0);
      break;
    }
    case 6: case 7: {
      const std::int16_t lo = part_angle_min(a), hi = part_angle_max(a);
      const std::int16_t before = state.actors.at(turner).angle;
      // With no ship in play the part holds its angle rather than turning
      // toward a slot that holds nothing.
      if (state.game.player && *state.game.player < state.actors.actors.size()) {
        turn_toward(state.actors, turner, 1, *state.game.player, static_cast<std::int16_t>(rate));
      }
      Actor& t = state.actors.at(turner);
      t.angle = clamp_to_range(t.angle, lo, hi);
      // No movement means the part is on target, held at the end of its range, or without a ship
      // to follow. Mode 7 then asks for the attack; if the part is outside the arena it stays in
      // mode 7 and asks again on the next update.
      if (t.angle == before) {
        state.boss.flags |= 0x1;
        if (part_mode(state.actors.at(actor)) == 7) set_part_mode(state, actor, 5);
      }
      break;
    }
    default:
      break;
  }
}

// Spawns the children with ids first to first + count - 1 on the given side. An id missing from
// the boss ends the loop with false and leaves the children made so far in place; a spawn that
// fails is merely skipped.
bool spawn_part_children(GameState& state, std::uint16_t parent, std::uint32_t side_bits,
                         std::int32_t first, std::int32_t count) {
  for (std::int32_t k = 0; k < count; ++k) {
    const auto id = static_cast<std::int32_t>(static_cast<std::uint32_t>(first + k) | side_bits);
    const std::optional<std::uint16_t> slot = find_slot(state.boss, id);
    if (!slot) return false;
    const PartSlot& ps = state.boss.slots[*slot];
    const PartDef& def = part_def(state.boss, *slot);
    const std::uint32_t grown = ps.state & 3;
    // Spawned parts take their parent's layer: the core and its outer
    // structures share one layer, and so the whole tree does.
    const std::uint16_t layer = state.actors.at(parent).layer;
    std::optional<std::uint16_t> made;
    // Growth states 2 and 3 make a structure. State 1 makes a weapon at the alternative position,
    // and state 0 makes one at the normal position.
    if (grown == 2 || grown == 3) {
      made = spawn_actor(state, 34, 1, parent, def.x, def.y, layer, 0, KindInit::part_slot(*slot));
    } else {
      const float x = grown == 1 ? def.alt_x : def.x;
      const float y = grown == 1 ? def.alt_y : def.y;
      made = spawn_actor(state, weapon_kind_of_type(ps.type), 1, parent, x, y, layer, 0,
                         KindInit::part_slot(*slot));
    }
    if (made) {
      const std::int32_t leaves = part_leaf_count(state.actors.at(*made));
      Actor& p = state.actors.at(parent);
      // The child's count is read after its set-up has run, so a child marked as no leaf adds
      // nothing.
      set_part_leaf_count(p, part_leaf_count(p) + leaves);
    }
  }
  return true;
}

void setup_structure(GameState& state, std::int32_t kind, std::uint16_t actor, std::uint32_t slot) {
  setup_part(state, kind, actor, slot);
  const PartDef& def = part_def(state.boss, slot);
  Actor& a = state.actors.at(actor);
  a.debris = kDebrisKinds[def.debris_kind & 3];
  a.color = state.boss.color;
  if (def.flags & 0x1) a.flags |= kFlagMirrorRow0;
  if (def.flags & 0x2) a.flags |= kFlagMirrorRow1;
  // The old sprite is passed to free_anim before it is overwritten, since its handle would be lost
  // afterwards.
  free_anim(state.actors, a.sprite);
  // Plan sheets are shifted up by one; sheet 0 is where init_part takes the weapon pictures from.
  a.sprite = pat_or_null(state, static_cast<std::int32_t>(def.picture_sheet) + 1, def.picture_pattern);
  // Must follow setup_part, which sets the flags checked here. If the plan asks for both rotating
  // and aiming, mode 6 is refused and the structure stays in mode 0.
  set_part_mode(state, actor, (def.flags & 0x10) != 0 ? 6 : 0);
}

void attach_decoration(GameState& state, std::uint16_t parent, float x, float y, Sprite sprite,
                       std::uint16_t layer, std::int16_t debris) {
  SpawnTemplate t;
  t.mode = 1;
  t.parent = parent;
  t.x = x;
  t.y = y;
  t.sprite = sprite;
  t.layer = layer;
  t.team = 161;
  t.debris = debris;
  spawn_from_template(state, t);
}

void add_structure_decorations(GameState& state, std::uint16_t actor) {
  const std::uint32_t slot = part_slot(state.actors.at(actor));
  const PartDef& def = part_def(state.boss, slot);
  const auto& pieces = state.boss.plan.pieces;
  for (std::int32_t k = 0; k < def.piece_count; ++k) {
    // Added in 64 bits so a large first_piece cannot wrap past the test below. With first_piece
    // 10, a count of 3 and 12 pieces in the plan, pieces 10 and 11 are attached and the loop stops
    // at 12.
    const std::uint64_t i = static_cast<std::uint64_t>(def.first_piece) + static_cast<std::uint64_t>(k);
    if (i >= pieces.size()) break;
    const PartPiece& p = pieces[i];
    attach_decoration(state, actor, p.x, p.y,
                      pat_or_null(state, static_cast<std::int32_t>(p.picture_sheet) + 1, p.picture_pattern),
                      5, kDebrisKinds[p.debris_kind & 3]);
  }
}

bool init_part(GameState& state, std::int32_t kind, std::uint16_t slot, const KindInit& init) {
  // A part is always set up from its boss slot.
  if (init.tag != 9 || init.value >= state.boss.slots.size()) return false;
  setup_part(state, kind, slot, init.value);
  Actor& a = state.actors.at(slot);
  free_anim(state.actors, a.sprite);
  a.sprite = pat_or_null(state, 0, kWeaponPatterns[static_cast<std::size_t>(type_of_kind(kind))]);
  a.debris = 17;
  // Without this flag kinds 44 and 49 refuse modes 6 and 7, which is why they start in mode 0
  // further down.
  if (kind == 44 || kind == 49) set_part_flags(a, part_flags(a) & ~kPartAims);
  if (kind == 49) {
    const std::int32_t lo = part_angle_min(a), hi = part_angle_max(a);
    // Kind 49 rests in the middle of its range, replacing the end chosen by setup_part. A range of
    // -100 to 300 gives a rest angle of 100 and a half range of 200. The turner is moved there
    // too, so it starts at rest.
    const std::int32_t mid = (lo + hi) / 2;
    set_part_rest_angle(a, mid);
    set_work_i32(a, kNeedleHalfRangeWord, (hi - lo) / 2);
    std::uint16_t turner = part_turner(a);
    Actor& t = state.actors.at(turner);
    t.angle = static_cast<std::int16_t>(mid);
    t.start_angle = static_cast<std::uint16_t>(mid);
  }
  set_part_mode(state, slot, (kind == 44 || kind == 49) ? 0 : 6);
  return true;
}

bool update_part(GameState& state, std::uint16_t slot) {
  const Actor& a = state.actors.at(slot);
  if (part_mode(a) == 5) return run_attack(state, a.id, slot);
  run_part_modes(state, slot);
  return true;
}

// The value carries the depth in its low byte, conditions and options above that, and one bit per
// weapon type from 0x10000 up. A part obeys only when the depth has counted down to 0, or at any
// depth if 0x100 is set.
void part_event(GameState& state, std::uint16_t slot, std::int32_t event, std::uint32_t value) {
  const Actor& a = state.actors.at(slot);
  const std::int32_t kind = a.id;
  const std::int32_t type = type_of_kind(kind);
  // Both 0x1000 and 0x2000 force a command on a part that is not ready.
  const bool ready = (part_flags(a) & kPartReady) != 0 || (value & 0x3000) != 0;
  const bool typed = (value & (0x10000u << type)) != 0;
  const bool depth_ok = (value & 0xFF) == 0 || (value & 0x100) != 0;
  if (!ready || !typed || !depth_ok) return;
  if (event == 5) {
    // The boost comes before the length is measured, so the recorded maximum covers the boosted
    // attack. Both happen before the mode is requested, and therefore also when mode 5 is then
    // refused.
    apply_attack_boost(state, kind, slot, (value & 0x800) != 0);
    state.spawn.attack_length_max = std::max(state.spawn.attack_length_max, attack_length(state.actors.at(slot)));
  }
  set_part_mode(state, slot, event);
}

// Obeys the command itself only if 0x1000 is set, then passes it down one level. Value 0x10002
// reaches the children as 0x10001 and the grandchildren as 0x10000, where a weapon of kind 40 acts
// on it.
void structure_event(GameState& state, std::uint16_t slot, std::int32_t event, std::uint32_t value) {
  {
    const Actor& a = state.actors.at(slot);
    const bool ready = (part_flags(a) & kPartReady) != 0 || (value & 0x2000) != 0;
    const bool depth_ok = (value & 0xFF) == 0 || (value & 0x100) != 0;
    if (ready && (value & 0x1000) != 0 && depth_ok) set_part_mode(state, slot, event);
  }
  // Depth 0 ends here; subtracting 1 from it would borrow from the condition bits above.
  if ((value & 0xFF) == 0) return;
  const std::uint32_t lowered = (value & ~0xFFu) | ((value & 0xFF) - 1);
  for (std::uint16_t c = state.actors.at(slot).first_child; c != kNoSlot;) {
    // The next link is read before the event is sent, so the walk does not depend on what the
    // handler does to this child.
    const std::uint16_t next = state.actors.at(c).prev_sibling;
    send_actor_event(state, c, event, lowered);
    c = next;
  }
}

namespace {

constexpr std::uint32_t kHoldYellow = 0xFFFFFF00;

// Hold (mode 8): the structure turns yellow and cannot be damaged (team
// 225) for the boss's hold length, then fades back.
void run_hold(GameState& state, std::uint16_t slot) {
  Boss& boss = state.boss;
  Actor& a = state.actors.at(slot);
  switch (part_step(a)) {
    case 0: {
      // The two fades take 60 updates each, so anything under 120 would leave a negative time
      // between them. The raised value is stored in the boss and so holds for later structures
      // too.
      if (boss.hold_length < 120) boss.hold_length = 120;
      const KindInit hold = KindInit::number(static_cast<std::uint32_t>(boss.hold_length));
      spawn_actor(state, 22, 1, slot, 0.0f, 0.0f, 5, 0, hold);
      for (std::uint16_t c = state.actors.at(slot).first_child; c != kNoSlot;) {
        const Actor& child = state.actors.at(c);
        const std::uint16_t next = child.prev_sibling;
        // Children of kind 22 are passed over, so the flare just attached to the structure does
        // not receive one of its own.
        if (child.id != 22 && child.sprite.tag == SpriteTag::Pat) {
          const PatSprite* p = find_pat(state.sheet_sprites, child.sprite.sheet, child.sprite.value);
          if (p != nullptr && p->empty != 0) spawn_actor(state, 22, 1, c, 0.0f, 0.0f, 5, 0, hold);
        }
        c = next;
      }
      play_se(state, 24);
      Actor& b = state.actors.at(slot);
      set_part_timer(b, 0);
      set_part_step(b, 1);
      break;
    }
    case 1: {
      const std::int32_t n = part_timer(a) + 1;
      lerp_color(a, boss.color, kHoldYellow, n, 60);
      set_part_timer(a, n);
      if (n >= 60) {
        // Only team 97 is switched. A structure on team 161 keeps its team, and the last step
        // likewise restores only 225.
        if (a.team == 97) a.team = 225;
        // A hold length of 180 leaves 60 updates at full yellow between the two fades.
        set_part_timer(a, boss.hold_length - 120);
        set_part_step(a, 2);
      }
      break;
    }
    case 2: {
      const std::int32_t n = part_timer(a) - 1;
      set_part_timer(a, n);
      if (n <= 0) {
        set_part_timer(a, 0);
        set_part_step(a, 3);
      }
      break;
    }
    default: {
      const std::int32_t n = part_timer(a) + 1;
      lerp_color(a, kHoldYellow, boss.color, n, 60);
      set_part_timer(a, n);
      if (n >= 60) {
        if (a.team == 225) a.team = 97;
        // Returning to mode 0 also sets the ready flag, so the structure takes unforced commands
        // again.
        set_part_mode(state, slot, 0);
      }
      break;
    }
  }
}

}  // namespace

// Mode 8 has its own step machine because it uses the step and timer words differently from the
// shared modes. The result is always true, so a structure never ends through its update.
bool update_structure(GameState& state, std::uint16_t slot) {
  if (part_mode(state.actors.at(slot)) == 8) run_hold(state, slot);
  else run_part_modes(state, slot);
  return true;
}

void on_part_removed(GameState& state, std::uint16_t slot, bool game_effects) {
  // When the whole tree is being emptied the removal is not scored. Slot 0 and slots past the pool
  // are ignored.
  if (game_effects && valid_actor(state, slot)) score_part_removed(state, slot);
}

}  // namespace qn
