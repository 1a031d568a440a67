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

// Presses that come and go while frames run no step (polls without a read)
// reach the next read, once; a held key reads held. SDL 2 cannot press a
// key from outside, and a pushed event leaves the state array alone: a
// key "held" through a poll has its array byte written as SDL's key
// handler does.
TEST_F(PlatformTest, KeyPressesBetweenReadsAreReadOnceEach) {
  constexpr std::size_t kZ = 12;  // game key index of Z
  int count = 0;
  auto* state = const_cast<Uint8*>(SDL_GetKeyboardState(&count));
  ASSERT_LT(int(SDL_SCANCODE_Z), count);
  const auto key = [&](bool down, bool held_through_poll) {
    if (held_through_poll) state[SDL_SCANCODE_Z] = down ? 1 : 0;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = SDL_SCANCODE_Z;
    push(e);
  };
  struct Case {
    const char* script;  // d/u: down/up with the array, D/U: events only, p: a poll, r: a read
    const char* reads;   // what each read gives for Z
  };
  const Case cases[] = {
      {"DUprr", "10"},         // down and up inside one poll
      {"dpuprr", "10"},        // down in one frame, up in the next, no step between
      {"dpupppprr", "10"},     // many frames without a step
      {"dpupdpuprrrr", "1010"},  // two taps before one step: both reach the game
      {"dprrrupr", "1110"},    // held: held in every read, never a second press
      {"dpurrr", "100"},       // let go after the poll, before the step
  };
  for (const Case& c : cases) {
    state[SDL_SCANCODE_Z] = 0;
    poll_events(*platform_);
    read_input(*platform_);  // settle the previous case
    read_input(*platform_);
    std::string got;
    for (const char* op = c.script; *op; ++op) {
      switch (*op) {
        case 'd': key(true, true); break;
        case 'u': key(false, true); break;
        case 'D': key(true, false); break;
        case 'U': key(false, false); break;
        case 'p': poll_events(*platform_); break;
        case 'r': got += read_input(*platform_).keys[kZ] ? '1' : '0'; break;
      }
    }
    EXPECT_EQ(got, c.reads) << c.script;
  }
  state[SDL_SCANCODE_Z] = 0;
}

// A click or a touch tap quicker than a step: SDL's button mask and its
// finger list are over by the read, the events are not.
TEST_F(PlatformTest, ClicksAndTapsBetweenReadsAreReadOnce) {
  const auto button = [&](Uint32 type, Uint8 which) {
    SDL_Event e{};
    e.type = type;
    e.button.button = which;
    push(e);
  };
  button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
  poll_events(*platform_);
  button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
  button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT);
  button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT);
  button(SDL_MOUSEBUTTONDOWN, 6);  // past the five buttons read
  poll_events(*platform_);
  EXPECT_EQ(read_input(*platform_).mouse_buttons, 0b101u);
  EXPECT_EQ(read_input(*platform_).mouse_buttons, 0u);

  const auto finger = [&](Uint32 type, SDL_FingerID id, float x) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = 0.5f;
    push(e);
  };
  finger(SDL_FINGERDOWN, 4, 0.25f);
  poll_events(*platform_);
  finger(SDL_FINGERUP, 4, 0.25f);
  finger(SDL_FINGERDOWN, 5, 0.75f);  // still down at the read
  poll_events(*platform_);
  PlatformInput in = read_input(*platform_);
  ASSERT_EQ(in.fingers.size(), 2u);
  EXPECT_EQ(in.fingers[0].id, 5u);  // down ones first, then the tap
  EXPECT_EQ(in.fingers[1].id, 4u);
  EXPECT_FLOAT_EQ(in.fingers[1].x, 0.25f);
  in = read_input(*platform_);
  ASSERT_EQ(in.fingers.size(), 1u);
  EXPECT_EQ(in.fingers[0].id, 5u);
  // A finger a read has seen lifts at once.
  finger(SDL_FINGERUP, 5, 0.75f);
  poll_events(*platform_);
  EXPECT_TRUE(read_input(*platform_).fingers.empty());
}

}  // namespace
}  // namespace qn
