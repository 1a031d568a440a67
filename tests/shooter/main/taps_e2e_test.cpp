// Quick taps of the shot key through the windowed loop and the real
// platform while most frames run no step (a fast window) or while one frame
// holds several steps (a slow one): every tap reaches the title once, so two
// taps open the arena choice and the third starts the battle.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shooter/game/fn_title/title_scene.h"
#include "tests/engine/platform/sdl/sdl_keys.h"
#include "tests/shooter/main/loop_fakes.h"

namespace qn {
namespace {
namespace fs = std::filesystem;

constexpr std::uint32_t kWidth = 640, kHeight = 480;

enum class Tap : std::uint8_t {
  AcrossFrames,    // down in one frame's poll, up in the next, no step between
  TwoInOneFrame,   // taps 1 and 2 wholly inside one poll, tap 3 later
};

struct Case {
  const char* name;
  FpsCap cap;
  std::int64_t look_ns;
  Tap tap;
};

TEST(TapsBetweenSteps, EachTapReachesTheTitleOnceAtAnyFrameRate) {
  ASSERT_TRUE(fs::exists(test::standin_data())) << test::standin_data();
  const Case cases[] = {
      // Two looks a frame: 4 ms a frame, four frames in five run no step.
      {"uncapped, 250 frames a second", FpsCap::off(), 2 * kNsPerMs, Tap::AcrossFrames},
      {"capped at 15, about four steps a frame", FpsCap::fixed(15), kNsPerMs, Tap::TwoInOneFrame},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::GameOnPlatform g("Taps", kWidth, kHeight);
    ASSERT_TRUE(g.app);
    GameApp* app = g.app.get();
    GameState& s = *app->state;

    std::unique_ptr<test::PlayerWindow> window;
    int taps = 0;
    std::optional<std::uint32_t> down_at;  // steps when an across-frames tap went down
    std::uint32_t steps_last_frame = 0, next_tap_at = 1;
    bool arena_after_two = false, battle_after_two = false, no_step_between = true, battle = false;
    const auto tap_now = [&] {
      ++taps;
      next_tap_at = window->steps + 40;
    };
    const auto each_frame = [&] {
      const std::uint32_t steps = window->steps;
      const bool stepped = steps != steps_last_frame;
      steps_last_frame = steps;
      auto* title = dynamic_cast<TitleScene*>(app->slot.current.get());
      battle = battle || s.game.player.has_value();
      if (taps == 2 && steps >= next_tap_at - 1) {
        arena_after_two = title && title->arena_open != 0;
        battle_after_two = battle;
      }
      if (battle || steps > 2000) {
        window->closed = true;
        return;
      }
      if (down_at) {
        no_step_between = no_step_between && steps == *down_at;
        test::sdl_key(SDL_SCANCODE_Z, false);
        down_at.reset();
        return;
      }
      if (taps >= 3 || steps < next_tap_at) return;
      if (c.tap == Tap::AcrossFrames) {
        // Right after a frame that stepped: the next frames run none.
        if (!stepped) return;
        test::sdl_key(SDL_SCANCODE_Z, true);
        down_at = steps;
        tap_now();
        return;
      }
      const int n = taps == 0 ? 2 : 1;
      for (int i = 0; i < n; ++i) {
        test::sdl_key(SDL_SCANCODE_Z, true, false);
        test::sdl_key(SDL_SCANCODE_Z, false, false);
        tap_now();
      }
    };
    window = std::make_unique<test::PlayerWindow>(*g.platform, test::PlayerWindow::Hooks{each_frame, {}, {}});
    test::NoDisplay display({kWidth, kHeight});
    DisplaySettings settings;
    settings.fps_cap = c.cap;
    test::LookClock clock(c.look_ns);
    const Status ran = run_windowed(*app, *window, display, settings, *g.mapper, clock);
    ASSERT_TRUE(ran.ok()) << ran.error();
    EXPECT_TRUE(no_step_between) << "a tap's frames ran a step between its down and up";
    EXPECT_TRUE(arena_after_two) << "two taps open the arena choice";
    EXPECT_FALSE(battle_after_two) << "two taps did not start the battle";
    EXPECT_EQ(taps, 3);
    EXPECT_TRUE(battle) << "the third tap starts the battle";
    window.reset();
  }
}

}  // namespace
}  // namespace qn
