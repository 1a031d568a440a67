// The kind switchboard and the spawn templates.
#include "shooter/game/actor/kinds.h"

#include "shooter/game/actor/actors.h"
#include "shooter/game/actor/kind_entries.h"
#include "shooter/game/task/game_state.h"

namespace qn {

// The mask holds one bit per kind, so each hex digit covers four kinds. Kind 35 is the top bit of
// the F for 32 to 35 and gives true; kind 36 falls in the 0 above it and gives false. The range
// test comes first because shifting by a negative count, or by 64 or more, is undefined.
bool is_controlled_kind(std::int32_t kind) {
  if (kind < 0 || kind >= 50) return false;
  return ((0x3FF0F00FF0102ull >> kind) & 1u) != 0;
}

namespace {

// These seven kinds share one set of handlers. The list must match kWeaponKinds in parts.cpp: a
// kind added only here would reach init_part, where type_of_kind falls back to type 6 and gives it
// the pattern of kind 49.
bool is_part_kind(std::int32_t kind) {
  switch (kind) {
    case 40: case 41: case 42: case 44: case 46: case 47: case 49:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Returns the handler's verdict, which can be false: init_part, for one, refuses a spawn that does
// not name a valid boss slot. A kind without code has nothing to set up and gets true.
bool kind_init(GameState& state, std::int32_t kind, std::uint16_t slot, const KindInit& init) {
  if (is_part_kind(kind)) return init_part(state, kind, slot, init);
  switch (kind) {
    case 1: return init_player(state, slot, init);
    case 8: return init_particle(state, slot, init);
    case 16: return init_player_explosion(state, slot);
    case 17: return init_small_explosion(state, slot);
    case 18: return init_medium_explosion(state, slot);
    case 19: return init_large_explosion(state, slot);
    case 20: return init_boss_explosion(state, slot);
    case 21: return init_smoke(state, slot, init);
    case 22: return init_flare(state, slot, init);
    case 23: return init_emitter(state, slot);
    case 32: return init_core(state, slot, init);
    case 33: case 34: return init_structure(state, kind, slot, init);
    case 35: return init_hatch(state, slot, init);
    case 43: return init_beam(state, slot, init);
    case 45: return init_missile(state, slot, init);
    case 48: return init_bomb(state, slot, init);
    default: return true;
  }
}

// The part kinds are taken out first so the switch need not list them. A kind without code reports
// true at every step, so nothing here ends it.
bool kind_update(GameState& state, std::int32_t kind, std::uint16_t slot) {
  if (is_part_kind(kind)) return update_part(state, slot);
  switch (kind) {
    case 1: return update_player(state, slot);
    case 8: return update_particle(state, slot);
    // True for ages 0 to 60 and false from 61 on. Kind 17 below works the same way, with 18 as its
    // last true age.
    case 16: return state.actors.at(slot).age < 61;
    case 17: return state.actors.at(slot).age < 19;
    case 18: return update_medium_explosion(state, slot);
    case 19: return update_large_explosion(state, slot);
    case 20: return update_boss_explosion(state, slot);
    case 21: return update_smoke(state, slot);
    case 22: return update_flare(state, slot);
    case 23: return update_emitter(state, slot);
    case 32: return update_core(state, slot);
    case 33: case 34: return update_structure(state, slot);
    case 35: return update_hatch(state, slot);
    case 43: return update_beam(state, slot);
    case 45: return update_missile(state, slot);
    // A bomb is finished once its speed is no longer above zero; a speed of exactly 0 already
    // gives false.
    case 48: return state.actors.at(slot).speed > 0.0f;
    default: return true;
  }
}

// Kinds that take no commands drop the event silently, so a sender may pass one to a mixed set of
// actors without checking each kind.
void kind_event(GameState& state, std::int32_t kind, std::uint16_t slot, std::int32_t event,
                std::uint32_t value) {
  if (is_part_kind(kind)) {
    part_event(state, slot, event, value);
    return;
  }
  switch (kind) {
    case 1: player_event(state, slot, event, value); break;
    case 32: core_event(state, slot, event, value); break;
    case 33: case 34: structure_event(state, slot, event, value); break;
    case 43: beam_event(state, slot, event, value); break;
    default: break;
  }
}

void send_actor_event(GameState& state, std::uint16_t slot, std::int32_t event, std::uint32_t value) {
  // Slots come from work words that kind code wrote; one past the pool is
  // refused here rather than trusted.
  if (slot == 0 || slot == kNoSlot || slot >= state.actors.actors.size()) return;
  const Actor& a = state.actors.at(slot);
  // An actor without control gets no events, whatever its kind. This lets structure_event send to
  // all its children, decorations included, without sorting them first.
  if (!a.control) return;
  // The kind is read from the actor at the time of sending, so callers need to know only the slot.
  kind_event(state, a.id, slot, event, value);
}

// Kinds without a case hold nothing that this step has to release. The flag is handed on
// unchanged, and each hook decides what to leave out when it is false.
void on_actor_removed(GameState& state, std::int32_t kind, std::uint16_t slot, bool game_effects) {
  if (is_part_kind(kind)) {
    on_part_removed(state, slot, game_effects);
    return;
  }
  switch (kind) {
    case 1: on_player_removed(state, slot, game_effects); break;
    case 16: on_player_explosion_removed(state, slot, game_effects); break;
    case 20: on_boss_explosion_removed(state, slot, game_effects); break;
    case 32: on_core_removed(state, slot, game_effects); break;
    case 33: case 34: on_structure_removed(state, slot, game_effects); break;
    case 35: on_hatch_removed(state, slot, game_effects); break;
    case 43: on_beam_removed(state, slot, game_effects); break;
    default: break;
  }
}

namespace {

// Pat of that pattern when the data has it, else Null.
Sprite pat_if_present(const GameState& state, std::uint8_t sheet, std::uint16_t id) {
  return find_pat(state.sheet_sprites, sheet, id) != nullptr ? Sprite::pat(sheet, id) : Sprite::null();
}

// Fills the fields the templates have in common and fixes hit points at 1. Everything else keeps
// the default of SpawnTemplate until the caller sets it on the finished entry.
SpawnTemplate make_template(std::uint32_t flags, std::uint32_t color, float speed, Sprite sprite,
                            std::uint16_t layer, std::uint16_t team) {
  SpawnTemplate t;
  t.flags = flags;
  t.color = color;
  t.speed = speed;
  t.sprite = sprite;
  t.layer = layer;
  t.team = team;
  t.hit_points = 1;
  return t;
}

// The arguments follow the order of the assignments below. Several neighbours share a type, so a
// swapped pair of floats or angles compiles without complaint. Lifetime is set to 0 here and not
// passed in.
EffectDesc make_effect(std::array<std::uint16_t, 4> color, std::array<std::int16_t, 4> step,
                       float scale_min, float scale_max, float scale_step, float speed_min,
                       float speed_max, float acceleration, std::uint16_t flags,
                       std::int16_t angle_min, std::int16_t angle_max, Sprite sprite) {
  EffectDesc d;
  d.color = color;
  d.color_step = step;
  d.scale_min = scale_min;
  d.scale_max = scale_max;
  d.scale_step = scale_step;
  d.speed_min = speed_min;
  d.speed_max = speed_max;
  d.acceleration = acceleration;
  d.flags = flags;
  d.lifetime = 0;
  d.angle_min = angle_min;
  d.angle_max = angle_max;
  d.sprite = sprite;
  return d;
}

}  // namespace

// Resets the spawn state to its starting values. Patterns are looked up in state.sheet_sprites as
// the templates are built, so the sheets have to be in place before this call; a pattern not found
// then leaves a Null sprite in the template, and nothing here looks it up again later.
void init_spawn_templates(GameState& state) {
  SpawnState& s = state.spawn;
  constexpr std::uint8_t kSys0 = 0, kAdd0 = 2;
  auto& t = s.templates;
  t[0] = make_template(0x11, 0xFFFFFFFF, 16.0f, pat_if_present(state, kSys0, 2), 10, 0x08);
  // Extra fields are set after make_template because the assignment replaces the whole entry; a
  // value written before it would be lost. The same holds for entries 8 and 9.
  t[0].debris = 8;
  t[1] = make_template(0x01, 0xFFFFFFFF, 6.0f, pat_if_present(state, kSys0, 64), 13, 0x09);
  t[2] = make_template(0x01, 0xFFFFFFFF, 6.0f, pat_if_present(state, kSys0, 64), 13, 0x09);
  t[3] = make_template(0, 0xFFFFFFFF, 4.0f, pat_if_present(state, kSys0, 65), 13, 0x09);
  t[4] = make_template(0x10, 0xFFFFFFFF, 4.0f, pat_if_present(state, kAdd0, 25), 12, 0x09);
  t[5] = make_template(0x01, 0xFFFFFFFF, 6.0f, pat_if_present(state, kSys0, 66), 13, 0x09);
  t[6] = make_template(0x10, 0xFFFFFFFF, 0.0f, pat_if_present(state, kAdd0, 16), 12, 0);
  t[7] = make_template(0x11, 0xFFFFFFFF, 0.0f, Sprite::null(), 12, 0x21);
  t[8] = make_template(0x02, 0xFFFFFFFF, 0.0f, Sprite::null(), 0, 0);
  t[8].lifetime = 36;
  t[9] = make_template(0x01, 0xFFFFFFFF, 8.0f, pat_if_present(state, kSys0, 8), 0, 0);
  t[9].acceleration = 2.0f;
  t[10] = make_template(0x10, 0xFF808080, 0.0f, Sprite::shockwave(), 0, 0);

  // Looked up once and shared by the three particle effects below, so they either all have the
  // picture or all have none.
  const Sprite particle = pat_if_present(state, kAdd0, 1);
  s.effects[kEffectPlayerMuzzle] = make_effect({255, 255, 255, 255}, {0, 0, 0, 0}, 0.5f, 0.5f,
                                               -0.03f, 6.0f, 3.0f, -0.2f, 0x10, 312, 712, particle);
  s.effects[kEffectDefault] = make_effect({128, 128, 128, 255}, {0, 0, 0, 0}, 0.5f, 0.2f, -0.01f,
                                          10.0f, 6.0f, -0.2f, 0x12, 0, 1024, particle);
  s.effects[kEffectSmallExplosion] = make_effect({192, 192, 192, 255}, {0, 0, 0, 0}, 1.2f, 0.5f,
                                                 -0.04f, 10.0f, 4.0f, -0.1f, 0x10, 0, 1024, particle);
  // This effect has a Null sprite and a zero angle range, so picture and heading are not taken
  // from the description.
  s.effects[kEffectEmitter] = make_effect({255, 255, 255, 255}, {0, 0, 0, -10}, 1.0f, 1.0f, 0.1f,
                                          1.5f, 1.5f, 0.0f, 0x10, 0, 0, Sprite::null());

  // While this is 0, set_part_mode refuses mode 9, so core_slot is not read before a core exists.
  s.core_present = 0;
  s.bounds = {64.0f, 64.0f, 576.0f, 416.0f};
  // part_event only ever raises this value, so it has to be brought back to 0 here or an earlier
  // maximum would persist.
  s.attack_length_max = 0;
  s.aim = AimRecord{};
  s.aim.aim_y = -140.0f;
  s.aim.aim_width = 16;
  s.kept_weapon_mode = 0;
  s.beam_counts = {0, 0};
}

}  // namespace qn
