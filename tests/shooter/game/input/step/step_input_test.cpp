/*
 * Feeds made-up key, touch and pad state through the input mapper into a game state, then checks
 * the fields the game reads. World owns both the state and the mapper, so held keys and the last
 * device carry over from one step to the next, and several tests depend on that history. keys()
 * describes a 640 by 480 window with the given keys down; step() prepares the game input first and
 * then reads the mapped result.
 */
#include "shooter/game/input/step/step_input.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/app/input_mapper.h"
#include "shooter/game/actor/actors.h"
#include "shooter/game/task/game_state.h"

namespace qn {
namespace {

// s refers into owner, so owner must stay declared before it: members are initialized in
// declaration order.
struct World {
  std::unique_ptr<GameState> owner = std::make_unique<GameState>();
  GameState& s = *owner;
  InputMapper mapper = input_mapper_new(default_input_settings());

  World() { s.actors = new_actor_pool(); }

  void place_player(float x, float y, bool relative) {
    s.game.player = 5;
    Actor& a = s.actors.at(5);
    // The flag and the transform written below must agree, since the player point is expected from
    // the one the flag selects.
    a.relative_tf = relative;
    (relative ? a.relative : a.screen) = Transform::translation(x, y);
  }

  void step(const PlatformInput& p) {
    prepare_game_input(s);
    read_step_input(s, map_input(mapper, p, LogicalView{{0, 0}, {640, 480}, 1}));
  }
};

PlatformInput keys(std::initializer_list<int> down) {
  PlatformInput p;
  p.window_width = 640;
  p.window_height = 480;
  for (int k : down) p.keys[static_cast<std::size_t>(k)] = 1;
  return p;
}

TEST(StepInput, PlayerPointFromItsPositionTransform) {
  World w;
  w.step(keys({}));
  EXPECT_EQ(w.s.input.has_player, 0u);
  EXPECT_FALSE(w.s.player_present);
  w.place_player(100, 200, false);
  w.step(keys({}));
  EXPECT_EQ(w.s.input.player_pos, (Vec2{100, 200}));
  EXPECT_TRUE(w.s.player_present);
  w.place_player(30, 40, true);
  w.step(keys({}));
  EXPECT_EQ(w.s.input.player_pos, (Vec2{30, 40}));
}

TEST(StepInput, WordsLandInTheGameStateFields) {
  World w;
  w.place_player(320, 400, false);
  w.step(keys({3, 12, 20}));
  EXPECT_EQ(w.s.keys, 0x8 | 0x100);
  EXPECT_EQ(w.s.key_edges, 0x8 | 0x100);
  EXPECT_EQ(w.s.quit_pressed, 1);
  w.step(keys({3, 12, 13, 20, 21}));
  EXPECT_EQ(w.s.keys, 0x8 | 0x100 | 0x200);
  // 0x308 is held now and 0x108 was held before, so the new presses are 0x308 & ~0x108 = 0x200.
  EXPECT_EQ(w.s.key_edges, 0x200);
  // By the end of a step prev_keys has already caught up with keys, so a new press can be told
  // only from key_edges.
  EXPECT_EQ(w.s.prev_keys, w.s.keys);
  EXPECT_EQ(w.s.quit_pressed, 0);  // held, not new
  EXPECT_EQ(w.s.reset_pressed, 1);
  // The game's button count limits the buttons taken over.
  w.s.mapped_buttons = 1;
  w.step(keys({12, 13}));
  EXPECT_EQ(w.s.keys, 0x100);
}

TEST(StepInput, ReleasedWhileWithoutInput) {
  World w;
  w.place_player(320, 400, false);
  w.step(keys({2, 12, 20}));
  ASSERT_NE(w.s.keys, 0);
  // Releasing must also forget the earlier keys. Otherwise 0x4 and 0x100 would count as still held
  // on the next step and give no edges.
  release_step_input(w.s);
  EXPECT_EQ(w.s.keys, 0);
  EXPECT_EQ(w.s.key_edges, 0);
  EXPECT_EQ(w.s.quit_pressed, 0);
  // Still held when input returns: pressed anew.
  w.step(keys({2, 12}));
  EXPECT_EQ(w.s.key_edges, 0x4 | 0x100);
}

TEST(StepInput, MenuEventsAndTheForcedGuideDevice) {
  World w;
  w.step(keys({24}));
  EXPECT_EQ(w.s.menu_input.step_kind, 1);
  EXPECT_EQ(w.s.menu_input.input_device, 0);
  EXPECT_EQ(w.s.menu_input.guide_device, 255);
  w.s.settings.guide_device = InputDevice::Gamepad;
  w.step(keys({}));
  EXPECT_EQ(w.s.menu_input.guide_device, 2);
}

TEST(StepInput, PadStyleFollowsThePadInUse) {
  World w;
  ASSERT_EQ(w.s.pad_style, 1);  // Xbox names before any pad
  for (PadStyle style : {PadStyle::PlayStation, PadStyle::Nintendo, PadStyle::Generic, PadStyle::Xbox}) {
    PlatformInput p = keys({});
    p.pad_style = style;
    w.step(p);
    EXPECT_EQ(w.s.pad_style, static_cast<std::uint8_t>(style));
    EXPECT_EQ(w.s.input.snapshot.pad_style, style);  // what the guide names
  }
}

TEST(StepInput, FireButtonOnlyWithTouchAimButtonAndTouchInUse) {
  World w;
  w.place_player(320, 400, false);
  w.s.settings.touch_aim = TouchAim::Button;
  w.s.window_pixels = {1920, 1080};
  PlatformInput touch = keys({});
  touch.last_device = InputDevice::Touch;
  w.step(touch);  // the device of this step decides the next step's button
  EXPECT_FALSE(w.s.input.button_area);
  w.step(touch);
  // Asserted, not expected, because the next line dereferences the optional. The edge at 650.67
  // lies right of the 640-wide logical view.
  ASSERT_TRUE(w.s.input.button_area);
  EXPECT_NEAR(w.s.input.button_area->x0, 650.67f, 0.01f);
  EXPECT_EQ(w.s.input.touch_aim, TouchAim::Button);
  w.s.canvas.full_window = 1;  // a menu screen
  w.step(touch);
  EXPECT_FALSE(w.s.input.button_area);
}

}  // namespace
}  // namespace qn
