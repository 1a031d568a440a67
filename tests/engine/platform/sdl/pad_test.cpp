// Gamepads through SDL's virtual joysticks: opened once per device, read by
// the pad button codes, styled by name and family.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/platform/sdl/platform.h"
#include "tests/engine/platform/sdl/sdl_env.h"
#include "tests/engine/platform/sdl/sdl_pads.h"

namespace qn {
namespace {

class PadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::use_headless_sdl();
    unsetenv("SteamDeck");
    // The offscreen window never has keyboard focus, and SDL drops pad
    // changes of an unfocused program by default.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    auto p = platform_start("Pad test", 320, 200);
    ASSERT_TRUE(p.ok()) << p.error();
    platform_.emplace(std::move(p).value());
    poll_events(*platform_);
  }
  void TearDown() override {
    for (SDL_Joystick* j : held_) SDL_JoystickClose(j);
    platform_.reset();
    unsetenv("SteamDeck");
  }

  // Attaches a virtual game controller and lets the platform see it arrive.
  // Returns its device index and keeps a joystick handle to drive it.
  int attach(const char* name) {
    int index = test::attach_virtual_pad(name);
    EXPECT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* j = SDL_JoystickOpen(index);
    EXPECT_NE(j, nullptr) << SDL_GetError();
    held_.push_back(j);
    poll_events(*platform_);
    return index;
  }
  SDL_Joystick* joy(size_t n) { return held_.at(n); }

  PlatformInput step() {
    poll_events(*platform_);
    return read_input(*platform_);
  }

  std::optional<Platform> platform_;
  std::vector<SDL_Joystick*> held_;
};

TEST_F(PadTest, AnArrivingPadIsOpenedOnceWithItsStyle) {
  int index = attach("Steam Deck Test Pad");
  PlatformInput in = step();
  ASSERT_EQ(in.pads.size(), 1u);
  EXPECT_EQ(in.pad_style, PadStyle::SteamDeck);
  EXPECT_EQ(in.last_device, InputDevice::Gamepad);

  // SDL 2 announces a pad by device index; the same pad again stays one pad.
  SDL_Event again{};
  again.type = SDL_CONTROLLERDEVICEADDED;
  again.cdevice.which = index;
  ASSERT_EQ(SDL_PushEvent(&again), 1);
  EXPECT_EQ(step().pads.size(), 1u);

  SDL_JoystickClose(held_.back());
  held_.pop_back();
  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
  EXPECT_TRUE(step().pads.empty());
}

TEST_F(PadTest, ButtonsReadAsPadButtonCodes) {
  attach("Test Pad");
  struct Row {
    SDL_GameControllerButton button;
    int code;  // -1: not read
  };
  const Row rows[] = {
      {SDL_CONTROLLER_BUTTON_A, 0},
      {SDL_CONTROLLER_BUTTON_B, 1},
      {SDL_CONTROLLER_BUTTON_X, 2},
      {SDL_CONTROLLER_BUTTON_Y, 3},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 4},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 5},
      {SDL_CONTROLLER_BUTTON_BACK, 6},
      {SDL_CONTROLLER_BUTTON_START, 7},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, 8},
      {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 9},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, 10},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 11},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 12},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 13},
      {SDL_CONTROLLER_BUTTON_GUIDE, -1},
      {SDL_CONTROLLER_BUTTON_MISC1, -1},
      {SDL_CONTROLLER_BUTTON_PADDLE1, -1},
      {SDL_CONTROLLER_BUTTON_TOUCHPAD, -1},
  };
  for (const Row& r : rows) {
    ASSERT_EQ(SDL_JoystickSetVirtualButton(joy(0), r.button, 1), 0);
    PlatformInput in = step();
    ASSERT_EQ(in.pads.size(), 1u);
    EXPECT_EQ(in.pads[0].buttons, r.code < 0 ? 0u : 1u << r.code) << "SDL button " << r.button;
    ASSERT_EQ(SDL_JoystickSetVirtualButton(joy(0), r.button, 0), 0);
    EXPECT_EQ(step().pads[0].buttons, 0u);
  }
}

TEST_F(PadTest, TriggersPressFromJustPastHalfTravel) {
  attach("Test Pad");
  SDL_GameController* gc = SDL_GameControllerFromInstanceID(SDL_JoystickInstanceID(joy(0)));
  ASSERT_NE(gc, nullptr);
  // SDL maps a virtual trigger's raw -32768..32767 onto 0..32767; walk the
  // raw values around the middle so both sides of 16384/16385 are read.
  const std::pair<SDL_GameControllerAxis, std::uint32_t> triggers[] = {
      {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1u << 14}, {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1u << 15}};
  for (auto [axis, bit] : triggers) {
    bool saw_half = false, saw_past = false;
    for (int raw = -8; raw <= 8; ++raw) {
      ASSERT_EQ(SDL_JoystickSetVirtualAxis(joy(0), axis, Sint16(raw)), 0);
      PlatformInput in = step();
      Sint16 reads = SDL_GameControllerGetAxis(gc, axis);
      saw_half |= reads == 16384;
      saw_past |= reads == 16385;
      EXPECT_EQ(in.pads[0].buttons, reads >= 16385 ? bit : 0u) << "axis " << axis << " reads " << reads;
    }
    EXPECT_TRUE(saw_half && saw_past) << "axis " << axis;
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(joy(0), axis, -32768), 0);
    EXPECT_EQ(step().pads[0].buttons, 0u);
  }
}

// A button or trigger pressed and let go while frames run no step (polls
// without a read) is down in the next read, once.
TEST_F(PadTest, PressesBetweenReadsAreReadOnce) {
  attach("Test Pad");
  step();
  const auto poll = [&] { poll_events(*platform_); };
  ASSERT_EQ(SDL_JoystickSetVirtualButton(joy(0), SDL_CONTROLLER_BUTTON_A, 1), 0);
  poll();
  ASSERT_EQ(SDL_JoystickSetVirtualButton(joy(0), SDL_CONTROLLER_BUTTON_A, 0), 0);
  ASSERT_EQ(SDL_JoystickSetVirtualAxis(joy(0), SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767), 0);
  poll();
  ASSERT_EQ(SDL_JoystickSetVirtualAxis(joy(0), SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768), 0);
  poll();
  EXPECT_EQ(read_input(*platform_).pads.at(0).buttons, (1u << 0) | (1u << 15));
  EXPECT_EQ(read_input(*platform_).pads.at(0).buttons, 0u);

  // Held through several reads: one press.
  ASSERT_EQ(SDL_JoystickSetVirtualButton(joy(0), SDL_CONTROLLER_BUTTON_B, 1), 0);
  poll();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(read_input(*platform_).pads.at(0).buttons, 1u << 1);
  ASSERT_EQ(SDL_JoystickSetVirtualButton(joy(0), SDL_CONTROLLER_BUTTON_B, 0), 0);
  EXPECT_EQ(step().pads.at(0).buttons, 0u);
}

TEST_F(PadTest, StickIsScaledBy32767WithoutDeadZone) {
  attach("Test Pad");
  struct Case {
    Sint16 x, y;
    float want_x, want_y;
  };
  const Case cases[] = {
      {-32768, 32767, -32768.0f / 32767.0f, 1.0f},
      {100, -100, 100.0f / 32767.0f, -100.0f / 32767.0f},
      {0, 0, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(joy(0), SDL_CONTROLLER_AXIS_LEFTX, c.x), 0);
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(joy(0), SDL_CONTROLLER_AXIS_LEFTY, c.y), 0);
    PlatformInput in = step();
    EXPECT_FLOAT_EQ(in.pads[0].stick.x, c.want_x);
    EXPECT_FLOAT_EQ(in.pads[0].stick.y, c.want_y);
    EXPECT_FALSE(in.pads[0].touch.has_value());
  }
  EXPECT_FLOAT_EQ(-32768.0f / 32767.0f, -1.0000305f);
}

TEST_F(PadTest, TwoPadsReadApartAndTheLastPressedSetsTheStyle) {
  attach("Steam Deck Test Pad");
  attach("Test Pad");  // a virtual pad is of no known family: generic
  PlatformInput in = step();
  ASSERT_EQ(in.pads.size(), 2u);
  EXPECT_EQ(in.pad_style, PadStyle::Generic);

  ASSERT_EQ(SDL_JoystickSetVirtualButton(joy(0), SDL_CONTROLLER_BUTTON_A, 1), 0);
  ASSERT_EQ(SDL_JoystickSetVirtualButton(joy(1), SDL_CONTROLLER_BUTTON_B, 1), 0);
  in = step();
  EXPECT_EQ(in.pads[0].buttons, 1u << 0);
  EXPECT_EQ(in.pads[1].buttons, 1u << 1);

  // Only a press re-detects; the first pad's press comes after the second's.
  ASSERT_EQ(SDL_JoystickSetVirtualButton(joy(1), SDL_CONTROLLER_BUTTON_B, 0), 0);
  ASSERT_EQ(SDL_JoystickSetVirtualButton(joy(0), SDL_CONTROLLER_BUTTON_A, 0), 0);
  step();
  ASSERT_EQ(SDL_JoystickSetVirtualButton(joy(0), SDL_CONTROLLER_BUTTON_Y, 1), 0);
  EXPECT_EQ(step().pad_style, PadStyle::SteamDeck);
}

TEST_F(PadTest, SteamInTheNameCountsOnlyOnADeck) {
  attach("Steam Virtual Gamepad");
  EXPECT_EQ(step().pad_style, PadStyle::Generic);
  setenv("SteamDeck", "1", 1);
  ASSERT_EQ(SDL_JoystickSetVirtualButton(joy(0), SDL_CONTROLLER_BUTTON_A, 1), 0);
  EXPECT_EQ(step().pad_style, PadStyle::SteamDeck);
}

TEST_F(PadTest, AStrongAxisMovesTheLastDeviceToThePad) {
  attach("Test Pad");
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.scancode = SDL_SCANCODE_Z;
  ASSERT_EQ(SDL_PushEvent(&key), 1);
  EXPECT_EQ(step().last_device, InputDevice::Keyboard);
  ASSERT_EQ(SDL_JoystickSetVirtualAxis(joy(0), SDL_CONTROLLER_AXIS_RIGHTX, 16000), 0);
  EXPECT_EQ(step().last_device, InputDevice::Keyboard);
  ASSERT_EQ(SDL_JoystickSetVirtualAxis(joy(0), SDL_CONTROLLER_AXIS_RIGHTX, -16001), 0);
  EXPECT_EQ(step().last_device, InputDevice::Gamepad);
}

}  // namespace
}  // namespace qn
