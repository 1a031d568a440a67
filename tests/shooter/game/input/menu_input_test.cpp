/*
 * Drives the menu input state with made-up input snapshots and checks the one-step events it
 * reports: steps, clicks, scrolling and swipes. The state remembers the previous snapshot, so
 * tests call the update repeatedly on one object to tell a new press from a held one, and a touch
 * gesture is judged when the finger lifts. The last test covers a separate calculation, which
 * places the on-screen fire button for a given window or arena.
 */
#include "shooter/game/input/menu_input.h"

#include <gtest/gtest.h>

#include <vector>

namespace qn {
namespace {

InputState with_keys(std::vector<int> keys) {
  InputState in;
  for (int k : keys) in.snapshot.keys[static_cast<std::size_t>(k)] = 1;
  return in;
}

// The position goes into the mapped touches, while the snapshot's finger entry carries an id with
// zero coordinates. A gesture therefore has to follow the mapped point to see any movement.
InputState with_touch(Vec2 p) {
  InputState in;
  in.touches = {p};
  in.snapshot.fingers = {{1, 0, 0}};
  in.device = InputDevice::Touch;
  return in;
}

TEST(MenuInput, StepKeysFirePerPress) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    std::uint32_t pad_buttons;
    std::uint8_t kind;
    std::int8_t dir;
  };
  // When several sources are pressed together, the higher kind wins: page down (2) beats q (1),
  // and a shoulder button (3) beats e (1). Key 12 is no step key and gives nothing.
  const Case cases[] = {
      {"q", {24}, 0, 1, -1},          {"e", {18}, 0, 1, 1},          {"page up", {25}, 0, 2, -1},
      {"q and page down", {24, 26}, 0, 2, 1}, {"lb", {}, 1u << 4, 3, -1}, {"rb over e", {18}, 1u << 5, 3, 1},
      {"nothing", {12}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    MenuInput m;
    InputState in = with_keys(c.keys);
    if (c.pad_buttons) in.snapshot.pads.push_back(PadInput{std::nullopt, c.pad_buttons, {}});
    update_menu_input(m, in);
    EXPECT_EQ(m.step_kind, c.kind) << c.what;
    EXPECT_EQ(m.step_dir, c.dir) << c.what;
    update_menu_input(m, in);  // held: no second event
    EXPECT_EQ(m.step_kind, 0) << c.what;
  }
}

TEST(MenuInput, MouseClicksWheelAndButtons) {
  MenuInput m;
  InputState in;
  in.device = InputDevice::Mouse;
  in.mouse = Vec2{100, 50};
  in.snapshot.mouse_buttons = 1 | 4 | 8;
  in.snapshot.wheel_total = 2;
  in.snapshot.pads.push_back(PadInput{std::nullopt, 1u << 7, {}});
  update_menu_input(m, in);
  EXPECT_EQ(m.clicked, 1u);
  EXPECT_EQ(m.click_point, (Vec2{100, 50}));
  EXPECT_EQ(m.right_clicked, 1u);
  EXPECT_EQ(m.back_pressed, 1);
  EXPECT_EQ(m.start_pressed, 1);
  EXPECT_EQ(m.scroll_dir, -1);  // the total rose
  EXPECT_EQ(m.input_device, 1);
  EXPECT_EQ(m.pointer_active, 1u);
  // There is no earlier point to compare with on the first update, so the pointer has not moved
  // yet, although it is active.
  EXPECT_EQ(m.pointer_moved, 0);
  in.mouse = Vec2{101, 50};
  in.snapshot.wheel_total = 1;
  // The buttons are still held, so none of them reports again. The total falling from 2 to 1
  // scrolls the other way, and a single unit of travel is enough to count as movement.
  update_menu_input(m, in);
  EXPECT_EQ(m.clicked, 0u);
  EXPECT_EQ(m.right_clicked, 0u);
  EXPECT_EQ(m.back_pressed, 0);
  EXPECT_EQ(m.start_pressed, 0);
  EXPECT_EQ(m.scroll_dir, 1);
  EXPECT_EQ(m.pointer_moved, 1);
  // A click without a mouse point is no click.
  MenuInput blind;
  InputState no_point;
  no_point.snapshot.mouse_buttons = 1 | 4;
  update_menu_input(blind, no_point);
  EXPECT_EQ(blind.clicked, 0u);
  EXPECT_EQ(blind.right_clicked, 0u);
}

TEST(MenuInput, TouchGestures) {
  struct Case {
    const char* what;
    Vec2 move;
    int steps;
    std::uint32_t clicked;
    std::uint8_t kind;
    std::int8_t step_dir, scroll_dir;
  };
  // A still touch is a click after 28 steps but not after 30. Swiping left steps forward (1) and
  // swiping right steps back (-1), both with kind 4. A travel of (50, 30) is too far for a tap and
  // too short for a swipe either way.
  const Case cases[] = {
      {"tap", {0, 0}, 28, 1, 0, 0, 0},
      {"long hold", {0, 0}, 30, 0, 0, 0, 0},
      {"left swipe", {-100, 20}, 10, 0, 4, 1, 0},
      {"right swipe", {90, 0}, 10, 0, 4, -1, 0},
      {"down swipe", {10, 60}, 10, 0, 0, 0, -1},
      {"up swipe", {0, -45}, 10, 0, 0, 0, 1},
      {"neither", {50, 30}, 10, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    MenuInput m;
    const Vec2 start{200, 200};
    for (int i = 0; i < c.steps; ++i) {
      const float f = c.steps > 1 ? static_cast<float>(i) / static_cast<float>(c.steps - 1) : 0;
      update_menu_input(m, with_touch({start.x + c.move.x * f, start.y + c.move.y * f}));
      EXPECT_EQ(m.clicked, 0u) << c.what;
    }
    // An empty state lifts the finger, and this is the step that reports the gesture and ends the
    // tracking.
    update_menu_input(m, InputState{});
    EXPECT_EQ(m.clicked, c.clicked) << c.what;
    if (c.clicked) {
      EXPECT_EQ(m.click_point, start) << c.what;
    }
    EXPECT_EQ(m.step_kind, c.kind) << c.what;
    EXPECT_EQ(m.step_dir, c.step_dir) << c.what;
    EXPECT_EQ(m.scroll_dir, c.scroll_dir) << c.what;
    EXPECT_EQ(m.tracking, 0u);
  }
}

TEST(MenuInput, FireButtonArea) {
  FireButtonQuery q;
  q.touch_aim = TouchAim::Button;
  q.guide_device = 3;
  q.has_player = true;
  q.window_width = 1920;
  q.window_height = 1080;
  // At 16:9 the view is 480 x 16 / 9 = 853.33 units wide and centred on the 640, so its right edge
  // lies at 746.67. The button is 88 x 40 and keeps 8 units from that edge, which gives 650.67 to
  // 738.67.
  const auto area = fire_button_area(q);
  ASSERT_TRUE(area);
  EXPECT_NEAR(area->x0, 650.67f, 0.01f);
  EXPECT_FLOAT_EQ(area->y0, 416);
  EXPECT_NEAR(area->x1, 738.67f, 0.01f);
  EXPECT_FLOAT_EQ(area->y1, 456);

  FireButtonQuery hd = q;
  hd.hd_arena = true;
  hd.arena_width = 853;
  // The arena's own units start at 0, so the right side is 853 - 8 = 845 with no centring offset.
  EXPECT_EQ(fire_button_area(hd), (AreaRect{757, 416, 845, 456}));

  // Changes one condition on a copy of the working query, so each missing button below has a
  // single cause.
  const auto without = [&](auto change) {
    FireButtonQuery c = q;
    change(c);
    return fire_button_area(c).has_value();
  };
  EXPECT_FALSE(without([](FireButtonQuery& c) { c.touch_aim = TouchAim::Finger; }));
  EXPECT_FALSE(without([](FireButtonQuery& c) { c.fixed_view = true; }));
  EXPECT_FALSE(without([](FireButtonQuery& c) { c.guide_device = 2; }));
  EXPECT_FALSE(without([](FireButtonQuery& c) { c.has_player = false; }));
  // A window narrower than 4:3 still shows the 640 units.
  FireButtonQuery tall = q;
  tall.window_width = 600;
  tall.window_height = 800;
  EXPECT_EQ(fire_button_area(tall), (AreaRect{544, 416, 632, 456}));
}

}  // namespace
}  // namespace qn
