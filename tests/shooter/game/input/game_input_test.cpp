/*
 * Feeds hand-built platform snapshots through the real input mapper into the game input step and
 * checks the button word that results. A small rig holds the mapper, the gesture state and the
 * words, and they carry over from one step to the next, so presses, drags, taps and cooldowns
 * depend on the order and number of steps. Most tests build a fresh rig for each scenario, because
 * leftover contact state would change the outcome. Expected values near a limit are chosen on both
 * sides of it, so changing a threshold shows up here.
 */
#include "shooter/game/input/game_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/app/input_mapper.h"

namespace qn {
namespace {

using namespace game_key;

// Steps of the game input fed through the real mapper, on a 640x480 window
// showing the 640x480 logical area at scale 1.
struct Rig {
  InputMapper mapper = input_mapper_new(default_input_settings());
  GameInput gi;
  ButtonWords words;

  // The player stands at (320, 400), the point from which mouse steering is measured. With player
  // false the same touches and keys are read as menu input.
  explicit Rig(bool player = true, TouchAim aim = TouchAim::Finger) {
    gi.has_player = player ? 1 : 0;
    gi.player_pos = {320, 400};
    gi.touch_aim = aim;
  }

  struct Touch {
    std::uint64_t id;
    float x, y;
  };
  // Whatever a test leaves out is released or absent for that step. The wheel is a running total,
  // not a change, so a test that turns it must keep passing the sum.
  struct Step {
    std::vector<Touch> fingers{};
    std::vector<int> keys{};
    float wheel = 0;
    std::optional<Vec2> mouse{};
  };

  // Finger positions are divided by the window size because the platform reports them as
  // fractions; the mapper at scale 1 turns them back, so the tests can write plain logical units.
  // A mouse point takes precedence over fingers when the last device is set, and a step with keys
  // alone leaves the device at its default.
  std::uint16_t step(const Step& s) {
    PlatformInput p;
    p.window_width = 640;
    p.window_height = 480;
    for (const Touch& t : s.fingers) p.fingers.push_back({t.id, t.x / 640, t.y / 480});
    for (int k : s.keys) p.keys[static_cast<std::size_t>(k)] = 1;
    p.wheel_total = s.wheel;
    if (s.mouse) {
      p.mouse_seen = 1;
      p.last_device = InputDevice::Mouse;
      p.mouse_x = s.mouse->x;
      p.mouse_y = s.mouse->y;
    } else if (!s.fingers.empty()) {
      p.last_device = InputDevice::Touch;
    }
    const InputState in = map_input(mapper, p, LogicalView{{0, 0}, {640, 480}, 1});
    game_input(gi, words, in);
    return words.button_word;
  }
  std::uint16_t idle() { return step({}); }
};

TEST(GameInput, EightWay) {
  struct Case {
    Vec2 v;
    std::uint16_t want;
  };
  // Each direction covers 45 degrees, so the border between right and right-down lies at 22.5
  // degrees, where y / x is about 0.4142. That is why (1, 0.41) is still plain right while (1,
  // 0.42) is a diagonal. Positive y points down, and a zero vector gives no direction.
  const Case cases[] = {
      {{0.5f, 0.2f}, kRight},   {{1, 1}, kRight | kDown},  {{0, 0}, 0},
      {{1, 0.41f}, kRight},     {{1, 0.42f}, kRight | kDown}, {{-3, -0.1f}, kLeft},
      {{0, -2}, kUp},           {{-1, 1}, kLeft | kDown},
  };
  for (const Case& c : cases) EXPECT_EQ(eight_way(c.v), c.want) << c.v.x << "," << c.v.y;
}

TEST(GameInput, KeysBecomeTheWordThroughTheStick) {
  Rig r;
  EXPECT_EQ(r.step({.keys = {0, 3, 12}}), kUp | kRight | kShot);
  EXPECT_EQ(r.words.new_presses, kUp | kRight | kShot);
  // Up, right and shot are still held from the step before, so the word keeps them while the new
  // presses hold the pause bit alone.
  EXPECT_EQ(r.step({.keys = {0, 3, 12, 19}}), kUp | kRight | kShot | kPause);
  EXPECT_EQ(r.words.new_presses, kPause);
  // Without a player the stick still steers menus.
  Rig menu(false);
  EXPECT_EQ(menu.step({.keys = {1}}), kDown);
}

TEST(GameInput, MouseSteersWithinHalfAStep) {
  Rig r;
  EXPECT_EQ(r.step({.mouse = Vec2{323, 400}}), 0);  // 3 units: under the half step 3.5
  EXPECT_EQ(r.step({.keys = {13}, .mouse = Vec2{323, 400}}), kRight | kSlow);  // slow: half step 1
  EXPECT_EQ(r.step({.mouse = Vec2{320, 300}}), kUp);
}

TEST(GameInput, TouchSteeringKeepsTheRestOfTheDrag) {
  Rig r;
  r.step({.fingers = {{1, 100, 100}}});
  // The mask keeps the four direction bits, since a touch may also set the shot. A normal step is
  // 7 units: the drag of 10 spends 7 and leaves 3, which is too little for another step until the
  // finger moves again.
  EXPECT_EQ(r.step({.fingers = {{1, 110, 100}}}) & 0xF, kRight);
  EXPECT_NEAR(r.gi.drag_acc.x, 3, 1e-3);
  EXPECT_EQ(r.step({.fingers = {{1, 110, 100}}}) & 0xF, 0);  // 3 <= 3.5
  // The new drag of (10, 10) joins the remaining 3 to make (13, 10), a diagonal. A diagonal step
  // also covers 7 units in total, so it takes 7 / sqrt(2) = 4.9497 from each axis.
  EXPECT_EQ(r.step({.fingers = {{1, 120, 110}}}) & 0xF, kRight | kDown);
  EXPECT_NEAR(r.gi.drag_acc.x, 3 + 10 - 4.9497f, 1e-3);
  EXPECT_NEAR(r.gi.drag_acc.y, 10 - 4.9497f, 1e-3);
  // Lifting drops what is left.
  r.idle();
  EXPECT_EQ(r.gi.drag_acc, (Vec2{0, 0}));

  Rig diag;
  diag.step({.fingers = {{1, 100, 100}}});
  EXPECT_EQ(diag.step({.fingers = {{1, 110, 110}}}) & 0xF, kRight | kDown);
  EXPECT_NEAR(diag.gi.drag_acc.x, 5.0503f, 1e-3);
  // The finger rests, but (5.05, 5.05) is left from the step before. Its length of about 7.1
  // exceeds the half step, so the player keeps moving until the drag is used up.
  EXPECT_EQ(diag.step({.fingers = {{1, 110, 110}}}) & 0xF, kRight | kDown);
}

TEST(GameInput, WheelNotchGivesWeaponThenCoolsDown) {
  Rig r;
  r.idle();
  std::vector<std::uint16_t> weapon;
  float total = 0;
  for (int i = 0; i < 20; ++i) {
    total += 1;  // a notch every step
    weapon.push_back(r.step({.wheel = total}) & kWeapon);
  }
  EXPECT_EQ(weapon[0], kWeapon);
  // A notch arrives on each of these steps too, but the first pulse silences the next 15. Step 16
  // is the first that can give the weapon again.
  for (int i = 1; i <= 15; ++i) EXPECT_EQ(weapon[static_cast<std::size_t>(i)], 0) << i;
  EXPECT_EQ(weapon[16], kWeapon);
}

TEST(GameInput, SecondFingerTapGivesWeaponHoldGivesSlow) {
  struct Case {
    TouchAim aim;
    int hold_steps;
    float move;
    bool weapon_on_lift, slow_while_held;
  };
  // Five steps with 3 units of travel count as a tap, 20 units are too far for one, and nine steps
  // make a hold. A hold gives slow with Button and Drag aiming but not with Finger aiming, where
  // slow comes from a double tap.
  const Case cases[] = {
      {TouchAim::Button, 5, 3, true, false},  {TouchAim::Finger, 5, 3, true, false},
      {TouchAim::Button, 5, 20, false, false}, {TouchAim::Button, 9, 0, false, true},
      {TouchAim::Drag, 9, 0, false, true},    {TouchAim::Finger, 9, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.aim) << " " << c.hold_steps << " " << c.move);
    Rig r(true, c.aim);
    r.step({.fingers = {{1, 100, 100}}});
    std::uint16_t held_word = 0;
    for (int i = 0; i < c.hold_steps; ++i) {
      // Dividing by hold_steps - 1 makes the last step reach the full travel: with 5 steps and a
      // move of 20, x runs 300, 305, 310, 315, 320. A case therefore needs at least two steps.
      const float x = 300 + c.move * static_cast<float>(i) / static_cast<float>(c.hold_steps - 1);
      held_word = r.step({.fingers = {{1, 100, 100}, {2, x, 200}}});
    }
    EXPECT_EQ((held_word & kSlow) != 0, c.slow_while_held);
    // The first finger stays down, so this step ends the second contact alone. A tap is recognised
    // here, on lifting, while the slow of a hold ends at once.
    const std::uint16_t lift = r.step({.fingers = {{1, 100, 100}}});
    EXPECT_EQ((lift & kWeapon) != 0, c.weapon_on_lift);
    EXPECT_EQ(lift & kSlow, 0);
  }
}

TEST(GameInput, DoubleTapGivesSlowWithFingerAim) {
  Rig r(true, TouchAim::Finger);
  for (int i = 0; i < 5; ++i) r.step({.fingers = {{1, 100, 100}}});
  r.idle();  // a short tap: the window opens
  EXPECT_EQ(r.gi.double_tap_window, 15u);
  for (int i = 0; i < 5; ++i) r.idle();
  // The second touch lands about 32 units from the first, near enough to pair with it; the 60
  // units tried below are too far. Five of the window's 15 steps have passed.
  EXPECT_EQ(r.step({.fingers = {{2, 130, 110}}}) & kSlow, kSlow);
  EXPECT_TRUE(r.gi.double_tap);
  EXPECT_EQ(r.step({.fingers = {{2, 130, 110}}}) & kSlow, kSlow);
  r.idle();
  EXPECT_FALSE(r.gi.double_tap);

  // Too far from the first tap, or too late: no double tap.
  Rig far(true, TouchAim::Finger);
  far.step({.fingers = {{1, 100, 100}}});
  far.idle();
  EXPECT_EQ(far.step({.fingers = {{2, 160, 100}}}) & kSlow, 0);
  Rig late(true, TouchAim::Finger);
  late.step({.fingers = {{1, 100, 100}}});
  late.idle();
  for (int i = 0; i < 15; ++i) late.idle();
  EXPECT_EQ(late.step({.fingers = {{2, 100, 100}}}) & kSlow, 0);
  // A long hold opens no window.
  Rig hold(true, TouchAim::Finger);
  // Eleven steps are already too long for a first tap, where the five above were short enough.
  for (int i = 0; i < 11; ++i) hold.step({.fingers = {{1, 100, 100}}});
  hold.idle();
  EXPECT_EQ(hold.gi.double_tap_window, 0u);
}

TEST(GameInput, FireButtonSwitchesTouchFiring) {
  Rig r(true, TouchAim::Button);
  r.gi.button_area = AreaRect{500, 400, 600, 450};
  EXPECT_EQ(r.step({.fingers = {{1, 100, 100}}}) & kShot, kShot);  // touch fires
  // A tap on the button switches firing off; the button finger does not aim.
  EXPECT_EQ(r.step({.fingers = {{1, 100, 100}, {2, 550, 420}}}) & kShot, 0);
  EXPECT_TRUE(r.gi.fire_off);
  EXPECT_EQ(r.gi.button_finger, 2u);
  // Lifting frees the button finger but leaves firing off: the switch flips when a finger lands on
  // the button, not when it leaves.
  r.step({.fingers = {{1, 100, 100}}});
  EXPECT_FALSE(r.gi.button_finger.has_value());
  EXPECT_EQ(r.step({.fingers = {{1, 105, 100}}}) & kShot, 0);
  // A key bound to the shot still fires.
  EXPECT_EQ(r.step({.fingers = {{1, 105, 100}}, .keys = {12}}) & kShot, kShot);
  // Another tap switches it back on.
  r.step({.fingers = {{1, 105, 100}, {3, 510, 440}}});
  EXPECT_FALSE(r.gi.fire_off);
  EXPECT_EQ(r.step({.fingers = {{1, 105, 100}}}) & kShot, kShot);
  // Outside Button aiming, fire_off never holds.
  r.gi.touch_aim = TouchAim::Finger;
  r.gi.fire_off = true;
  r.step({.fingers = {{1, 105, 100}}});
  EXPECT_FALSE(r.gi.fire_off);
}

TEST(GameInput, DragAimStopsFiringAtSlowDrags) {
  Rig r(true, TouchAim::Drag);
  r.step({.fingers = {{1, 100, 100}}});
  EXPECT_EQ(r.step({.fingers = {{1, 100, 100}}}) & kShot, kShot);  // resting fires
  float x = 100;
  std::uint16_t w = 0;
  // Adding to x inside the call moves the finger a little further on each step. Only the word of
  // the last step is checked, which leaves the speed measure 20 steps to settle.
  for (int i = 0; i < 20; ++i) w = r.step({.fingers = {{1, x += 1.5f, 100}}});
  EXPECT_EQ(w & kShot, 0);  // 1.5 units a step: aiming, not firing
  for (int i = 0; i < 20; ++i) w = r.step({.fingers = {{1, x += 8, 100}}});
  EXPECT_EQ(w & kShot, kShot);  // fast moves fire
  for (int i = 0; i < 20; ++i) w = r.step({.fingers = {{1, x, 100}}});
  EXPECT_EQ(w & kShot, kShot);
}

TEST(GameInput, FingerAimHoldStopsTouchFiring) {
  Rig r(true, TouchAim::Finger);
  r.step({.fingers = {{1, 100, 100}}});
  std::uint16_t w = 0;
  for (int i = 0; i < 10; ++i) w = r.step({.fingers = {{1, 100, 100}, {2, 300, 300}}});
  EXPECT_EQ(w & (kShot | kSlow), 0);
  // ...but not a shot that a key holds too.
  EXPECT_EQ(r.step({.fingers = {{1, 100, 100}, {2, 300, 300}}, .keys = {12}}) & kShot, kShot);
}

TEST(GameInput, MenuTapsAndSwipes) {
  Rig tap(false);
  EXPECT_EQ(tap.step({.fingers = {{1, 200, 200}}}) & kShot, 0);  // touch never fires in menus
  // The finger drifts by under 4 units and is down for 11 steps in all, which still counts as a
  // tap.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(tap.step({.fingers = {{1, 203, 202}}}) & kShot, 0);
  EXPECT_EQ(tap.idle() & kShot, kShot);  // pressed on release
  EXPECT_EQ(tap.words.new_presses & kShot, kShot);
  EXPECT_EQ(tap.idle() & kShot, 0);

  Rig slow(false);
  for (int i = 0; i < 30; ++i) slow.step({.fingers = {{1, 200, 200}}});
  EXPECT_EQ(slow.idle() & kShot, 0);  // 30 steps is a hold, not a tap

  Rig swipe(false);
  swipe.step({.fingers = {{1, 200, 300}}});
  int ups = 0;
  for (int i = 1; i <= 10; ++i) {
    if (swipe.step({.fingers = {{1, 200, 300 - 10.0f * static_cast<float>(i)}}}) & kUp) ++ups;
  }
  EXPECT_EQ(ups, 2);  // 100 units: two pulses
  // The contact was short, but its travel made it a swipe, so lifting must not confirm a menu
  // entry as well.
  EXPECT_EQ(swipe.idle() & kShot, 0);
}

TEST(GameInput, QuitAndResetEdges) {
  Rig r;
  r.step({.keys = {20}});
  EXPECT_TRUE(r.words.quit_pressed);
  // Slot 20 is still held, so it gives no second quit, while slot 21 is new and gives the reset.
  // The idle step further down releases both, which lets the next press count again.
  r.step({.keys = {20, 21}});
  EXPECT_FALSE(r.words.quit_pressed);
  EXPECT_TRUE(r.words.reset_pressed);
  r.step({.keys = {20, 21}});
  EXPECT_FALSE(r.words.reset_pressed);
  r.idle();
  r.step({.keys = {20}});
  EXPECT_TRUE(r.words.quit_pressed);
}

TEST(GameInput, ButtonCountLimitsTheButtons) {
  Rig r;
  // With two buttons allowed, slots 12 and 13 come through and slot 15 is dropped.
  r.words.button_count = 2;
  EXPECT_EQ(r.step({.keys = {12, 13, 15}}), kShot | kSlow);
}

}  // namespace
}  // namespace qn
