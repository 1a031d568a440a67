/*
 * Folds input events into a DeviceState and picks the label style for a pad. apply_device_event
 * records the last device used and moves fingers through fingers, unread and taps. take_fingers
 * reports them and empties the last two, so a second reader would miss the taps. pad_style_for
 * works on its arguments alone.
 */
#include "engine/platform/sdl/device_state.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace qn {

namespace {

void remove_finger(std::vector<Finger>& fingers, std::uint64_t id) {
  std::erase_if(fingers, [id](const Finger& f) { return f.id == id; });
}

}  // namespace

void apply_device_event(DeviceState& s, const DeviceEvent& e) {
  using K = DeviceEvent::Kind;
  switch (e.kind) {
    case K::KeyDown: {
      // Auto-repeat of a held key must not take over from a device used since.
      if (!e.repeat) s.last_device = InputDevice::Keyboard;
      break;
    }
    case K::MouseMotion: {
      // Set even by motion too small to change last_device: dx 1 and dy -1 sum to 2, which is not
      // above the threshold.
      s.mouse_seen = true;
      // Small jitter (a desk knock, touch emulation) must not take the
      // guides away from the pad or keyboard.
      if (std::fabs(e.dx) + std::fabs(e.dy) > 2.0f) s.last_device = InputDevice::Mouse;
      break;
    }
    case K::MouseButtonDown: {
      s.last_device = InputDevice::Mouse;
      break;
    }
    case K::MouseWheel: {
      s.wheel_total += e.wheel_y;
      s.last_device = InputDevice::Mouse;
      break;
    }
    case K::PadAxis: {
      // A stick has to pass nearly half its range, so drift near the centre changes nothing.
      if (std::abs(std::int64_t(e.axis_value)) > 16000) s.last_device = InputDevice::Gamepad;
      break;
    }
    case K::PadButtonDown:
    case K::PadTouchpadDown: {
      s.last_device = InputDevice::Gamepad;
      break;
    }
    case K::FingerDown: {
      s.last_device = InputDevice::Touch;
      // An id can come again before a read; dropping its old entries keeps one Finger per id
      // across both lists.
      remove_finger(s.fingers, e.finger);
      remove_finger(s.taps, e.finger);
      s.fingers.push_back(Finger{e.finger, e.x, e.y});
      if (std::find(s.unread.begin(), s.unread.end(), e.finger) == s.unread.end()) s.unread.push_back(e.finger);
      break;
    }
    case K::FingerUp: {
      const auto unread = std::find(s.unread.begin(), s.unread.end(), e.finger);
      if (unread != s.unread.end()) {
        s.unread.erase(unread);
        // The tap takes its last position from fingers, so it must be copied before remove_finger
        // erases it.
        for (const Finger& f : s.fingers)
          if (f.id == e.finger) s.taps.push_back(f);
      }
      remove_finger(s.fingers, e.finger);
      break;
    }
    case K::FingerMotion: {
      auto it = std::find_if(s.fingers.begin(), s.fingers.end(), [&](const Finger& f) { return f.id == e.finger; });
      if (it != s.fingers.end()) {
        it->x = e.x;
        it->y = e.y;
      }
      break;
    }
  }
}

std::vector<Finger> take_fingers(DeviceState& s) {
  std::vector<Finger> out = s.fingers;
  out.insert(out.end(), s.taps.begin(), s.taps.end());
  s.taps.clear();
  // A finger still down now counts as read, so lifting it later adds no tap: down, read, up, read
  // reports it in the first read only.
  s.unread.clear();
  return out;
}

PadStyle pad_style_for(std::string_view name, std::optional<std::string_view> steam_deck_env, PadType type) {
  std::string lower(name);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  const bool deck = steam_deck_env && *steam_deck_env == "1";
  // The name is tried before the family: with the variable at "1", a "Steam Pad" of type Xbox360
  // is SteamDeck, without it Xbox.
  if (lower.find("steam deck") != std::string::npos) return PadStyle::SteamDeck;
  if (deck && lower.find("steam") != std::string::npos) return PadStyle::SteamDeck;
  switch (type) {
    case PadType::Xbox360:
    case PadType::XboxOne:
      return PadStyle::Xbox;
    case PadType::PS3:
    case PadType::PS4:
    case PadType::PS5:
      return PadStyle::PlayStation;
    case PadType::SwitchPro:
    case PadType::JoyConLeft:
    case PadType::JoyConRight:
    case PadType::JoyConPair:
      return PadStyle::Nintendo;
    case PadType::Unknown:
    case PadType::Other:
      break;
  }
  return PadStyle::Generic;
}

}  // namespace qn
