/*
 * Feeds hand-built events to apply_device_event and checks the state they leave, so no real device
 * is needed. One group covers which events change the last used device, another the running mouse,
 * wheel and finger data, where the order of events matters. The pad tests are separate:
 * pad_style_for keeps no state between their cases and picks a style from the name, an optional
 * environment value and the pad family.
 */
#include "engine/platform/sdl/device_state.h"

#include <gtest/gtest.h>

#include <string>

namespace qn {
namespace {

using K = DeviceEvent::Kind;

DeviceEvent motion(float dx, float dy) { return DeviceEvent{.kind = K::MouseMotion, .dx = dx, .dy = dy}; }
DeviceEvent axis(std::int32_t v) { return DeviceEvent{.kind = K::PadAxis, .axis_value = v}; }
DeviceEvent finger(K kind, std::uint64_t id, float x, float y) {
  return DeviceEvent{.kind = kind, .finger = id, .x = x, .y = y};
}

// Each row starts from a device other than the one its event belongs to, so an unwanted switch
// cannot go unnoticed.
TEST(DeviceState, LastDeviceSwitchesOnlyPastEachThreshold) {
  struct Case {
    const char* name;
    InputDevice start;
    DeviceEvent event;
    InputDevice want;
  };
  // Mouse travel is the sum of both distances without their signs and must exceed 2: 1+1 and 0+2
  // stay jitter, while 1.5+1 and -2-1 switch. A stick must pass 16000 in either direction. A held
  // key's repeats and a finger's motion or lifting do not switch, but a fresh press or touch does.
  const Case cases[] = {
      {"mouse 1+1 is jitter", InputDevice::Keyboard, motion(1, 1), InputDevice::Keyboard},
      {"mouse 1.5+1 moves", InputDevice::Keyboard, motion(1.5f, 1), InputDevice::Mouse},
      {"mouse -2-1 moves", InputDevice::Gamepad, motion(-2, -1), InputDevice::Mouse},
      {"mouse 0+2 is jitter", InputDevice::Touch, motion(0, 2), InputDevice::Touch},
      {"key repeat", InputDevice::Mouse, DeviceEvent{.kind = K::KeyDown, .repeat = true}, InputDevice::Mouse},
      {"key press", InputDevice::Mouse, DeviceEvent{.kind = K::KeyDown}, InputDevice::Keyboard},
      {"axis 16000", InputDevice::Keyboard, axis(16000), InputDevice::Keyboard},
      {"axis -16000", InputDevice::Keyboard, axis(-16000), InputDevice::Keyboard},
      {"axis 16001", InputDevice::Keyboard, axis(16001), InputDevice::Gamepad},
      {"axis -16001", InputDevice::Keyboard, axis(-16001), InputDevice::Gamepad},
      {"axis -32768", InputDevice::Keyboard, axis(-32768), InputDevice::Gamepad},
      {"mouse button", InputDevice::Gamepad, DeviceEvent{.kind = K::MouseButtonDown}, InputDevice::Mouse},
      {"wheel", InputDevice::Gamepad, DeviceEvent{.kind = K::MouseWheel}, InputDevice::Mouse},
      {"pad button", InputDevice::Mouse, DeviceEvent{.kind = K::PadButtonDown}, InputDevice::Gamepad},
      {"touchpad", InputDevice::Mouse, DeviceEvent{.kind = K::PadTouchpadDown}, InputDevice::Gamepad},
      {"finger down", InputDevice::Mouse, finger(K::FingerDown, 1, 0, 0), InputDevice::Touch},
      {"finger up", InputDevice::Mouse, finger(K::FingerUp, 1, 0, 0), InputDevice::Mouse},
      {"finger motion", InputDevice::Mouse, finger(K::FingerMotion, 1, 0, 0), InputDevice::Mouse},
  };
  for (const Case& c : cases) {
    // A fresh state for each row keeps one event from affecting the next.
    DeviceState s;
    s.last_device = c.start;
    apply_device_event(s, c.event);
    EXPECT_EQ(s.last_device, c.want) << c.name;
  }
}

TEST(DeviceState, AnyMotionMarksTheMouseSeenAndWheelAmountsAddUp) {
  DeviceState s;
  EXPECT_FALSE(s.mouse_seen);
  apply_device_event(s, motion(0, 0));
  EXPECT_TRUE(s.mouse_seen);
  // Motion of zero length proves that a mouse exists but is no sign of use, so the keyboard, the
  // initial device, stays current.
  EXPECT_EQ(s.last_device, InputDevice::Keyboard);
  apply_device_event(s, DeviceEvent{.kind = K::MouseWheel, .wheel_y = 1.5f});
  apply_device_event(s, DeviceEvent{.kind = K::MouseWheel, .wheel_y = -0.25f});
  // Wheel steps add up with their signs: 1.5 - 0.25 = 1.25.
  EXPECT_FLOAT_EQ(s.wheel_total, 1.25f);
}

TEST(DeviceState, FingersKeepTouchOrderAndARepeatedIdMovesToTheEnd) {
  DeviceState s;
  apply_device_event(s, finger(K::FingerDown, 7, 0.1f, 0.2f));
  apply_device_event(s, finger(K::FingerDown, 9, 0.3f, 0.4f));
  // Finger 7 goes down again without having been lifted. Its old entry must go and a new one join
  // the end, so the list stays at two entries with 9 now first.
  apply_device_event(s, finger(K::FingerDown, 7, 0.5f, 0.6f));
  ASSERT_EQ(s.fingers.size(), 2u);
  EXPECT_EQ(s.fingers[0].id, 9u);
  EXPECT_EQ(s.fingers[1].id, 7u);
  EXPECT_FLOAT_EQ(s.fingers[1].x, 0.5f);

  // Motion changes the position in place and leaves the touch order alone.
  apply_device_event(s, finger(K::FingerMotion, 9, 0.9f, 0.8f));
  apply_device_event(s, finger(K::FingerMotion, 42, 0.0f, 0.0f));  // unknown: nothing
  EXPECT_FLOAT_EQ(s.fingers[0].x, 0.9f);
  EXPECT_FLOAT_EQ(s.fingers[0].y, 0.8f);
  ASSERT_EQ(s.fingers.size(), 2u);

  // The finger is found by its id; the zero position in the event plays no part.
  apply_device_event(s, finger(K::FingerUp, 9, 0, 0));
  ASSERT_EQ(s.fingers.size(), 1u);
  EXPECT_EQ(s.fingers[0].id, 7u);
}

// The rows show an order of precedence. A name containing "steam deck" in any case wins, even with
// the environment value "0". Next, the value "1" turns a name containing "steam" into a Steam
// Deck, even for a PS4 pad. Otherwise the family decides, and an unknown or other family gives the
// generic style.
TEST(PadStyle, FromNameEnvironmentAndFamily) {
  struct Case {
    const char* name;
    std::optional<std::string_view> env;
    PadType type;
    PadStyle want;
  };
  // Only the exact text "1" counts as set: with "true" or "01" the Steam controller falls back to
  // its family, Xbox for the first and generic for the second.
  const Case cases[] = {
      {"Steam Deck Test Pad", std::nullopt, PadType::Other, PadStyle::SteamDeck},
      {"STEAM DECK", "0", PadType::XboxOne, PadStyle::SteamDeck},
      {"Valve Steam Controller", std::nullopt, PadType::Xbox360, PadStyle::Xbox},
      {"Valve Steam Controller", "1", PadType::Xbox360, PadStyle::SteamDeck},
      {"Valve Steam Controller", "true", PadType::Xbox360, PadStyle::Xbox},
      {"Valve Steam Controller", "01", PadType::Unknown, PadStyle::Generic},
      {"Steamy", "1", PadType::PS4, PadStyle::SteamDeck},
      {"Xbox 360 Controller", std::nullopt, PadType::Xbox360, PadStyle::Xbox},
      {"Xbox One", std::nullopt, PadType::XboxOne, PadStyle::Xbox},
      {"PS3", std::nullopt, PadType::PS3, PadStyle::PlayStation},
      {"PS4", std::nullopt, PadType::PS4, PadStyle::PlayStation},
      {"DualSense", std::nullopt, PadType::PS5, PadStyle::PlayStation},
      {"Pro Controller", std::nullopt, PadType::SwitchPro, PadStyle::Nintendo},
      {"Joy-Con (L)", std::nullopt, PadType::JoyConLeft, PadStyle::Nintendo},
      {"Joy-Con (R)", std::nullopt, PadType::JoyConRight, PadStyle::Nintendo},
      {"Joy-Con Pair", std::nullopt, PadType::JoyConPair, PadStyle::Nintendo},
      {"Generic USB", std::nullopt, PadType::Unknown, PadStyle::Generic},
      {"Luna", std::nullopt, PadType::Other, PadStyle::Generic},
      {"", std::nullopt, PadType::Other, PadStyle::Generic},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pad_style_for(c.name, c.env, c.type), c.want) << c.name << " env " << (c.env ? *c.env : "unset");
}

// The two bytes are an accented capital E in UTF-8, so the name only resembles "Steam Deck". The
// literal is split because the "a" after \x89 would otherwise be read as another hex digit.
TEST(PadStyle, OnlyAsciiLettersAreFolded) {
  // A non-ASCII byte must not be folded into a letter that completes a match.
  EXPECT_EQ(pad_style_for("St\xC3\x89" "am Deck", std::nullopt, PadType::Unknown), PadStyle::Generic);
}

}  // namespace
}  // namespace qn
