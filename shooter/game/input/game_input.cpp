/*
 * Reduces one step of raw input to a 16-bit button word and its new presses. Directions, held
 * buttons, wheel and touch gestures set or clear bits in turn, and later stages may take away a
 * shot that an earlier one set. GameInput carries the gesture state between steps, so game_input
 * should run once per step: its limits count calls. With a player the touches aim and fire;
 * without one they become menu swipes and taps.
 */
#include "shooter/game/input/game_input.h"

#include <algorithm>
#include <cmath>

namespace qn {
namespace {

// As a threshold on a unit vector this gives each of the eight directions a sector of 45 degrees.
constexpr float kAxis = 0.38268343f;  // sin 22.5 degrees
constexpr float kDiagonal = 0.70710677f;

float length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
float manhattan(Vec2 a, Vec2 b) { return std::abs(a.x - b.x) + std::abs(a.y - b.y); }

struct Touch {
  std::uint64_t id;
  Vec2 pos;
};

// The result points into the list, so it holds only while that list is unchanged; null when the id
// is absent.
const Touch* find(const std::vector<Touch>& list, std::uint64_t id) {
  for (const Touch& t : list) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

// The stretch of drag that a direction's step uses up.
Vec2 step_of(std::uint16_t dir, float s) {
  const float x = (dir & game_key::kRight) ? 1.0f : (dir & game_key::kLeft) ? -1.0f : 0.0f;
  const float y = (dir & game_key::kDown) ? 1.0f : (dir & game_key::kUp) ? -1.0f : 0.0f;
  // Scaling both parts keeps a diagonal step at length s.
  if (x != 0 && y != 0) return {x * kDiagonal * s, y * kDiagonal * s};
  return {x * s, y * s};
}

}  // namespace

std::uint16_t eight_way(Vec2 v) {
  const float len = length(v);
  // Written so that a zero vector and a NaN both give no direction.
  if (!(len > 0)) return 0;
  const float u = v.x / len, w = v.y / len;
  std::uint16_t bits = 0;
  // (3, 1) normalises to (0.95, 0.32) and gives right alone; (2, 1) gives (0.89, 0.45), so right
  // and down. Positive y is down.
  if (u < -kAxis) bits |= game_key::kLeft;
  if (u > kAxis) bits |= game_key::kRight;
  if (w < -kAxis) bits |= game_key::kUp;
  if (w > kAxis) bits |= game_key::kDown;
  return bits;
}

void game_input(GameInput& gi, ButtonWords& words, const InputState& in) {
  std::uint16_t word = 0;
  const bool player = gi.has_player != 0;
  // The distance one direction step accounts for, shorter while button 1 is held. Half of it is
  // the dead zone below.
  const float s = (in.held & action::button(1)) != 0 ? 2.0f : 7.0f;

  // 1. Direction: digital directions come through the stick vector.
  if (length(in.stick) > 0) {
    word |= eight_way(in.stick);
    gi.drag_acc = {};
  } else if (!player) {
    gi.drag_acc = {};
  } else if (in.pointer) {
    const Vec2 v{in.pointer->x - gi.player_pos.x, in.pointer->y - gi.player_pos.y};
    // Within half a step of the pointer no direction is given, as a full step would overshoot and
    // make the player swing around it.
    if (length(v) > s / 2) word |= eight_way(v);
  } else {
    gi.drag_acc.x += in.drag.x;
    gi.drag_acc.y += in.drag.y;
    // The drag is paid off in whole steps, and the rest, even a negative one, carries over. With s
    // = 7, drags of 5, 5 and 5 give right, nothing, right, leaving -2, 3 and 1.
    if (length(gi.drag_acc) > s / 2) {
      const std::uint16_t dir = eight_way(gi.drag_acc);
      word |= dir;
      const Vec2 used = step_of(dir, s);
      gi.drag_acc.x -= used.x;
      gi.drag_acc.y -= used.y;
    }
    // Lifting the finger drops the unpaid rest, so the player does not move on.
    if (!in.dragging) gi.drag_acc = {};
  }

  // 2. Buttons.
  for (std::uint64_t n = 0; n < words.button_count && n < 8; ++n) {
    // Button n sets bit 8 + n. The eighth takes the top bit of the word, hence the limit in the
    // loop.
    if (in.held & action::button(static_cast<int>(n))) word |= static_cast<std::uint16_t>(0x100u << n);
  }

  // 3. Wheel.
  const float wheel = in.snapshot.wheel_total;
  // The first call has nothing to compare with and counts as no movement. Both wheel directions
  // count alike.
  const float d = gi.wheel_prev ? std::abs(wheel - *gi.wheel_prev) : 0.0f;
  gi.wheel_prev = wheel;

  // 4. Touches and the ones new in this step.
  std::vector<Touch> touches;
  if (in.dragging) {
    // Ids and positions come from two lists paired by index, so the shorter one sets the limit.
    const std::size_t n = std::min(in.snapshot.fingers.size(), in.touches.size());
    for (std::size_t i = 0; i < n; ++i) touches.push_back({in.snapshot.fingers[i].id, in.touches[i]});
  }
  // A copy, because prev_ids is overwritten below while was_down is still asked about the previous
  // step.
  const std::array<std::uint64_t, 4> old_ids = gi.prev_ids;
  const std::size_t old_count = static_cast<std::size_t>(std::min<std::uint64_t>(gi.prev_count, 4));
  const auto was_down = [&](std::uint64_t id) {
    return std::find(old_ids.begin(), old_ids.begin() + static_cast<std::ptrdiff_t>(old_count), id) !=
           old_ids.begin() + static_cast<std::ptrdiff_t>(old_count);
  };
  std::vector<Touch> fresh;
  for (const Touch& t : touches) {
    if (!was_down(t.id)) fresh.push_back(t);
  }
  gi.prev_count = std::min<std::uint64_t>(touches.size(), 4);
  for (std::size_t i = 0; i < gi.prev_count; ++i) gi.prev_ids[i] = touches[i].id;

  // Without a player the battle gestures are forgotten, so a half-finished tap or hold cannot act
  // when one appears.
  if (!player) {
    // 5.
    gi.tracker = {};
    gi.button_finger.reset();
    gi.double_tap = false;
    gi.aim_frames = 0;
    gi.aim_dist = 0;
    gi.aim_pos = {};
    gi.wheel_acc = 0;
    gi.wheel_cooldown = 0;
    gi.double_tap_window = 0;
    gi.drag_speed = 0;
  } else {
    // 6a. Wheel: one notch gives the weapon, then a cooldown swallows more.
    if (gi.wheel_cooldown > 0) {
      gi.wheel_cooldown -= 1;
      gi.wheel_acc = 0;
    } else {
      gi.wheel_acc += d;
      // Small movements add up: three of 0.4 give one weapon press. The next 15 calls are then
      // ignored.
      if (gi.wheel_acc >= 1) {
        word |= game_key::kWeapon;
        gi.wheel_acc = 0;
        gi.wheel_cooldown = 15;
      }
    }
    // 6b-c. The fire button flips on the first new touch inside it.
    if (gi.touch_aim != TouchAim::Button) {
      // Leaving the Button mode turns firing back on.
      gi.fire_off = false;
    } else if (gi.button_area) {
      for (const Touch& t : fresh) {
        if (gi.button_area->contains(t.pos)) {
          gi.fire_off = !gi.fire_off;
          gi.button_finger = t.id;
          // One flip per step, even when two new touches land inside together.
          break;
        }
      }
    }
    if (gi.button_finger && !find(touches, *gi.button_finger)) gi.button_finger.reset();
    // 6d-e.
    std::vector<Touch> others;
    // The finger on the fire button is left out from here on, so it neither aims nor counts as a
    // second finger.
    for (const Touch& t : touches) {
      if (!gi.button_finger || t.id != *gi.button_finger) others.push_back(t);
    }
    std::optional<std::uint64_t> aim = in.primary_finger;
    if (aim && gi.button_finger && *aim == *gi.button_finger) {
      // When the primary finger is the one on the button, the first remaining touch aims instead.
      aim = others.empty() ? std::nullopt : std::optional{others.front().id};
    }
    // 6f-g. The aim finger: hold time, distance, double taps, drag speed.
    const Touch* held = aim ? find(others, *aim) : nullptr;
    if (held) {
      const Vec2 p = held->pos;
      if (was_down(*aim)) {
        gi.aim_frames += 1;
        gi.aim_dist += manhattan(p, gi.aim_pos);
      } else {
        // Decided once, when the finger lands: near the last tap and while its window is open. The
        // flag then holds until the finger lifts.
        gi.double_tap = manhattan(p, gi.tap_origin) < 48 && gi.double_tap_window > 0;
        gi.double_tap_window = 0;
        gi.aim_frames = 1;
        gi.aim_dist = 0;
      }
      gi.aim_pos = p;
      // A running average that closes a quarter of the gap: a steady 4 per step gives 1, then
      // 1.75.
      gi.drag_speed += (length(in.drag) - gi.drag_speed) * 0.25f;
    } else {
      if (gi.aim_frames > 0) {
        // Reached on the first step after the lift, as aim_frames is zeroed below. A touch of at
        // most 10 steps that moved less than 12 opens the window for a second tap.
        gi.double_tap_window = gi.aim_frames < 11 && gi.aim_dist < 12 ? 15 : 0;
        gi.tap_origin = gi.aim_pos;
      } else if (gi.double_tap_window > 0) {
        gi.double_tap_window -= 1;
      }
      gi.aim_frames = 0;
      gi.aim_dist = 0;
      gi.double_tap = false;
      gi.drag_speed = 0;
    }
    // 6h.
    const Touch* second = nullptr;
    for (const Touch& t : others) {
      if (!aim || t.id != *aim) {
        second = &t;
        break;
      }
    }
    // 6i. Second finger: a short tap gives the weapon, a hold gives slow.
    bool keep_shot = true;
    if (gi.tracker.active && second && second->id == gi.tracker.finger) {
      gi.tracker.frames += 1;
      gi.tracker.distance += manhattan(second->pos, gi.tracker.last);
      gi.tracker.last = second->pos;
      // The first contact counts as 1, so a hold begins on the eighth step. In Finger mode it
      // gives no slow but suppresses a shot that comes from touch alone.
      if (gi.tracker.frames >= 8) {
        if (gi.touch_aim != TouchAim::Finger) word |= game_key::kSlow;
        keep_shot = gi.touch_aim != TouchAim::Finger || (in.touch_only & action::button(0)) == 0;
      }
    } else {
      // The tracked finger is gone or replaced. If it was brief and still, that was a tap, unless
      // it has just become the aim finger because the first one lifted.
      if (gi.tracker.active && gi.tracker.frames < 8 && gi.tracker.distance < 12 &&
          !(aim && gi.tracker.finger == *aim)) {
        word |= game_key::kWeapon;
      }
      if (second) {
        gi.tracker = {true, second->id, 1, 0, second->pos};
      } else {
        gi.tracker = {};
      }
    }
    // 6j.
    if (gi.touch_aim == TouchAim::Finger && gi.double_tap) word |= game_key::kSlow;
    // 6k. Touch firing, shaped by the touch-aim mode.
    const bool touch_fire = gi.touch_aim == TouchAim::Drag && held
                                ? (gi.drag_speed < 0.4f || gi.drag_speed >= 3.0f)
                                : (gi.touch_aim != TouchAim::Button || !gi.fire_off);
    // Nothing here adds a shot; the bit comes from the held buttons and is only taken away. In
    // Drag mode with an aim finger, speeds from 0.4 up to 3 hold fire.
    if (touch_fire && !others.empty()) {
      if (!keep_shot) word &= static_cast<std::uint16_t>(~game_key::kShot);
    } else if (in.touch_only & action::button(0)) {
      word &= static_cast<std::uint16_t>(~game_key::kShot);
    }
  }

  // 7. Menu gestures: swipes step, a short still touch is a shot on release.
  if (player) {
    gi.swipe_acc = {};
    gi.swipe_dist = 0;
    gi.swipe_frames = 0;
    gi.swiping = false;
  } else if (!in.snapshot.fingers.empty()) {
    gi.swipe_acc.x += in.drag.x;
    gi.swipe_acc.y += in.drag.y;
    gi.swipe_dist += std::abs(in.drag.x) + std::abs(in.drag.y);
    gi.swipe_frames += 1;
    // While a finger is down it may still become a swipe, so the shot waits for the release.
    word &= static_cast<std::uint16_t>(~game_key::kShot);
    if (std::abs(gi.swipe_acc.y) >= 48 && std::abs(gi.swipe_acc.y) > std::abs(gi.swipe_acc.x)) {
      word |= gi.swipe_acc.y < 0 ? game_key::kUp : game_key::kDown;
      // Starting again from zero lets one long swipe step several times, once per 48 units.
      // swipe_dist keeps growing, so its release is no tap.
      gi.swipe_acc = {};
    }
    gi.swiping = true;
  } else if (gi.swiping) {
    // The release of a touch under 30 steps and 12 units of travel gives a shot for this one step.
    if (gi.swipe_frames < 30 && gi.swipe_dist < 12) word |= game_key::kShot;
    gi.swipe_acc = {};
    gi.swipe_dist = 0;
    gi.swipe_frames = 0;
    gi.swiping = false;
  }

  // 8-9.
  words.button_word = word;
  // Needs the previous word, so it comes before the update: 0x0100 followed by 0x0300 leaves
  // 0x0200.
  words.new_presses = static_cast<std::uint16_t>(word & ~words.prev_word);
  words.prev_word = word;
  const bool quit = (in.held & action::kQuit) != 0, reset = (in.held & action::kReset) != 0;
  // Quit and reset report the step in which they go down, so the held flags are updated after both
  // tests.
  words.quit_pressed = quit && !words.quit_held;
  words.reset_pressed = reset && !words.reset_held;
  words.quit_held = quit;
  words.reset_held = reset;
  // 10.
  gi.snapshot = in.snapshot;
}

}  // namespace qn
