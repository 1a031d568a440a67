#include "engine/platform/sdl/platform.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "engine/core/log.h"
#include "engine/platform/sdl/display_info.h"
#include "tests/engine/platform/sdl/sdl_env.h"

namespace qn {
namespace {

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::use_headless_sdl();
    auto p = platform_start("Platform test", 320, 200);
    ASSERT_TRUE(p.ok()) << p.error();
    platform_.emplace(std::move(p).value());
    poll_events(*platform_);  // start-up's own events
  }
  void TearDown() override { platform_.reset(); }

  static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  static void push_window(Uint8 sub) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = sub;
    push(e);
  }

  std::optional<Platform> platform_;
};

TEST_F(PlatformTest, StartsWithTheWindowSizeAndTheStartValues) {
  EXPECT_EQ(window_pixel_size(*platform_), PixelSize(320, 200));
  EXPECT_EQ(platform_->title(), "Platform test");
  EXPECT_EQ(window_id(*platform_), 1u);
  PlatformInput in = read_input(*platform_);
  EXPECT_EQ(in.window_width, 320u);
  EXPECT_EQ(in.window_height, 200u);
  EXPECT_EQ(in.last_device, InputDevice::Keyboard);
  EXPECT_EQ(in.pad_style, PadStyle::Xbox);
  EXPECT_EQ(in.mouse_seen, 0);
  EXPECT_TRUE(in.pads.empty());
  EXPECT_TRUE(in.fingers.empty());
  EXPECT_FALSE(file_dialog_open());
  // The offscreen driver's desktop is known by size; its rate is 0 Hz.
  EXPECT_TRUE(desktop_size().has_value());
  EXPECT_FALSE(fullscreen_modes().empty());
  EXPECT_FALSE(desktop_refresh_rate().has_value());
  std::vector<std::string> events = recent_lifecycle_events();
  EXPECT_NE(std::find(events.begin(), events.end(), "platform: window 320x200, panel max None Hz"), events.end());
}

TEST_F(PlatformTest, ASecondPlatformWhileOneLivesIsRefused) {
  auto second = platform_start("again", 100, 100);
  ASSERT_FALSE(second.ok());
  EXPECT_NE(second.error().find("already"), std::string::npos);
  // The first one still works.
  EXPECT_EQ(window_pixel_size(*platform_), PixelSize(320, 200));
}

TEST_F(PlatformTest, AStartFromAnotherThreadIsRefused) {
  platform_.reset();
  std::string error;
  std::thread t([&] {
    auto p = platform_start("thread", 100, 100);
    if (!p.ok()) error = p.error();
  });
  t.join();
  EXPECT_NE(error.find("main thread"), std::string::npos) << error;
}

TEST_F(PlatformTest, WindowEventsBecomePlatformEventsInArrivalOrder) {
  push_window(SDL_WINDOWEVENT_FOCUS_LOST);
  set_window_size(*platform_, 400, 300);  // SDL 2 sends SIZE_CHANGED
  push_window(SDL_WINDOWEVENT_RESIZED);
  push_window(SDL_WINDOWEVENT_FOCUS_GAINED);
  SDL_Event bg{};
  bg.type = SDL_APP_WILLENTERBACKGROUND;
  push(bg);
  bg.type = SDL_APP_DIDENTERBACKGROUND;
  push(bg);
  bg.type = SDL_APP_WILLENTERFOREGROUND;
  push(bg);
  bg.type = SDL_APP_DIDENTERFOREGROUND;
  push(bg);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);

  using K = PlatformEvent::Kind;
  std::vector<PlatformEvent> got = poll_events(*platform_);
  // Both resizes carry the size at translation time, not the event's.
  std::vector<PlatformEvent> want = {
      {K::Focus, 0, 0, 0},    {K::Resized, 0, 400, 300}, {K::Resized, 0, 400, 300}, {K::Focus, 1, 0, 0},
      {K::Background, 0, 0, 0}, {K::Foreground, 0, 0, 0}, {K::Quit, 0, 0, 0},
  };
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "event " << i;
  EXPECT_TRUE(poll_events(*platform_).empty());
  EXPECT_EQ(window_pixel_size(*platform_), PixelSize(400, 300));
}

TEST_F(PlatformTest, LifecycleEventsAreRecorded) {
  const Uint32 types[] = {SDL_APP_TERMINATING, SDL_APP_LOWMEMORY, SDL_APP_WILLENTERBACKGROUND};
  for (Uint32 t : types) {
    SDL_Event e{};
    e.type = t;
    push(e);
  }
  poll_events(*platform_);
  std::vector<std::string> recent = recent_lifecycle_events();
  ASSERT_GE(recent.size(), 3u);
  std::vector<std::string> last(recent.end() - 3, recent.end());
  EXPECT_EQ(last, (std::vector<std::string>{"SDL terminating", "SDL low memory", "SDL will enter background"}));
}

TEST_F(PlatformTest, DroppedFilesComeBeforeNothingElseAndAreTakenOnce) {
  for (const char* path : {"/tmp/a/qn108.zip", "/tmp/b/data.bin"}) {
    SDL_Event e{};
    e.type = SDL_DROPFILE;
    e.drop.file = SDL_strdup(path);  // the layer frees it
    push(e);
  }
  SDL_Event text{};
  text.type = SDL_DROPTEXT;
  text.drop.file = SDL_strdup("not a file");
  push(text);
  EXPECT_TRUE(poll_events(*platform_).empty());
  auto files = take_chosen_files(*platform_);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0], "/tmp/a/qn108.zip");
  EXPECT_EQ(files[1], "/tmp/b/data.bin");
  EXPECT_TRUE(take_chosen_files(*platform_).empty());
}

TEST_F(PlatformTest, WheelAndFingerEventsReachTheSnapshot) {
  SDL_Event w{};
  w.type = SDL_MOUSEWHEEL;
  w.wheel.y = 1;
  w.wheel.preciseY = 0.75f;
  push(w);
  SDL_Event f{};
  f.type = SDL_FINGERDOWN;
  f.tfinger.fingerId = -2;  // SDL 2's ids are signed
  f.tfinger.x = 0.25f;
  f.tfinger.y = 0.5f;
  push(f);
  poll_events(*platform_);
  PlatformInput in = read_input(*platform_);
  EXPECT_FLOAT_EQ(in.wheel_total, 0.75f);
  ASSERT_EQ(in.fingers.size(), 1u);
  EXPECT_EQ(in.fingers[0].id, std::uint64_t(-2));
  EXPECT_FLOAT_EQ(in.fingers[0].x, 0.25f);
  EXPECT_EQ(in.last_device, InputDevice::Touch);
}

// A key pressed and let go between two reads (a quick tap at a low frame
// rate) is held in the next read only; a key still down stays held.
TEST_F(PlatformTest, AKeyTappedBetweenTwoReadsIsHeldForOneRead) {
  constexpr std::size_t kZ = 12;  // game key index of Z
  SDL_Event down{};
  down.type = SDL_KEYDOWN;
  down.key.keysym.scancode = SDL_SCANCODE_Z;
  push(down);
  SDL_Event up = down;
  up.type = SDL_KEYUP;
  push(up);
  poll_events(*platform_);
  EXPECT_EQ(read_input(*platform_).keys[kZ], 1);
  EXPECT_EQ(read_input(*platform_).keys[kZ], 0);
  poll_events(*platform_);
  EXPECT_EQ(read_input(*platform_).keys[kZ], 0);
}

}  // namespace
}  // namespace qn
