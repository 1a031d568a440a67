// GameApp over a real game state built from the stand-in data: what each
// App operation does to the state and the bindings, and the build's
// options.
#include "shooter/main/game_app.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>

#include "engine/app/bindings.h"
#include "tests/shooter/main/program_run.h"

namespace qn {
namespace {

namespace fs = std::filesystem;

class GameAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/qn-gameapp-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    home_ = tmpl;
    ASSERT_TRUE(fs::exists(test::standin_data()));
    options_.data = DataSource{DataKind::Loose, test::standin_data()};
    options_.home_dir = home_;
  }
  void TearDown() override { fs::remove_all(home_); }

  // A failed build is recorded as a test failure and comes back as null, so callers assert the
  // pointer before using it.
  std::unique_ptr<GameApp> build(const BeforeFirstScene& hook = {}) {
    auto built = build_game(options_, art(), hook);
    EXPECT_TRUE(built.ok()) << (built.ok() ? "" : built.error());
    return built.ok() ? std::move(built.value()) : nullptr;
  }
  static const Art& art() {
    // Loaded at the first call and kept until the program ends, so the reference outlives every
    // app built with it.
    static const Art a = load_art();
    return a;
  }
  // Collects every key bound to button n. Comparing the whole list with a one-element list also
  // catches an old key left beside the new one.
  static std::vector<std::uint8_t> key_buttons(const InputSettings& s, std::uint8_t n) {
    std::vector<std::uint8_t> keys;
    for (const Binding& b : s.bindings) {
      if (b.source == BindSource::Key && b.action == BindAction::Button && b.button == n) keys.push_back(b.code);
    }
    return keys;
  }

  fs::path home_;
  LaunchOptions options_;
};

TEST_F(GameAppTest, FocusSetsTheBackgroundBitAndNeverAPause) {
  auto app = build();
  ASSERT_TRUE(app);
  GameState& s = *app->state;
  s.pause_mask = 0x8000;  // as in a battle that allows pausing
  app->focus_changed(false);
  EXPECT_NE(s.flags & kFlagBackground, 0u);
  EXPECT_FALSE(app->wants_input());
  // The same mask does lead to a request through set_background(true); losing focus alone must
  // not.
  EXPECT_EQ(s.flags & kFlagPauseRequest, 0u);
  app->focus_changed(true);
  EXPECT_EQ(s.flags & kFlagBackground, 0u);
  EXPECT_TRUE(app->wants_input());
}

TEST_F(GameAppTest, BackgroundRequestsAPauseOnlyWherePausingIsAllowed) {
  struct Case {
    const char* name;
    std::uint16_t pause_mask;
    bool paused;
    bool request;
  };
  for (const Case c : {Case{"battle", 0x8000, false, true}, Case{"battle_paused", 0x8000, true, false},
                       Case{"menu", 0, false, false}}) {
    SCOPED_TRACE(c.name);
    // A fresh app for each case: the request raised by "battle" outlives set_background(false) and
    // would spoil the "battle_paused" check.
    auto app = build();
    ASSERT_TRUE(app);
    GameState& s = *app->state;
    s.pause_mask = c.pause_mask;
    if (c.paused) s.flags |= kFlagPaused;
    app->set_background(true);
    EXPECT_NE(s.flags & kFlagBackground, 0u);
    EXPECT_EQ((s.flags & kFlagPauseRequest) != 0, c.request);
    app->set_background(false);
    EXPECT_EQ(s.flags & kFlagBackground, 0u);
    // Nothing is resumed: a requested pause stays requested.
    EXPECT_EQ((s.flags & kFlagPauseRequest) != 0, c.request);
  }
}

TEST_F(GameAppTest, DisplayChangeIsTakenOnce) {
  auto app = build();
  ASSERT_TRUE(app);
  EXPECT_FALSE(app->take_display_change());
  app->state->settings.display.width = 1600;
  app->state->settings.display_changed = true;
  const auto change = app->take_display_change();
  ASSERT_TRUE(change);
  EXPECT_EQ(change->width, 1600u);
  // The width is still 1600 here, so the answer depends on the flag, which the first take used up,
  // and not on comparing sizes.
  EXPECT_FALSE(app->take_display_change());
}

TEST_F(GameAppTest, KeyConfigurationIsPushedFirstAndOnlyWhenItChanges) {
  auto app = build();
  ASSERT_TRUE(app);
  GameState& s = *app->state;
  InputSettings in = default_input_settings();
  app->sync_input(in);
  // The first sync replaces the defaults with the game's own table: byte n of key_table is the
  // single key of button n, for n from 0 to 7.
  for (std::uint8_t n = 0; n < 8; ++n) EXPECT_EQ(key_buttons(in, n), (std::vector<std::uint8_t>{s.key_table[n]}));
  EXPECT_FALSE(s.settings.input_changed);
  // Unchanged: the bindings are left alone.
  set_key_button(in, 0, 3);
  app->sync_input(in);
  EXPECT_EQ(key_buttons(in, 0), (std::vector<std::uint8_t>{3}));
  // One byte of the configuration changed: all eight are pushed again.
  s.key_table[2] = 19;
  app->sync_input(in);
  // Only byte 2 changed, yet the 3 set by hand on button 0 is gone too, which shows that the push
  // covers all the buttons.
  EXPECT_EQ(key_buttons(in, 0), (std::vector<std::uint8_t>{s.key_table[0]}));
  EXPECT_EQ(key_buttons(in, 2), (std::vector<std::uint8_t>{19}));
  // The pad half takes part in the comparison only.
  s.key_table[12] = 5;
  // The hand-set key is a marker: only a full push can undo it, so its loss proves that a change
  // in byte 12, past the eight key bytes, was noticed.
  set_key_button(in, 1, 3);
  app->sync_input(in);
  EXPECT_EQ(key_buttons(in, 1), (std::vector<std::uint8_t>{s.key_table[1]}));
}

TEST_F(GameAppTest, SyncAppliesInputChangesOnceAndTheUiMode) {
  auto app = build();
  ASSERT_TRUE(app);
  GameState& s = *app->state;
  InputSettings in = default_input_settings();
  s.settings.dead_zone = 0.5f;
  s.settings.input_changed = true;
  s.canvas.full_window = 1;
  app->sync_input(in);
  EXPECT_EQ(in.dead_zone, 0.5f);
  EXPECT_TRUE(in.ui_mode);
  s.settings.dead_zone = 0.1f;  // not flagged: not applied
  // Unlike the dead zone, the UI mode needs no flag; it follows full_window at each sync.
  s.canvas.full_window = 0;
  app->sync_input(in);
  EXPECT_EQ(in.dead_zone, 0.5f);
  EXPECT_FALSE(in.ui_mode);
}

TEST_F(GameAppTest, ATapOnThePausedGuideRequestsTheUnpauseOnce) {
  auto app = build();
  ASSERT_TRUE(app);
  GameState& s = *app->state;
  InputState finger;
  finger.snapshot.fingers.push_back(Finger{7, 0.5f, 0.5f});
  // One step of a paused game whose last drawn step showed `guide`; true
  // when the step left the game unpaused.
  const auto step = [&](const InputState& in, std::uint8_t guide) {
    // Set again at each step, because an earlier step may have cleared the pause.
    s.flags |= kFlagPaused;
    s.pause_mask = 0x8000;
    s.guide_mode = guide;
    app->update(in);
    return (s.flags & kFlagPaused) == 0;
  };
  EXPECT_FALSE(step(InputState{}, 3));
  EXPECT_TRUE(step(finger, 3));   // the finger comes down: unpause
  EXPECT_FALSE(step(finger, 3));  // held: not again
  EXPECT_FALSE(step(InputState{}, 3));
  EXPECT_FALSE(step(finger, 4));  // another screen's guide
  // Lifts the finger, so that the next step is a new touch; without this the finger from the guide
  // 4 step would count as held.
  EXPECT_FALSE(step(InputState{}, 3));
  EXPECT_TRUE(step(finger, 3));
}

TEST_F(GameAppTest, TimeIsTheFrameCounterAndQuitEndsAfterTheNextStep) {
  auto app = build();
  ASSERT_TRUE(app);
  EXPECT_TRUE(app->running());
  for (int i = 0; i < 59; ++i) app->update(InputState{});
  // Time comes from counted steps and not from a real clock: 59 steps give 59 / 58.8, about 1.003.
  EXPECT_FLOAT_EQ(app->time(), static_cast<float>(app->state->frame_counter) / 58.8f);
  EXPECT_EQ(app->state->frame_counter, 59u);
  app->request_quit();
  // The request alone does not stop the game; one more update has to run before running() turns
  // false.
  EXPECT_TRUE(app->running());
  app->update(InputState{});
  EXPECT_FALSE(app->running());
}

TEST_F(GameAppTest, StoresWhatTheLoopHandsOver) {
  auto app = build();
  ASSERT_TRUE(app);
  GameState& s = *app->state;
  app->set_logical_width(853, 480);
  app->set_window_pixels(1280, 720);
  app->set_fps(59.5f);
  app->set_frame_stats(2.5f, 16.9f);
  EXPECT_EQ(s.logical_width, 853.0f);
  EXPECT_EQ(s.window_pixels.width, 1280u);
  EXPECT_EQ(s.window_pixels.height, 720u);
  EXPECT_EQ(s.settings.fps, 59.5f);
  EXPECT_EQ(s.settings.gpu_ms, std::optional<float>(2.5f));
  EXPECT_EQ(s.settings.frame_ms, 16.9f);
  EXPECT_FALSE(app->wants_file_dialog());
  app->file_chosen("/somewhere/data.bin");  // dropped unused
  EXPECT_TRUE(app->draws_border());
  // The border answer is worked out from the state at each call, so switching hd on needs no other
  // notice.
  s.arena.hd = 1;
  EXPECT_FALSE(app->draws_border());
}

TEST_F(GameAppTest, BuildAppliesCapsGuideAndTheHookBeforeTheFirstScene) {
  options_.caps = std::array<bool, 3>{false, false, false};
  options_.guide = InputDevice::Touch;
  fs::create_directories(home_);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // build reads it. It asks for fullscreen 1920 by 1080, which the all-false caps turn into
  // windowed 1280 by 720.
  std::ofstream(home_ / "qn-vode.ini") << "[display]\nmode = fullscreen\nwidth = 1920\nheight = 1080\n";
  // Starts as true so that a hook that never runs fails the check below.
  bool scene_at_hook = true;
  auto app = build([&](GameApp& a) { scene_at_hook = a.slot.current != nullptr; });
  ASSERT_TRUE(app);
  const GameSettings& g = app->state->settings;
  EXPECT_FALSE(scene_at_hook);
  EXPECT_TRUE(app->running());
  EXPECT_EQ(g.display.mode, DisplayMode::Windowed);
  EXPECT_EQ(g.display.width, 1280u);
  EXPECT_EQ(g.display.height, 720u);
  EXPECT_EQ(g.input_guide, InputGuideMode::Always);
  EXPECT_EQ(g.guide_device, std::optional<InputDevice>(InputDevice::Touch));
  EXPECT_TRUE(g.is_mobile());
}

TEST_F(GameAppTest, BuildFailuresAreTexts) {
  options_.hash_log = home_ / "no-such-folder" / "h.log";
  // Calls build_game directly, since build() would record the expected error as a failure.
  auto a = build_game(options_, art());
  ASSERT_FALSE(a.ok());
  // rfind with position 0 tests for a prefix: the text must begin with the log's path, and
  // whatever reason follows is left open.
  EXPECT_EQ(a.error().rfind((home_ / "no-such-folder" / "h.log").string() + ": ", 0), 0u) << a.error();
  // Cleared so that the second failure can come only from the absent data source.
  options_.hash_log.reset();
  options_.data.reset();
  auto b = build_game(options_, art());
  ASSERT_FALSE(b.ok());
  EXPECT_EQ(b.error().rfind("data.bin がオープンできません (no data.bin or qn108.zip found; get qn108.zip from ", 0),
            0u);
}

}  // namespace
}  // namespace qn
