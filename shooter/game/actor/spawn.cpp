// Slot allocation, set-up, the actor tree and removal.
#include "engine/core/check.h"
#include "shooter/game/actor/actors.h"
#include "shooter/game/actor/kind_entries.h"
#include "shooter/game/actor/kinds.h"
#include "shooter/game/task/game_state.h"

namespace qn {
namespace {

// Fills the 2x2 part from the angle, with 1024 units to a turn, times scale. Row 2, which holds
// the position, is left alone.
void build_rotation(Transform& t, std::int16_t angle, float scale) {
  const float s = sine(angle) * scale;
  const float c = cosine(angle) * scale;
  t.at(0, 0) = c;
  t.at(0, 1) = s;
  t.at(1, 0) = -s;
  t.at(1, 1) = c;
}

// Flags of zero mark a free slot. A removed actor still carries kFlagRemoved, so its slot is not
// handed out again until the sweep in update_actors clears it.
std::optional<std::uint16_t> first_free_slot(const ActorPool& pool, std::uint64_t from) {
  for (std::uint64_t i = from; i <= pool.last_slot && i < pool.actors.size(); ++i) {
    if (pool.actors[i].flags == 0) return static_cast<std::uint16_t>(i);
  }
  return std::nullopt;
}

}  // namespace

bool setup_actor(GameState& state, std::uint16_t slot, bool control, std::int16_t mode,
                 std::uint16_t parent, float x, float y, std::uint16_t layer,
                 std::uint16_t start_angle, const KindInit& init) {
  ActorPool& pool = state.actors;
  Actor* a = &pool.at(slot);
  std::uint32_t flags = a->flags & 0xFFFFu;
  if (mode != 0) {
    flags += kFlagFollowsParent;
    a->relative_tf = true;
  } else {
    a->relative_tf = false;
    a->screen.at(0, 2) = 0.0f;
    a->screen.at(1, 2) = 0.0f;
    a->screen.at(2, 2) = 1.0f;
  }
  a->control = control;
  // An odd mode hangs the actor under `parent`, an even one under the root. With a non-zero mode x
  // and y are relative to that parent; with mode 0 they are screen coordinates.
  a->parent = (mode & 1) != 0 ? parent : 0;
  Transform& pos = mode != 0 ? a->relative : a->screen;
  pos.at(2, 0) = x;
  pos.at(2, 1) = y;
  a->flags = flags + (kFlagSetUp | kFlagSettingUp | kFlagMoved);
  a->layer = layer;
  a->start_angle = start_angle;

  // The init runs before the actor enters its parent's child list, the draw list and the live
  // count. It can therefore still set hit points, angle, scale and layer, and a refusal has none
  // of the three to undo.
  if (control) {
    if (!kind_init(state, a->id, slot, init)) {
      // Children that the init spawned before refusing go with it, so no
      // actor is left under a freed slot.
      a = &pool.at(slot);
      while (a->first_child != kNoSlot) {
        remove_actor(state, a->first_child, false, false);
        a = &pool.at(slot);
      }
      a->flags = 0;
      return false;
    }
    a = &pool.at(slot);
  }
  if (a->flags & kFlagAngleFromHeading) a->angle = static_cast<std::int16_t>(a->start_angle);
  // 4096 is four whole turns: the same direction, but a value that differs from angle.
  // update_actor sees the difference and rebuilds the matrix, mirror flags included, on the first
  // step.
  a->matrix_angle = static_cast<std::int16_t>(static_cast<std::int32_t>(a->angle) + 4096);
  a->low_hit_points = a->hit_points >> 3;
  build_rotation(a->position_tf(), a->angle, a->scale);

  // Youngest child of the parent.
  Actor& p = pool.at(a->parent);
  // last_child is the youngest, and next_sibling leads to the older one. With A spawned before B,
  // B.next_sibling is A and A.prev_sibling is B, so a walk from first_child along prev_sibling
  // goes from oldest to youngest.
  a->prev_sibling = kNoSlot;
  if (p.last_child != kNoSlot) {
    a->next_sibling = p.last_child;
    pool.at(p.last_child).prev_sibling = slot;
    p.last_child = slot;
  } else {
    a->next_sibling = kNoSlot;
    p.first_child = slot;
    p.last_child = slot;
  }
  link_draw(pool, slot);
  pool.live_count = static_cast<std::int16_t>(pool.live_count + 1);
  a->flags &= ~kFlagSettingUp;
  return true;
}

std::optional<std::uint16_t> spawn_actor(GameState& state, std::int32_t kind, std::int16_t mode,
                                         std::uint16_t parent, float x, float y, std::uint16_t layer,
                                         std::uint16_t start_angle, const KindInit& init) {
  // A negative kind may also take one of the low slots; a positive one starts behind them.
  const std::uint64_t from = kind < 0 ? 1 : state.actors.low_slots + 1;
  const std::int32_t k = kind < 0 ? -kind : kind;
  const auto slot = first_free_slot(state.actors, from);
  if (!slot) return std::nullopt;
  state.actors.at(*slot).id = static_cast<std::int16_t>(k);
  if (!setup_actor(state, *slot, is_controlled_kind(k), mode, parent, x, y, layer, start_angle, init)) {
    state.actors.at(*slot).id = 0;
    return std::nullopt;
  }
  return slot;
}

std::optional<std::uint16_t> spawn_from_template(GameState& state, const SpawnTemplate& tpl) {
  ActorPool& pool = state.actors;
  const auto slot = first_free_slot(pool, pool.low_slots + 1);
  if (!slot) return std::nullopt;
  Actor& a = pool.at(*slot);
  // Flags, hit points and angle must be in place before setup_actor, which reads them. The old
  // sprite's animation is released before the sprite is overwritten.
  free_anim(pool, a.sprite);
  a.sprite = tpl.sprite;
  a.flags = tpl.flags;
  a.hit_points = tpl.hit_points;
  a.angle = tpl.angle;
  if (!setup_actor(state, *slot, false, tpl.mode, tpl.parent, tpl.x, tpl.y, tpl.layer,
                   tpl.start_angle, KindInit::none())) {
    return std::nullopt;
  }
  Actor& b = pool.at(*slot);
  b.color = tpl.color;
  b.team = tpl.team;
  b.speed = tpl.speed;
  b.acceleration = tpl.acceleration;
  b.debris = tpl.debris;
  // An actor without kind code counts its age down in update_actor and goes when it reaches 0, so
  // a lifetime of 0 sets no time limit.
  b.age = tpl.lifetime;
  b.work[0] = tpl.work0;
  return slot;
}

namespace {

void remove_actor_impl(GameState& state, std::uint16_t slot, bool with_debris, bool notify_parent,
                       bool game_effects) {
  ActorPool& pool = state.actors;
  // The root is never removed, and a slot already removed is not removed
  // twice (its hooks and the live count would run again).
  if (slot == 0 || (pool.at(slot).flags & kFlagRemoved) != 0) return;
  {
    // The structure or core is told first, while the child is still linked and its fields are
    // intact.
    const Actor& a = pool.at(slot);
    if (notify_parent && a.parent != 0) {
      const Actor& p = pool.at(a.parent);
      if (p.control && (p.id == 33 || p.id == 34)) on_structure_child_lost(state, a.parent, slot);
      else if (p.control && p.id == 32) on_core_child_lost(state, a.parent, slot);
    }
  }
  if (pool.at(slot).control) on_actor_removed(state, pool.at(slot).id, slot, game_effects);
  // Marking the slot before its children go makes a second removal from inside their hooks return
  // at the check above, and tells a child's debris that its parent is gone.
  pool.at(slot).flags = kFlagRemoved;
  while (pool.at(slot).first_child != kNoSlot) {
    remove_actor_impl(state, pool.at(slot).first_child, with_debris, false, game_effects);
  }

  Actor& a = pool.at(slot);
  Actor& p = pool.at(a.parent);
  // The slot's own sibling links stay as they are, so a walk that already holds this slot as its
  // next one still gets on to the younger siblings.
  if (a.next_sibling == kNoSlot) p.first_child = a.prev_sibling;
  else pool.at(a.next_sibling).prev_sibling = a.prev_sibling;
  if (a.prev_sibling == kNoSlot) p.last_child = a.next_sibling;
  else pool.at(a.prev_sibling).next_sibling = a.next_sibling;
  unlink_draw(pool, slot);

  if (with_debris && a.debris != 0) {
    const float sx = a.screen.tx();
    const float sy = a.screen.ty();
    const std::uint16_t layer = a.layer;
    // Positive debris is a kind placed free on the screen, negative debris one that joins the same
    // parent. This slot still has kFlagRemoved, so the debris cannot be given it.
    if (a.debris > 0) {
      spawn_actor(state, a.debris, 0, 0, sx, sy, layer, 0, KindInit::none());
    } else {
      const std::int32_t kind = -static_cast<std::int32_t>(a.debris);
      const std::uint16_t parent = a.parent;
      if (pool.at(parent).flags == kFlagRemoved) {
        if (auto s = spawn_actor(state, kind, 0, 0, sx, sy, layer, 0, KindInit::none())) {
          pool.at(*s).flags |= kFlagRemoveMark;
        }
      } else {
        const Actor& self = pool.at(slot);
        const float x = self.relative_tf ? self.relative.tx() : sx;
        const float y = self.relative_tf ? self.relative.ty() : sy;
        spawn_actor(state, kind, 1, parent, x, y, layer, 0, KindInit::none());
      }
    }
  }

  // The fields return to neutral values for the next user, but flags stays at kFlagRemoved until
  // the sweep; max_removed tells the sweep how far to go.
  Actor& c = pool.at(slot);
  free_anim(pool, c.sprite);
  c.id = 0;
  c.team = 0;
  c.age = 0;
  c.hit_age = 0;
  c.debris = 0;
  c.hit_points = 1;
  c.angle = 0;
  c.start_angle = 0;
  c.speed = 0.0f;
  c.acceleration = 0.0f;
  c.bounded = false;
  c.first_child = kNoSlot;
  c.last_child = kNoSlot;
  c.sprite = Sprite::null();
  c.color = 0xFFFFFFFF;
  c.scale = 1.0f;
  pool.live_count = static_cast<std::int16_t>(pool.live_count - 1);
  if (static_cast<std::int32_t>(c.hit_id) > pool.max_removed) pool.max_removed = c.hit_id;
}

}  // namespace

void remove_actor(GameState& state, std::uint16_t slot, bool with_debris, bool notify_parent) {
  remove_actor_impl(state, slot, with_debris, notify_parent, true);
}

void remove_all_actors(GameState& state) {
  ActorPool& pool = state.actors;
  pool.hit_tests |= 1;
  while (pool.at(0).first_child != kNoSlot) {
    remove_actor_impl(state, pool.at(0).first_child, false, false, false);
  }
}

void set_layer(GameState& state, std::uint16_t slot, std::uint16_t layer) {
  ActorPool& pool = state.actors;
  Actor& a = pool.at(slot);
  // During set-up the actor is not in the draw list yet; setup_actor links it later with the layer
  // stored here.
  if (a.flags & kFlagSettingUp) {
    a.layer = layer;
    return;
  }
  unlink_draw(pool, slot);
  pool.at(slot).layer = layer;
  link_draw(pool, slot);
}

}  // namespace qn
