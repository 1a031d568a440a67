// Window size, title and mode switches under the offscreen driver, and the
// key table against SDL's own scancode names.
#include <SDL.h>
#include <gtest/gtest.h>

#include <climits>

#include "engine/platform/sdl/device_state.h"
#include "engine/platform/sdl/platform.h"
#include "shooter/game/settings/fps_cap.h"
#include "tests/engine/platform/sdl/sdl_env.h"

namespace qn {
namespace {

// Starts a 640 x 480 platform afresh for each test and keeps a second handle to its window, so
// that what the platform was told to do can be checked by asking SDL itself. window_ is looked up,
// not created here, so it must not be used once platform_ is reset.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before platform_start because SDL reads the driver names from the environment when its
    // subsystems start.
    test::use_headless_sdl();
    auto p = platform_start("Window test", 640, 480);
    ASSERT_TRUE(p.ok()) << p.error();
    platform_.emplace(std::move(p).value());
    // SDL numbers windows from 1, so this finds the platform's window as long as it is the first
    // one made since video started.
    window_ = SDL_GetWindowFromID(1);
    ASSERT_NE(window_, nullptr);
  }
  // Runs even when SetUp stopped at an assert; resetting an empty optional does nothing.
  void TearDown() override { platform_.reset(); }

  std::optional<Platform> platform_;
  SDL_Window* window_ = nullptr;
};

TEST_F(WindowTest, SizeIsSetInPixelsAndSaturatesAtSdlsInt) {
  struct Case {
    std::uint32_t w, h;
    int want_w, want_h;
  };
  const Case cases[] = {
      {800, 600, 800, 600},
      // Beyond int: SDL gets INT_MAX, where a cast to int would give -1
      // and SDL would refuse the call.
      {4294967295u, 600, INT_MAX, 600},
      {2147483648u, 700, INT_MAX, 700},
  };
  // The rows share one window, so each starts from the size before it. Rows two and three both
  // want INT_MAX wide, and there the height going from 600 to 700 shows that the last call took
  // effect.
  for (const Case& c : cases) {
    set_window_size(*platform_, c.w, c.h);
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    EXPECT_EQ(w, c.want_w) << c.w;
    EXPECT_EQ(h, c.want_h) << c.h;
  }
}

TEST_F(WindowTest, TitleIsSet) {
  set_window_title(*platform_, "Quenvar+ 60 fps");
  EXPECT_STREQ(SDL_GetWindowTitle(window_), "Quenvar+ 60 fps");
  EXPECT_EQ(platform_->title(), "Window test");  // the start title stays for the loop
}

TEST_F(WindowTest, ModesSwitchBetweenWindowedBorderlessAndExclusive) {
  // SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, so testing that bit
  // alone would accept borderless as exclusive. Masking with both and comparing the whole value
  // tells the three modes apart.
  const Uint32 kind = SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP;
  apply_window_mode(*platform_, DisplayMode::Borderless, std::nullopt);
  EXPECT_EQ(SDL_GetWindowFlags(window_) & kind, Uint32(SDL_WINDOW_FULLSCREEN_DESKTOP));
  apply_window_mode(*platform_, DisplayMode::Windowed, std::nullopt);
  EXPECT_EQ(SDL_GetWindowFlags(window_) & kind, 0u);

  SDL_DisplayMode desktop{};
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
  // A size the display does not offer: fullscreen at the desktop mode.
  apply_window_mode(*platform_, DisplayMode::Fullscreen, PixelSize{123, 45});
  EXPECT_EQ(SDL_GetWindowFlags(window_) & kind, Uint32(SDL_WINDOW_FULLSCREEN));
  SDL_DisplayMode m{};
  ASSERT_EQ(SDL_GetWindowDisplayMode(window_, &m), 0);
  EXPECT_EQ(m.w, desktop.w);
  EXPECT_EQ(m.h, desktop.h);

  // Back to windowed first, so that the fullscreen flag checked below comes from the second switch
  // and not from the one before.
  apply_window_mode(*platform_, DisplayMode::Windowed, std::nullopt);
  apply_window_mode(*platform_, DisplayMode::Fullscreen, std::nullopt);
  EXPECT_EQ(SDL_GetWindowFlags(window_) & kind, Uint32(SDL_WINDOW_FULLSCREEN));
  ASSERT_EQ(SDL_GetWindowDisplayMode(window_, &m), 0);
  EXPECT_EQ(m.w, desktop.w);
  EXPECT_EQ(m.h, desktop.h);
}

TEST_F(WindowTest, MouseReadsInWindowPixelsAndAMoveSwitchesToIt) {
  poll_events(*platform_);
  // SDL 2's motion is in whole points: (1, 1) sums to 2, jitter; (2, 1) moves.
  auto motion = [&](int dx, int dy) {
    // A failed assert in here leaves only the lambda, and the test goes on. Polling after each
    // push makes every motion a poll of its own.
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    poll_events(*platform_);
  };
  motion(1, 1);
  EXPECT_EQ(read_input(*platform_).mouse_seen, 1);
  EXPECT_EQ(read_input(*platform_).last_device, InputDevice::Keyboard);
  // With signs (2, -1) adds up to 1, less than the jitter above; it must count as 3 to switch the
  // device.
  motion(2, -1);
  EXPECT_EQ(read_input(*platform_).last_device, InputDevice::Mouse);
  // Offscreen, SDL moves its own mouse; the position reads in pixels.
  SDL_WarpMouseInWindow(window_, 100, 50);
  poll_events(*platform_);
  PlatformInput in = read_input(*platform_);
  EXPECT_FLOAT_EQ(in.mouse_x, 100.0f);  // density 1 offscreen
  EXPECT_FLOAT_EQ(in.mouse_y, 50.0f);
  EXPECT_EQ(in.mouse_seen, 1);
  EXPECT_EQ(in.last_device, InputDevice::Mouse);
  EXPECT_EQ(in.mouse_buttons, 0u);
}

TEST(GameKeys, ScancodesByGameKeyIndex) {
  // Sized by kGameKeyCount: with fewer keys than names this does not compile, and with more the
  // tail is SDL_SCANCODE_UNKNOWN, which is then compared with the added keys.
  const SDL_Scancode want[kGameKeyCount] = {
      SDL_SCANCODE_UP,     SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT,   SDL_SCANCODE_RIGHT,  SDL_SCANCODE_KP_1,
      SDL_SCANCODE_KP_2,   SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_4,   SDL_SCANCODE_KP_6,   SDL_SCANCODE_KP_7,
      SDL_SCANCODE_KP_8,   SDL_SCANCODE_KP_9, SDL_SCANCODE_Z,      SDL_SCANCODE_X,      SDL_SCANCODE_S,
      SDL_SCANCODE_D,      SDL_SCANCODE_A,    SDL_SCANCODE_W,      SDL_SCANCODE_E,      SDL_SCANCODE_F,
      SDL_SCANCODE_ESCAPE, SDL_SCANCODE_F12,  SDL_SCANCODE_RETURN, SDL_SCANCODE_SPACE,  SDL_SCANCODE_Q,
      SDL_SCANCODE_PAGEUP, SDL_SCANCODE_PAGEDOWN,
  };
  for (int i = 0; i < kGameKeyCount; ++i) EXPECT_EQ(kGameKeyScancodes[size_t(i)], want[i]) << "game key " << i;
  for (std::uint16_t code : kGameKeyScancodes) {
    EXPECT_NE(code, SDL_SCANCODE_KP_5);
    EXPECT_NE(code, SDL_SCANCODE_KP_ENTER);
  }
}

}  // namespace
}  // namespace qn
