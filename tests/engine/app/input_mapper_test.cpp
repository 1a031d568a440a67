/*
 * Feeds hand-made platform snapshots to map_input and checks the logical input state it returns:
 * stick, held buttons, mouse, pointer and finger drags. The mapper carries touch positions from
 * one call to the next, so the drag tests reuse one mapper over several steps and the order of
 * their calls matters. The table tests build a new mapper for each case to keep the cases apart.
 */
#include "engine/app/input_mapper.h"

#include <gtest/gtest.h>

namespace qn {
namespace {

// Origin, logical size and scale: window pixels are divided by the scale and then moved by the
// origin.
constexpr LogicalView kView{{0, 0}, {640, 480}, 2.0f};  // a 1280x960 window

PlatformInput idle() {
  PlatformInput p;
  p.window_width = 1280;
  p.window_height = 960;
  return p;
}

// Bit n of the mask is pad button code n, the same code the bindings use.
PadInput pad(float x, float y, std::uint32_t buttons = 0) {
  PadInput p;
  p.stick = {x, y};
  p.buttons = buttons;
  return p;
}

TEST(InputMapper, StickFromDirectionsAndPads) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    std::vector<PadInput> pads;
    Vec2 want;
  };
  // The dead zone of 0.35 applies to the stick's length, not to each axis: (0.3, 0.2) is about
  // 0.361 long and counts, (0.3, 0.1) is about 0.316 and does not. Directions and sticks add up
  // before the clamp, so up (-1) and half down (0.5) give -0.5.
  const Case cases[] = {
      {"left and right cancel", {2, 3}, {}, {0, 0}},
      {"up plus a pad stick down", {0}, {pad(0, 0.5f)}, {0, -0.5f}},
      {"just past the dead zone counts whole", {}, {pad(0.3f, 0.2f)}, {0.3f, 0.2f}},
      {"inside the dead zone adds nothing", {}, {pad(0.3f, 0.1f)}, {0, 0}},
      {"two pads clamp", {}, {pad(0.8f, 0), pad(0.8f, 0)}, {1, 0}},
      {"pad d-pad is a direction", {}, {pad(0, 0, 1u << 13)}, {1, 0}},
  };
  for (const Case& c : cases) {
    InputMapper m = input_mapper_new(default_input_settings());
    PlatformInput p = idle();
    for (int k : c.keys) p.keys[static_cast<std::size_t>(k)] = 1;
    p.pads = c.pads;
    const InputState s = map_input(m, p, kView);
    EXPECT_FLOAT_EQ(s.stick.x, c.want.x) << c.what;
    EXPECT_FLOAT_EQ(s.stick.y, c.want.y) << c.what;
  }
}

TEST(InputMapper, HeldAndTouchOnlyBits) {
  struct Case {
    const char* what;
    bool ui_mode;
    bool touch_on;
    std::vector<int> keys;
    std::uint32_t pad_buttons;
    bool finger;
    std::uint32_t held, touch_only;
  };
  const std::uint32_t b0 = action::button(0), b1 = action::button(1), b3 = action::button(3);
  // A touch holds button 0, and touch_only marks it just while nothing else holds that button:
  // adding key 12 clears the mark. In ui mode pad buttons other than a and b are silent, but keys
  // and the d-pad go on working.
  const Case cases[] = {
      {"touch alone", false, true, {}, 0, true, b0, b0},
      {"touch and z", false, true, {12}, 0, true, b0, 0},
      {"touch switched off", false, false, {}, 0, true, 0, 0},
      {"esc and f12", false, true, {20, 21}, 0, false, action::kQuit | action::kReset, 0},
      {"pad rb, y", false, true, {}, (1u << 5) | (1u << 3), false, b0 | b3, 0},
      {"ui mode: rb, rt, y, lb, lt, start press nothing", true, true, {},
       (1u << 5) | (1u << 15) | (1u << 3) | (1u << 4) | (1u << 14) | (1u << 7), false, 0, 0},
      {"ui mode: a and b", true, true, {}, 0b11, false, b0 | b1, 0},
      {"ui mode: keys and dpad stay", true, true, {12, 13}, 1u << 10, false, b0 | b1 | action::kUp, 0},
  };
  for (const Case& c : cases) {
    InputSettings cfg = default_input_settings();
    cfg.ui_mode = c.ui_mode;
    cfg.touch = c.touch_on;
    InputMapper m = input_mapper_new(cfg);
    PlatformInput p = idle();
    for (int k : c.keys) p.keys[static_cast<std::size_t>(k)] = 1;
    if (c.pad_buttons) p.pads.push_back(pad(0, 0, c.pad_buttons));
    if (c.finger) p.fingers.push_back({7, 0.5f, 0.5f});
    const InputState s = map_input(m, p, kView);
    EXPECT_EQ(s.held, c.held) << c.what;
    EXPECT_EQ(s.touch_only, c.touch_only) << c.what;
  }
}

TEST(InputMapper, MouseAndPointer) {
  struct Case {
    const char* what;
    bool seen;
    InputDevice last;
    bool steering;
    bool mouse, pointer;
  };
  // The mouse position needs just a mouse that has been seen; the pointer also needs steering
  // switched on and the mouse as the last device used.
  const Case cases[] = {
      {"never moved, even after a click", false, InputDevice::Mouse, true, false, false},
      {"seen, mouse last", true, InputDevice::Mouse, true, true, true},
      {"seen, keyboard last", true, InputDevice::Keyboard, true, true, false},
      {"steering off", true, InputDevice::Mouse, false, true, false},
  };
  for (const Case& c : cases) {
    InputSettings cfg = default_input_settings();
    cfg.mouse_steering = c.steering;
    InputMapper m = input_mapper_new(cfg);
    PlatformInput p = idle();
    p.mouse_seen = c.seen ? 1 : 0;
    p.last_device = c.last;
    p.mouse_x = 200;
    p.mouse_y = 100;
    const InputState s = map_input(m, p, LogicalView{{-10, 5}, {660, 480}, 2.0f});
    ASSERT_EQ(s.mouse.has_value(), c.mouse) << c.what;
    EXPECT_EQ(s.pointer.has_value(), c.pointer) << c.what;
    if (s.mouse) {
      // The view's origin is not zero here, so both parts of the conversion count: 200 / 2 - 10 =
      // 90 and 100 / 2 + 5 = 55.
      EXPECT_EQ(*s.mouse, (Vec2{90, 55})) << c.what;
    }
    EXPECT_EQ(s.device, c.last);
  }
}

TEST(InputMapper, PrimaryFingerHandOverAndDrag) {
  InputMapper m = input_mapper_new(default_input_settings());
  PlatformInput p = idle();
  p.fingers = {{1, 0.25f, 0.5f}};
  InputState s = map_input(m, p, kView);
  EXPECT_EQ(s.primary_finger, 1u);
  EXPECT_TRUE(s.dragging);
  EXPECT_EQ(s.drag, (Vec2{0, 0}));  // no previous position yet
  ASSERT_EQ(s.touches.size(), 1u);
  EXPECT_EQ(s.touches[0], (Vec2{160, 240}));

  // A second finger does not take over; only the primary one drags.
  p.fingers = {{1, 0.25f + 0.01f, 0.5f}, {2, 0.75f, 0.5f}};
  s = map_input(m, p, kView);
  EXPECT_EQ(s.primary_finger, 1u);
  // The step of 0.01 of the window is 12.8 pixels, or 6.4 logical units at scale 2.
  EXPECT_NEAR(s.drag.x, 0.01f * 1280 / 2, 1e-4);
  EXPECT_FLOAT_EQ(s.drag.y, 0);

  // The first lifts: the oldest remaining becomes primary, measured against its own last point.
  p.fingers = {{2, 0.75f, 0.5f + 0.02f}};
  s = map_input(m, p, kView);
  EXPECT_EQ(s.primary_finger, 2u);
  EXPECT_FLOAT_EQ(s.drag.x, 0);
  // The second finger's point was remembered while it was not primary, so the hand-over yields its
  // own move of 9.6 units and no jump from the first finger's place.
  EXPECT_NEAR(s.drag.y, 0.02f * 960 / 2, 1e-3);

  p.fingers.clear();
  s = map_input(m, p, kView);
  EXPECT_FALSE(s.primary_finger.has_value());
  EXPECT_FALSE(s.dragging);
}

TEST(InputMapper, TouchScaleAndSwitch) {
  InputSettings cfg = default_input_settings();
  cfg.touch_scale = 2.0f;
  InputMapper m = input_mapper_new(cfg);
  PlatformInput p = idle();
  // The first call just records where the finger is; the drag is measured from there by the
  // second.
  p.fingers = {{5, 0.5f, 0.5f}};
  (void)map_input(m, p, kView);
  p.fingers = {{5, 0.5f + 0.1f, 0.5f}};
  // 0.1 of the window is 64 logical units, doubled by the touch scale to 128.
  EXPECT_FLOAT_EQ(map_input(m, p, kView).drag.x, 0.1f * 1280 / 2 * 2);

  cfg.touch = false;
  InputMapper off = input_mapper_new(cfg);
  // With touch off the finger still counts as a touch and as the primary one; it merely stops
  // dragging.
  p.fingers = {{5, 0.5f, 0.5f}};
  (void)map_input(off, p, kView);
  p.fingers = {{5, 0.6f, 0.5f}};
  const InputState s = map_input(off, p, kView);
  EXPECT_EQ(s.drag, (Vec2{0, 0}));
  EXPECT_FALSE(s.dragging);
  EXPECT_EQ(s.touches.size(), 1u);
  EXPECT_EQ(s.primary_finger, 5u);
}

TEST(InputMapper, PadTouchpadDrags) {
  InputMapper m = input_mapper_new(default_input_settings());
  PlatformInput p = idle();
  p.pads = {PadInput{}};
  p.pads[0].touch = Vec2{0.5f, 0.5f};
  InputState s = map_input(m, p, kView);
  EXPECT_TRUE(s.dragging);  // a touch that starts now adds no drag
  EXPECT_EQ(s.drag, (Vec2{0, 0}));
  p.pads[0].touch = Vec2{0.75f, 0.25f};
  s = map_input(m, p, kView);
  // A pad's touchpad has its own range of 640 by 320 units, independent of window and view: moves
  // of 0.25 and -0.25 give 160 and -80.
  EXPECT_FLOAT_EQ(s.drag.x, 0.25f * 640);
  EXPECT_FLOAT_EQ(s.drag.y, -0.25f * 320);
  // A pad plugged in after the last step has no previous point.
  p.pads.push_back(PadInput{});
  p.pads[1].touch = Vec2{0.1f, 0.1f};
  s = map_input(m, p, kView);
  // The first pad's finger rests at its last point, so it adds nothing either.
  EXPECT_EQ(s.drag, (Vec2{0, 0}));
}

}  // namespace
}  // namespace qn
