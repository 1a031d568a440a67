/*
 * Runs whole frames through run_frame and checks the order of steps, draws, scene switches, quits,
 * resets and pauses. Fake scenes and tasks write entries such as "step a" or "drop a" to a shared
 * log, and the tests compare it with the expected sequence. A frame steps list 0, the scene and
 * list 1, then draws in that same order; a scene switch requested during the step waits until the
 * draw is over. Input and flags live in GameState and carry over between frames, so tests set and
 * clear key fields by hand.
 */
#include <gtest/gtest.h>

#include "fakes.h"

namespace qn {
namespace {

using testing::bare_state;
using testing::fake_task;
using testing::FakeScene;
using testing::Log;

// The log is declared first so that it is destroyed last: the scene in the slot and the tasks in
// the state still write their drop entries to it when the fixture goes away.
struct RunFrame : ::testing::Test {
  Log log;
  std::unique_ptr<GameState> s = bare_state();
  SceneSlot slot;

  // Enters the scene through install_scene, then clears the log so that a test sees just what its
  // frames do. The returned pointer is good only while the slot still owns the scene. The check is
  // an EXPECT because ASSERT macros need a function that returns void.
  FakeScene* install(const std::string& name, bool fixed = false) {
    auto scene = std::make_unique<FakeScene>(name, log);
    scene->fixed = fixed;
    FakeScene* raw = scene.get();
    EXPECT_TRUE(install_scene(slot, *s, std::move(scene)));
    log.clear();
    return raw;
  }
  // Makes a scene without entering it, for use in request_scene, install_scene or title_factory.
  std::unique_ptr<FakeScene> scene(const std::string& name) {
    return std::make_unique<FakeScene>(name, log);
  }
};

// The waiting task shows that even list 0 is not stepped when the slot is empty.
TEST_F(RunFrame, WithoutASceneNothingHappens) {
  add_task(*s, 0, fake_task("t", log), 2);
  log.clear();
  EXPECT_FALSE(run_frame(slot, *s));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(s->frame_counter, 0u);
}

TEST_F(RunFrame, StepsThenDrawsListZeroSceneListOne) {
  install("s");
  // List 1 is filled before list 0, so the order in the log must come from the lists and not from
  // the order of adding.
  add_task(*s, 1, fake_task("t1", log), 2);
  add_task(*s, 0, fake_task("t0", log), 2);
  log.clear();
  EXPECT_TRUE(run_frame(slot, *s));
  EXPECT_EQ(log, (Log{"step t0", "step s", "step t1", "draw t0", "draw s", "draw t1"}));
  EXPECT_EQ(s->frame_counter, 1u);
  EXPECT_EQ(s->scene_frames, 1u);
}

TEST_F(RunFrame, InstallRefusedSceneIsLeftAndDropped) {
  auto sc = scene("no");
  sc->enter_result = false;
  EXPECT_FALSE(install_scene(slot, *s, std::move(sc)));
  // leave runs even though enter refused, so a scene's leave must cope with a scene that never
  // finished entering.
  EXPECT_EQ(log, (Log{"enter no", "leave no", "drop no"}));
  EXPECT_EQ(slot.current, nullptr);
}

TEST_F(RunFrame, SwitchRequestedMidStepHappensAtItsEnd) {
  FakeScene* a = install("a");
  a->on_step = [&](GameState& st) { request_scene(st, scene("b")); };
  // A value other than 0 makes the reset visible: the new scene has to start counting at 0.
  s->scene_frames = 7;
  run_frame(slot, *s);
  // The old scene still gets its draw, and it is left and dropped before the new one enters.
  EXPECT_EQ(log, (Log{"step a", "draw a", "leave a", "drop a", "enter b"}));
  ASSERT_NE(slot.current, nullptr);
  EXPECT_EQ(static_cast<FakeScene*>(slot.current.get())->name, "b");
  EXPECT_EQ(s->scene_frames, 0u);
  EXPECT_EQ(s->switch_requested, 0);
}

TEST_F(RunFrame, TwoRequestsInOneStepKeepTheLast) {
  FakeScene* a = install("a");
  a->on_step = [&](GameState& st) {
    request_scene(st, scene("first"));
    request_scene(st, scene("second"));
  };
  run_frame(slot, *s);
  // The first requested scene is dropped as soon as the second replaces it, before the draw. It
  // was never entered, so it gets no leave.
  EXPECT_EQ(log, (Log{"step a", "drop first", "draw a", "leave a", "drop a", "enter second"}));
}

// Here the tasks of priority 0 and 1 go as well, whereas a reset to the title keeps them. The
// frame itself still returns true; the next one returns false because the slot is empty.
TEST_F(RunFrame, RefusedEnterLeavesNoSceneAndClearsBothLists) {
  FakeScene* a = install("a");
  add_task(*s, 0, fake_task("t0", log), 0);
  add_task(*s, 1, fake_task("t1", log), 1);
  a->on_step = [&](GameState& st) {
    auto b = scene("b");
    b->enter_result = false;
    request_scene(st, std::move(b));
  };
  log.clear();
  EXPECT_TRUE(run_frame(slot, *s));
  EXPECT_EQ(slot.current, nullptr);
  // Just the last eight entries matter here; the steps and draws come before them.
  const Log tail(log.end() - 8, log.end());
  EXPECT_EQ(tail, (Log{"drop a", "enter b", "leave b", "drop b", "leave t0", "drop t0", "leave t1",
                       "drop t1"}));
  EXPECT_TRUE(s->tasks[0].items.empty());
  EXPECT_TRUE(s->tasks[1].items.empty());
  EXPECT_FALSE(run_frame(slot, *s));
}

TEST_F(RunFrame, QuitInTheFixedViewStopsAfterTheStep) {
  install("menu", true);
  run_frame(slot, *s);  // the canvas now remembers the fixed view
  s->quit_pressed = 1;
  run_frame(slot, *s);
  // An empty slot is how stopping shows: the next run_frame would return false.
  EXPECT_EQ(slot.current, nullptr);
}

TEST_F(RunFrame, QuitInTheArenaOnDesktopStops) {
  install("battle", false);
  run_frame(slot, *s);
  s->quit_pressed = 1;
  run_frame(slot, *s);
  EXPECT_EQ(slot.current, nullptr);
}

TEST_F(RunFrame, QuitOnMobileIsABackPressOrAReset) {
  // With all three caps off the state counts as mobile, which changes what the quit key does.
  s->settings.caps = {false, false, false};
  slot.title_factory = [&] { return scene("title"); };
  // Fixed view with a guide: the quit key is a back press, no quit.
  install("menu", true);
  run_frame(slot, *s);
  s->quit_pressed = 1;
  run_frame(slot, *s);
  ASSERT_NE(slot.current, nullptr);
  EXPECT_EQ(static_cast<FakeScene*>(slot.current.get())->name, "menu");
  EXPECT_EQ(s->menu_input.back_pressed, 1);
  // Arena view: a reset to the title.
  s->quit_pressed = 0;
  s->menu_input.back_pressed = 0;
  static_cast<FakeScene*>(slot.current.get())->fixed = false;
  // One frame without quit brings the canvas to the arena view, so that the next quit is judged by
  // that view and not by the fixed one.
  run_frame(slot, *s);
  s->quit_pressed = 1;
  run_frame(slot, *s);
  ASSERT_NE(slot.current, nullptr);
  EXPECT_EQ(static_cast<FakeScene*>(slot.current.get())->name, "title");
}

TEST_F(RunFrame, ResetAfterQuitEndsOnTheTitle) {
  slot.title_factory = [&] { return scene("title"); };
  install("battle");
  add_task(*s, 0, fake_task("grid", log), 2);
  add_task(*s, 1, fake_task("fade", log), 1);
  add_task(*s, 1, fake_task("pausable", log), 0);
  // Quit and reset arrive in the same frame, and the slot must end with the title scene instead of
  // empty.
  s->quit_pressed = 1;
  s->reset_pressed = 1;
  s->flags |= kFlagPaused;
  run_frame(slot, *s);
  ASSERT_NE(slot.current, nullptr);
  EXPECT_EQ(static_cast<FakeScene*>(slot.current.get())->name, "title");
  EXPECT_EQ(s->flags & (kFlagResetToTitle | kFlagPaused), 0u);  // the reset also unpauses
  EXPECT_EQ(s->tasks[0].items.size(), 0u);  // the scene's own task went
  EXPECT_EQ(s->tasks[1].items.size(), 2u);  // priorities 0 and 1 stay
}

TEST_F(RunFrame, ResetWithoutATitleFactoryKeepsTheScene) {
  install("battle");
  s->reset_pressed = 1;
  run_frame(slot, *s);
  ASSERT_NE(slot.current, nullptr);
  // The flag is cleared although nothing could be built, so the reset does not linger into later
  // frames.
  EXPECT_EQ(s->flags & kFlagResetToTitle, 0u);
}

TEST_F(RunFrame, PauseKeyPausesAndUnpauses) {
  install("battle");
  add_task(*s, 0, fake_task("always", log), 0);
  add_task(*s, 1, fake_task("scene task", log), 2);
  s->pause_mask = key::kPause;
  s->key_edges = key::kPause;
  run_frame(slot, *s);
  EXPECT_TRUE(s->flags & kFlagPaused);
  EXPECT_EQ(s->running, 0);
  EXPECT_EQ(s->frame_counter, 1u);  // the step that paused still counts

  // The edge has to be cleared by hand, because the same edge during a pause would unpause, as the
  // third frame shows.
  s->key_edges = 0;
  log.clear();
  run_frame(slot, *s);
  // While paused, just the priority 0 task is stepped, but the scene and the other tasks are still
  // drawn.
  EXPECT_EQ(log, (Log{"step always", "draw always", "draw battle", "draw scene task"}));
  EXPECT_EQ(s->frame_counter, 1u);

  s->key_edges = key::kPause;
  run_frame(slot, *s);
  EXPECT_FALSE(s->flags & kFlagPaused);
  EXPECT_EQ(s->running, 1);
  EXPECT_EQ(s->frame_counter, 1u);  // that step was still paused
}

TEST_F(RunFrame, PauseAndUnpauseRequestsCancel) {
  FakeScene* a = install("battle");
  s->pause_mask = key::kPause;
  s->key_edges = key::kPause;
  // The key asks for a pause and the scene asks for an unpause in the same step; neither wins, and
  // all three flags end up clear.
  a->on_step = [](GameState& st) { st.flags |= kFlagUnpauseRequest; };
  run_frame(slot, *s);
  EXPECT_EQ(s->flags & (kFlagPaused | kFlagPauseRequest | kFlagUnpauseRequest), 0u);
  EXPECT_EQ(s->running, 1);
}

TEST_F(RunFrame, NoPauseRequestsInTheBackground) {
  install("battle");
  s->pause_mask = key::kPause;
  s->key_edges = key::kPause;
  s->flags |= kFlagBackground;
  run_frame(slot, *s);
  EXPECT_FALSE(s->flags & kFlagPaused);
}

TEST_F(RunFrame, PointerTapUnpauses) {
  struct Case {
    std::uint8_t device;
    std::uint32_t clicked;
    bool unpauses;
  };
  // Devices 1 and 3 unpause with a click, 0 and 2 do not, and device 1 without a click does not
  // either.
  const Case cases[] = {{1, 1, true}, {3, 1, true}, {0, 1, false}, {2, 1, false}, {1, 0, false}};
  for (const Case& k : cases) {
    // Each case needs a new state and slot, or the pause flag and input of the case before would
    // leak into it.
    s = bare_state();
    slot = {};
    install("battle");
    s->pause_mask = key::kPause;
    s->flags |= kFlagPaused;
    s->menu_input.input_device = k.device;
    s->menu_input.clicked = k.clicked;
    run_frame(slot, *s);
    EXPECT_EQ((s->flags & kFlagPaused) == 0, k.unpauses)
        << "device " << int(k.device) << " clicked " << k.clicked;
  }
}

// The fixed view is 640x480 whatever the arena, and 20 taller when the input guide shows. The
// arena view takes the arena's size.
TEST_F(RunFrame, CanvasSizeAndViewFollowTheScene) {
  FakeScene* a = install("menu", true);
  s->arena = Arena{1000, 480, 1};
  run_frame(slot, *s);
  EXPECT_EQ(s->canvas.size, (Vec2{640, 480}));
  EXPECT_EQ(s->canvas.full_window, 1);

  s->settings.input_guide = InputGuideMode::Always;
  run_frame(slot, *s);
  EXPECT_EQ(s->canvas.size, (Vec2{640, 500}));

  s->settings.input_guide = InputGuideMode::Touch;
  s->menu_input.input_device = 3;
  run_frame(slot, *s);
  EXPECT_EQ(s->canvas.size, (Vec2{640, 500}));
  s->settings.guide_device = InputDevice::Keyboard;  // the forced device wins
  run_frame(slot, *s);
  EXPECT_EQ(s->canvas.size, (Vec2{640, 480}));

  a->fixed = false;
  run_frame(slot, *s);
  EXPECT_EQ(s->canvas.size, (Vec2{1000, 480}));
  EXPECT_EQ(s->canvas.full_window, 0);
}

TEST_F(RunFrame, DrawStartsFromAClearCanvasAndGuide) {
  // The fake scene draws nothing, so whatever is left on the canvas or in the HUD list after the
  // frame would be a leftover from before it.
  install("s");
  s->canvas.push_sprite(1, Transform::identity(), 0xFFFFFFFF, BlendMode::Normal);
  s->canvas.fade_color = 0xFF000000;
  s->guide_mode = 3;
  s->hud_items.push_back(HudItem{"back", 0, 0, 1, 1});
  run_frame(slot, *s);
  EXPECT_TRUE(s->canvas.items.empty());
  EXPECT_EQ(s->canvas.fade_color, 0u);
  EXPECT_EQ(s->guide_mode, 255);
  EXPECT_TRUE(s->hud_items.empty());
}

}  // namespace
}  // namespace qn
