// The per-step actor walk, the hit test and the aiming helpers.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/core/check.h"
#include "shooter/game/actor/actors.h"
#include "shooter/game/actor/kind_entries.h"
#include "shooter/game/actor/kinds.h"
#include "shooter/game/task/game_state.h"

namespace qn {
namespace {

// Truncation toward zero into 32 bits; none for NaN or values out of range.
std::optional<std::int32_t> trunc_i32(float v) {
  // The lower bound is the next float below -2^31, so -2^31 itself passes. NaN fails both
  // comparisons. Outside this range the cast would be undefined.
  if (!(v > -2147483904.0f && v < 2147483648.0f)) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

std::uint16_t role(std::uint16_t team) { return team & kTeamRoleMask; }

// Puts angle, scale and mirror flags into the 2x2 part. update_actor calls this when angle and
// matrix_angle differ, so code that changes scale alone must also push matrix_angle off, as
// update_beam does.
void rebuild_matrix(Actor& a) {
  Transform& t = a.position_tf();
  float s = sine(a.angle);
  float c = cosine(a.angle);
  if (a.scale != 1.0f) {
    s = s * a.scale;
    c = c * a.scale;
  }
  t.at(0, 0) = c;
  t.at(0, 1) = s;
  t.at(1, 0) = -s;
  t.at(1, 1) = c;
  if (a.flags & kFlagMirrorRow0) {
    t.at(0, 0) = -t.at(0, 0);
    t.at(0, 1) = -t.at(0, 1);
  }
  if (a.flags & kFlagMirrorRow1) {
    t.at(1, 0) = -t.at(1, 0);
    t.at(1, 1) = -t.at(1, 1);
  }
  a.flags |= kFlagMoved;
  a.matrix_angle = a.angle;
}

// Damage from one attacker's hit. Returns false when the attacker is used up.
bool apply_hit(GameState& state, std::uint16_t slot, std::uint16_t target) {
  ActorPool& pool = state.actors;
  // Hit points are negative while an actor flashes, so the magnitude counts, here and for the
  // target. An attacker of 2 on a target at -10 leaves 8, which flash_subtree turns into -8.
  const std::int64_t damage = std::llabs(static_cast<std::int64_t>(pool.at(slot).hit_points));
  // Pass-through parts hand the hit up the tree, but never to the root: a
  // hit that would climb to slot 0 does no damage.
  while (target != 0 && role(pool.at(target).team) == kTeamRolePass) target = pool.at(target).parent;
  if (target != 0) {
    Actor& t = pool.at(target);
    if (role(t.team) == kTeamRoleArmour) {
      play_se(state, 8);
    } else {
      const std::int64_t left = std::llabs(static_cast<std::int64_t>(t.hit_points)) - damage;
      if (left <= 0) {
        on_player_killed(state, slot, target);
        pool.at(target).hit_points = 0;
        remove_actor(state, target, true, true);
      } else {
        t.hit_points = static_cast<std::int32_t>(left);
        // 0 stands for not hit yet; later hits keep the age of the first.
        if (t.hit_age == 0) t.hit_age = t.age;
        play_se(state, 7);
        flash_subtree(pool, target);
      }
    }
  }
  return (pool.at(slot).team & (kTeamConsumed | kTeamSurvives)) != kTeamConsumed;
}

}  // namespace

HitResult hit_test(const ActorPool& pool, std::uint16_t slot) {
  const Actor& a = pool.at(slot);
  const auto xi = trunc_i32(a.screen.tx());
  const auto yi = trunc_i32(a.screen.ty());
  if (!xi || !yi) return {};
  const std::int32_t x = *xi >> pool.grid_shift;
  const std::int32_t y = *yi >> pool.grid_shift;
  if (x < 0 || x >= pool.grid_width || y < 0 || y >= pool.grid_height) return {};
  const std::uint16_t cell =
      pool.grid[static_cast<std::size_t>(y) * static_cast<std::size_t>(pool.grid_width) + static_cast<std::size_t>(x)];
  if (cell == 0) return {};
  const Actor& t = pool.at(cell);
  // The grid can still name a removed actor. Its team is already cleared, so comparing sides would
  // say nothing about it.
  if (t.flags == kFlagRemoved) return {false, cell};
  return {((a.team ^ t.team) & kTeamSideMask) != 0, cell};
}

void flash_subtree(ActorPool& pool, std::uint16_t slot) {
  Actor& a = pool.at(slot);
  // An actor that already flashes is left alone together with its children, since negating again
  // would undo the flash.
  if (a.hit_points <= 0) return;
  a.hit_points = -a.hit_points;
  for (std::uint16_t c = a.first_child; c != kNoSlot;) {
    const std::uint16_t next = pool.at(c).prev_sibling;
    flash_subtree(pool, c);
    c = next;
  }
}

// The order is kind code, hit test, motion, screen position, then the children, which need the
// parent's new screen matrix and its kFlagMoved. Returning false asks the caller to remove the
// actor with debris and a notice to the parent.
bool update_actor(GameState& state, std::uint16_t slot) {
  ActorPool& pool = state.actors;
  {
    Actor& a = pool.at(slot);
    if (a.flags & kFlagRemoveMark) return false;
    if (a.control) {
      if (!kind_update(state, a.id, slot)) return false;
      Actor& b = pool.at(slot);
      // Kind code that removed its own actor leaves a record waiting for the
      // sweep: it keeps exactly the removed value and is not moved.
      if (b.flags & kFlagRemoved) return true;
      b.age = static_cast<std::uint16_t>(b.age + 1);
    } else if (a.age != 0) {
      a.age = static_cast<std::uint16_t>(a.age - 1);
      if (a.age == 0) return false;
    }
  }

  if ((pool.at(slot).team & (kTeamConsumed | kTeamSurvives)) != 0 && (pool.hit_tests & 1) != 0) {
    // The test uses the screen position before this step's motion is added.
    const HitResult r = hit_test(pool, slot);
    if (r.hit && (pool.at(r.target).team & kTeamRoleMask) != 0) {
      if (!apply_hit(state, slot, r.target)) return false;
    }
  }

  Actor& a = pool.at(slot);
  if (a.flags & kFlagAngleFromHeading) a.angle = static_cast<std::int16_t>(a.start_angle);
  if (a.angle != a.matrix_angle) rebuild_matrix(a);

  if (a.acceleration != 0.0f) {
    a.speed += a.acceleration;
  }
  // Braking down to zero clears speed and acceleration, so the actor rests instead of going
  // backward.
  if (a.acceleration != 0.0f && a.speed <= 0.0f) {
    a.speed = 0.0f;
    a.acceleration = 0.0f;
    if (a.flags & kFlagRemoveWhenStopped) return false;
  } else if (a.speed > 0.0f) {
    Transform& t = a.position_tf();
    // Heading 0 goes toward smaller y and 256 toward larger x. start_angle is the heading, angle
    // the turn of the picture.
    t.at(2, 0) += sine(a.start_angle) * a.speed;
    t.at(2, 1) -= cosine(a.start_angle) * a.speed;
    a.flags |= kFlagMoved;
    if (!a.relative_tf) {
      if (a.bounded) {
        const auto& b = state.spawn.bounds;
        t.at(2, 0) = std::fmin(std::fmax(t.at(2, 0), b[0]), b[2]);
        t.at(2, 1) = std::fmin(std::fmax(t.at(2, 1), b[1]), b[3]);
      } else {
        const auto& o = pool.offscreen;
        const float x = t.at(2, 0), y = t.at(2, 1);
        if (x < o[0] || x > o[2] || y < o[1] || y > o[3]) {
          // The caller removes with debris, so clearing it keeps debris from appearing outside the
          // area.
          a.debris = 0;
          return false;
        }
      }
    }
  }

  // A parent's motion counts as the child's own, so the followers below a moved actor are composed
  // anew.
  a.flags |= pool.at(a.parent).flags & kFlagMoved;
  if ((a.flags & kFlagMoved) && (a.flags & kFlagFollowsParent)) {
    a.screen = compose(pool.at(a.parent).screen, a.relative);
  }

  for (std::uint16_t c = pool.at(slot).first_child; c != kNoSlot;) {
    const std::uint16_t next = pool.at(c).prev_sibling;
    // A sibling removed earlier in this walk is skipped; its links still
    // lead on to the siblings after it.
    if ((pool.at(c).flags & kFlagRemoved) == 0 && !update_actor(state, c)) remove_actor(state, c, true, true);
    c = next;
  }

  Actor& done = pool.at(slot);
  // kFlagMoved may go now that the children have read it. kFlagUpdated tells angle_to that the
  // screen position can be used.
  done.flags = (done.flags & ~kFlagMoved) | kFlagUpdated;
  return true;
}

void update_actors(GameState& state) {
  ActorPool& pool = state.actors;
  // Frames 0 and 1 give 1, frames 2 and 3 give 0, and so on up to 63; frames 64 to 127 give 0
  // throughout.
  pool.at(0).low_hit_points = (state.frame_counter & 0x42u) == 0 ? 1 : 0;
  pool.max_removed = 0;
  for (std::uint16_t c = pool.at(0).first_child; c != kNoSlot;) {
    const std::uint16_t next = pool.at(c).prev_sibling;
    // Same rule as for children: removed earlier in this walk, skipped.
    if ((pool.at(c).flags & kFlagRemoved) == 0 && !update_actor(state, c)) remove_actor(state, c, true, true);
    c = next;
  }
  // Slots are freed after the walk, so that a removed one keeps its links and is not reused while
  // the walk may still pass it.
  const std::int64_t end = std::min<std::int64_t>(static_cast<std::int64_t>(pool.max_removed) + 1, kLastSlot);
  for (std::int64_t i = 1; i <= end; ++i) {
    Actor& a = pool.actors[static_cast<std::size_t>(i)];
    if (a.flags & kFlagRemoved) a.flags = 0;
  }
}

// Undoes the steps of part_world_angle from the top of the tree down: subtract the actor's angle,
// then mirror back. 612 under an actor at 100 with kFlagMirrorRow1 gives 512 - 512 = 0.
std::int16_t to_relative_angle(const ActorPool& pool, std::uint16_t slot, std::int16_t angle) {
  const Actor& a = pool.at(slot);
  std::int16_t v = angle;
  if (a.relative_tf) v = to_relative_angle(pool, a.parent, v);
  std::int16_t d = static_cast<std::int16_t>(static_cast<std::int32_t>(v) - a.angle);
  if (a.flags & kFlagMirrorRow0) d = static_cast<std::int16_t>(-static_cast<std::int32_t>(d));
  if (a.flags & kFlagMirrorRow1) d = static_cast<std::int16_t>(512 - static_cast<std::int32_t>(d));
  return d;
}

std::int16_t angle_to(const ActorPool& pool, std::uint16_t slot, float x, float y) {
  const Actor& a = pool.at(slot);
  // Before the first update there is no finished screen position, and a point on the actor itself
  // has no direction; both keep the present angle.
  if ((a.flags & kFlagUpdated) == 0 || (x == a.screen.tx() && y == a.screen.ty())) return a.angle;
  const float dx = x - a.screen.tx();
  const float dy = y - a.screen.ty();
  const float at = static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
  // The factor is -1024 / (2 * pi). A target straight to the right has at = 0 and gives 256; one
  // straight above has -pi/2 and gives 256 - 256 = 0.
  const float scaled = at * -162.97466f;
  const auto t = trunc_i32(scaled);
  std::int16_t result = 256;
  if (t) result = static_cast<std::int16_t>(256 - static_cast<std::int64_t>(*t));
  if (a.relative_tf) return to_relative_angle(pool, a.parent, result);
  return result;
}

void turn_toward(ActorPool& pool, std::uint16_t slot, std::int32_t mode, std::uint16_t target,
                 std::int16_t max_step) {
  std::int16_t wanted;
  if (mode == 1) {
    const Actor& t = pool.at(target);
    wanted = angle_to(pool, slot, t.screen.tx(), t.screen.ty());
  } else {
    wanted = pool.at(slot).angle;
  }
  Actor& a = pool.at(slot);
  if (max_step > 511) {
    a.angle = wanted;
    return;
  }
  // Picks the shorter way round. From 1000 to 20, f is 44 and the actor turns forward; from 20 to
  // 1000, f is 980, which means 44 backward. Either way max_step limits the turn.
  const std::int32_t f = (static_cast<std::int32_t>(wanted) - a.angle) & 1023;
  const std::int32_t distance = f < 512 ? f : 1024 - f;
  std::int32_t delta;
  if (distance < max_step) delta = f < 512 ? f : f - 1024;
  else delta = f > 511 ? -max_step : max_step;
  a.angle = static_cast<std::int16_t>(static_cast<std::int32_t>(a.angle) + delta);
}

}  // namespace qn
