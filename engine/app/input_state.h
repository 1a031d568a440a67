#pragma once
// One step's input as the run loop hands it to an application: the raw
// device snapshot and what the bindings made of it. No platform types.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/gfx/canvas/vec2.h"

namespace qn {

// The device the player used last; chooses guides and button labels.
enum class InputDevice : std::uint8_t { Keyboard = 0, Mouse = 1, Gamepad = 2, Touch = 3 };

// Button label style of a pad.
enum class PadStyle : std::uint8_t { Generic = 0, Xbox = 1, SteamDeck = 2, PlayStation = 3, Nintendo = 4 };

// Held action bits of InputState::held and touch_only.
namespace action {
inline constexpr std::uint32_t kUp = 0x1;
inline constexpr std::uint32_t kDown = 0x2;
inline constexpr std::uint32_t kLeft = 0x4;
inline constexpr std::uint32_t kRight = 0x8;
constexpr std::uint32_t button(int n) { return 0x100u << n; }  // n = 0..7
inline constexpr std::uint32_t kQuit = 0x10000;
inline constexpr std::uint32_t kReset = 0x20000;
}  // namespace action

inline constexpr int kGameKeyCount = 27;

struct Finger {
  std::uint64_t id = 0;
  float x = 0, y = 0;  // normalised window coordinates, 0..1
};

struct PadInput {
  std::optional<Vec2> touch;  // first finger on the first touchpad, 0..1
  std::uint32_t buttons = 0;  // bit n: pad button code n
  Vec2 stick;                 // left stick, about -1..1, no dead zone
};

// The platform's plain snapshot of the devices for one step.
struct PlatformInput {
  std::vector<PadInput> pads;
  std::vector<Finger> fingers;
  std::uint32_t window_width = 0, window_height = 0;
  float mouse_x = 0, mouse_y = 0;  // window pixels
  std::uint32_t mouse_buttons = 0;  // bit 0 left, 1 middle, 2 right, 3 and 4 extra
  float wheel_total = 0;
  std::uint8_t mouse_seen = 0;
  std::array<std::uint8_t, kGameKeyCount> keys{};  // 1 down, by game key index
  InputDevice last_device = InputDevice::Keyboard;
  PadStyle pad_style = PadStyle::Xbox;
};

// A cleared InputState (value-initialised) is valid: no input at all.
struct InputState {
  std::optional<std::uint64_t> primary_finger;
  std::vector<Vec2> touches;  // logical view units
  PlatformInput snapshot;
  Vec2 stick;
  Vec2 drag;
  std::optional<Vec2> pointer;  // mouse point while the mouse steers
  std::optional<Vec2> mouse;    // mouse point once the mouse has been seen
  std::uint32_t held = 0;
  std::uint32_t touch_only = 0;
  bool dragging = false;
  InputDevice device = InputDevice::Keyboard;
};

}  // namespace qn
