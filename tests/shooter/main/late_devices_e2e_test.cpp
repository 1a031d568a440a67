// The window shows its first frame before SDL's pads and sound start: a pad
// plugged in before the program started works from the second frame on, and
// the sound device opens then.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "shooter/main/audio_feed.h"
#include "tests/engine/platform/sdl/sdl_pads.h"
#include "tests/shooter/main/loop_fakes.h"

namespace qn {
namespace {

TEST(DevicesAfterTheFirstFrame, APadPluggedInBeforeTheStartWorksFromTheSecondFrame) {
  ASSERT_TRUE(std::filesystem::exists(test::standin_data())) << test::standin_data();
  // The offscreen window never has the focus; SDL drops an unfocused
  // program's pad changes unless told otherwise.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  test::GameOnPlatform g("Late pads", 640, 480, /*devices_later=*/true);
  ASSERT_TRUE(g.app);

  // The player's pad, plugged in already, its button A held.
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  const int index = test::attach_virtual_pad("Test Pad");
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* joy = SDL_JoystickOpen(index);
  ASSERT_NE(joy, nullptr) << SDL_GetError();
  ASSERT_EQ(SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, 1), 0);

  struct Read {
    int frame;
    std::size_t pads;
    std::uint32_t buttons;
  };
  std::vector<Read> reads;
  int frames = 0, started_at = 0;
  bool audio = false;
  std::unique_ptr<test::PlayerWindow> window;
  test::PlayerWindow::Hooks hooks;
  hooks.each_frame = [&] {
    ++frames;
    if (frames > 6) window->closed = true;
  };
  hooks.after_read = [&](std::uint32_t, PlatformInput& in) {
    reads.push_back({frames, in.pads.size(), in.pads.empty() ? 0u : in.pads[0].buttons});
  };
  auto start_sound_and_pads = [&] {
    started_at = frames;  // inside the poll that begins this frame
    start_devices(*g.platform);
    audio = start_audio(*g.platform, game_audio_mix(g.app->state->audio));
  };
  window = std::make_unique<test::PlayerWindow>(*g.platform, hooks, start_sound_and_pads);
  test::NoDisplay display({640, 480});
  DisplaySettings settings;
  test::LookClock clock(kNsPerMs * 9);
  CaptureContext capture;
  ASSERT_TRUE(run_windowed_capture(*g.app, *window, display, settings, *g.mapper, capture, clock).ok());

  EXPECT_EQ(started_at, 2);
  EXPECT_TRUE(audio);  // the dummy driver always opens
  ASSERT_FALSE(reads.empty());
  bool later_frames = false;
  for (const Read& r : reads) {
    SCOPED_TRACE(r.frame);
    if (r.frame < 2) {
      EXPECT_EQ(r.pads, 0u);
      continue;
    }
    later_frames = true;
    ASSERT_EQ(r.pads, 1u);
    EXPECT_EQ(r.buttons, 1u);  // code 0: A
  }
  EXPECT_TRUE(later_frames);

  SDL_JoystickClose(joy);
  SDL_JoystickDetachVirtual(index);
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

}  // namespace
}  // namespace qn
