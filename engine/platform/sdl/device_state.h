#pragma once
// The device state that events change (which device the player used last,
// the wheel total, the fingers that are down), kept apart from SDL so the
// rules can be tested on plain records. SDL 2 reports mouse motion in whole
// points; the rules see float deltas, as SDL 3 gives them.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/app/input_state.h"

namespace qn {

// One input event as the device rules see it.
struct DeviceEvent {
  enum class Kind : std::uint8_t {
    KeyDown,
    MouseMotion,
    MouseButtonDown,
    MouseWheel,
    PadAxis,
    PadButtonDown,
    PadTouchpadDown,
    FingerDown,
    FingerUp,
    FingerMotion,
  };
  Kind kind = Kind::KeyDown;
  bool repeat = false;           // KeyDown
  float dx = 0, dy = 0;          // MouseMotion, relative
  float wheel_y = 0;             // MouseWheel, vertical amount
  std::int32_t axis_value = 0;   // PadAxis, -32768..32767
  std::uint64_t finger = 0;      // Finger*
  float x = 0, y = 0;            // Finger*, normalised window coordinates
};

struct DeviceState {
  std::vector<Finger> fingers;  // down, in the order they touched
  // Fingers that touched and lifted again before any read saw them: a tap
  // quicker than a step is still read down once.
  std::vector<Finger> taps;
  std::vector<std::uint64_t> unread;  // ids down since the last read
  float wheel_total = 0;        // sum of every wheel amount; never reset
  bool mouse_seen = false;      // a mouse motion has been seen
  InputDevice last_device = InputDevice::Keyboard;
  PadStyle pad_style = PadStyle::Xbox;  // before any pad was seen
};

void apply_device_event(DeviceState& state, const DeviceEvent& event);

// The fingers a read reports: those down, then the taps no read has seen.
// The taps are gone afterwards.
std::vector<Finger> take_fingers(DeviceState& state);

// SDL scancodes (USB HID usage ids) of the game keys, by game key index.
inline constexpr std::array<std::uint16_t, kGameKeyCount> kGameKeyScancodes = {
    82, 81, 80, 79,          // up, down, left, right
    89, 90, 91, 92,          // keypad 1, 2, 3, 4
    94, 95, 96, 97,          // keypad 6, 7, 8, 9 (keypad 5 is not read)
    29, 27, 22, 7, 4, 26,    // Z, X, S, D, A, W
    8, 9,                    // E, F
    41, 69, 40, 44, 20,      // Escape, F12, Return, Space, Q
    75, 78,                  // Page Up, Page Down
};

// Pad button codes 14 and 15 (the triggers) are pressed from this raw value.
inline constexpr std::int32_t kTriggerPressed = 16385;
inline constexpr int kPadButtonCodes = 16;

// The controller families SDL tells apart that decide the label style.
enum class PadType : std::uint8_t {
  Unknown,
  Xbox360,
  XboxOne,
  PS3,
  PS4,
  PS5,
  SwitchPro,
  JoyConLeft,
  JoyConRight,
  JoyConPair,
  Other,  // virtual and every family without its own labels
};

// The label style of a pad from its name, the SteamDeck environment value
// (none when unset) and its family. "steam deck" in the name (any case)
// wins; "steam" counts only when SteamDeck is exactly "1".
PadStyle pad_style_for(std::string_view name, std::optional<std::string_view> steam_deck_env, PadType type);

}  // namespace qn
