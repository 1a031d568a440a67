// Reading the devices for one step: keyboard, pads, mouse, fingers, each
// with the presses that came and went since the previous read.
#include <cstdlib>
#include <iterator>

#include "engine/platform/sdl/platform_state.h"

namespace qn {

namespace {

// Pad button codes 0..13 by SDL button (SDL 2's A/B/X/Y are SDL 3's
// SOUTH/EAST/WEST/NORTH: positions, with the label hint set).
constexpr SDL_GameControllerButton kPadButtons[14] = {
    SDL_CONTROLLER_BUTTON_A,              // 0 a (south)
    SDL_CONTROLLER_BUTTON_B,              // 1 b (east)
    SDL_CONTROLLER_BUTTON_X,              // 2 x (west)
    SDL_CONTROLLER_BUTTON_Y,              // 3 y (north)
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,   // 4 lb
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,  // 5 rb
    SDL_CONTROLLER_BUTTON_BACK,           // 6 back
    SDL_CONTROLLER_BUTTON_START,          // 7 start
    SDL_CONTROLLER_BUTTON_LEFTSTICK,      // 8 ls
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,     // 9 rs
    SDL_CONTROLLER_BUTTON_DPAD_UP,        // 10 dpup
    SDL_CONTROLLER_BUTTON_DPAD_DOWN,      // 11 dpdown
    SDL_CONTROLLER_BUTTON_DPAD_LEFT,      // 12 dpleft
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT,     // 13 dpright
};

// The triggers have no entry in the table because SDL reports them as axes: 14 buttons plus 2
// triggers make 16 codes.
static_assert(std::size(kPadButtons) + 2 == kPadButtonCodes, "codes 14 and 15 are the triggers");

PadType pad_type(SDL_GameControllerType t) {
  switch (t) {
    case SDL_CONTROLLER_TYPE_UNKNOWN: return PadType::Unknown;
    case SDL_CONTROLLER_TYPE_XBOX360: return PadType::Xbox360;
    case SDL_CONTROLLER_TYPE_XBOXONE: return PadType::XboxOne;
    case SDL_CONTROLLER_TYPE_PS3: return PadType::PS3;
    case SDL_CONTROLLER_TYPE_PS4: return PadType::PS4;
    case SDL_CONTROLLER_TYPE_PS5: return PadType::PS5;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO: return PadType::SwitchPro;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT: return PadType::JoyConLeft;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT: return PadType::JoyConRight;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR: return PadType::JoyConPair;
    default: return PadType::Other;  // virtual, Luna, Stadia, Shield and later ones
  }
}

// Builds a mask of what is down now, one bit per code, and lets the pad's press record combine it
// with the presses noted by the event handlers. South and the right trigger held together give
// bits 0 and 15, 0x8001.
PadInput read_pad(OpenPad& p) {
  SDL_GameController* pad = p.pad;
  PadInput in;
  std::uint32_t held = 0;
  for (int code = 0; code < 14; ++code)
    if (SDL_GameControllerGetButton(pad, kPadButtons[code])) held |= 1u << code;
  // The threshold is the one pad_axis uses, so the polled state and the recorded presses agree on
  // when a trigger is down.
  if (SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT) >= kTriggerPressed) held |= 1u << 14;
  if (SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) >= kTriggerPressed) held |= 1u << 15;
  in.buttons = p.presses.read(held);
  // SDL's axes run from -32768 to 32767, so full right is exactly 1 while full left comes out
  // slightly below -1. No dead zone is applied here.
  in.stick.x = float(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX)) / 32767.0f;
  in.stick.y = float(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY)) / 32767.0f;
  if (SDL_GameControllerGetNumTouchpads(pad) > 0) {
    Uint8 down = 0;
    float x = 0, y = 0, pressure = 0;
    // The touch value is only set while finger 0 of touchpad 0 is down; a failed read counts as no
    // finger.
    if (sdl::ok(SDL_GameControllerGetTouchpadFinger(pad, 0, 0, &down, &x, &y, &pressure)) && down)
      in.touch = Vec2{x, y};
  }
  return in;
}

}  // namespace

// The table searched backwards: the index of the matching entry is the code, so SDL's d-pad up
// gives 10. Buttons outside the table, such as the guide button, give no code.
std::optional<unsigned> pad_button_code(int sdl_button) {
  for (unsigned code = 0; code < std::size(kPadButtons); ++code)
    if (kPadButtons[code] == sdl_button) return code;
  return std::nullopt;
}

PadStyle detect_pad_style(SDL_GameController* pad) {
  // SDL may return a null name for a pad, and a string_view cannot be built from null.
  const char* name = SDL_GameControllerName(pad);
  const char* deck = std::getenv("SteamDeck");  // read at every detection
  return pad_style_for(name ? name : "", deck ? std::optional<std::string_view>(deck) : std::nullopt,
                       pad_type(SDL_GameControllerGetType(pad)));
}

PlatformInput read_input(const Platform& platform) {
  // The platform is const but its state is not: reading uses up recorded presses, so a second call
  // in the same step could miss them.
  Platform::State& s = *platform.state_;
  PlatformInput in;
  int key_count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&key_count);
  std::uint32_t held = 0;
  for (int i = 0; i < kGameKeyCount; ++i) {
    // The bound keeps a scancode beyond SDL's array from being read; such a key counts as up.
    int code = kGameKeyScancodes[size_t(i)];
    if (keys && code < key_count && keys[code]) held |= 1u << i;
  }
  // Bit i stands for entry i of kGameKeyScancodes, the same numbering key_down uses when it
  // records a press.
  const std::uint32_t down = s.key_presses.read(held);
  for (int i = 0; i < kGameKeyCount; ++i) in.keys[size_t(i)] = (down >> i) & 1u;
  in.pads.reserve(s.pads.size());
  for (OpenPad& p : s.pads) in.pads.push_back(read_pad(p));
  int mx = 0, my = 0;
  Uint32 mask = SDL_GetMouseState(&mx, &my);
  // 31 keeps bits 0 to 4, the five buttons that translate records.
  in.mouse_buttons = s.mouse_presses.read(mask & 31u);
  const float density = sdl::pixel_density(s.window);
  // SDL gives the position in points: x = 400 at density 2 becomes pixel 800.
  in.mouse_x = float(mx) * density;
  in.mouse_y = float(my) * density;
  in.fingers = take_fingers(s.devices);
  in.wheel_total = s.devices.wheel_total;
  in.mouse_seen = s.devices.mouse_seen ? 1 : 0;
  in.last_device = s.devices.last_device;
  in.pad_style = s.devices.pad_style;
  int w = 0, h = 0;
  sdl::window_size_in_pixels(s.window, w, h);
  // A negative size must become 0 before the cast, or -1 would turn into 4294967295.
  in.window_width = std::uint32_t(std::max(w, 0));
  in.window_height = std::uint32_t(std::max(h, 0));
  return in;
}

}  // namespace qn
