#pragma once
// SDL 2.26 with SDL 3's meanings, in one place so the layer's code reads as
// SDL 3 does: bool results, flat window events, float mouse deltas, pads by
// instance id, display modes with a density. Private to this folder.
#include <SDL.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/platform/sdl/display_info.h"

#if !SDL_VERSION_ATLEAST(2, 26, 0)
#error "the platform layer needs SDL 2.26 or later"
#endif

namespace qn::sdl {

// SDL 2 returns 0 or a negative code; SDL 3 returns true on success.
inline bool ok(int rc) { return rc == 0; }

// SDL 3 has one event type per window event; SDL 2 has sub-events of one.
enum class WindowEvent : std::uint8_t { Resized, PixelSizeChanged, FocusGained, FocusLost, DisplayChanged, Other };
inline WindowEvent window_event(const SDL_WindowEvent& e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_RESIZED: return WindowEvent::Resized;
    // SDL 2's size change is the back buffer's, as PIXEL_SIZE_CHANGED is.
    case SDL_WINDOWEVENT_SIZE_CHANGED: return WindowEvent::PixelSizeChanged;
    case SDL_WINDOWEVENT_FOCUS_GAINED: return WindowEvent::FocusGained;
    case SDL_WINDOWEVENT_FOCUS_LOST: return WindowEvent::FocusLost;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: return WindowEvent::DisplayChanged;
    default: return WindowEvent::Other;
  }
}

inline void window_size_in_pixels(SDL_Window* w, int& width, int& height) {
  width = height = 0;
  SDL_GetWindowSizeInPixels(w, &width, &height);
}

// Pixels per point along x; 1 when the size in points is 0.
inline float pixel_density(SDL_Window* w) {
  int pw = 0, ph = 0, points_w = 0, points_h = 0;
  SDL_GetWindowSizeInPixels(w, &pw, &ph);
  SDL_GetWindowSize(w, &points_w, &points_h);
  if (points_w == 0) return 1.0f;
  return float(pw) / float(points_w);
}

// SDL 2's gamepad-added event carries a device index, SDL 3's an id.
inline SDL_JoystickID pad_id_of_device(int device_index) { return SDL_JoystickGetDeviceInstanceID(device_index); }
inline SDL_JoystickID pad_id(SDL_GameController* pad) {
  SDL_Joystick* j = SDL_GameControllerGetJoystick(pad);
  return j ? SDL_JoystickInstanceID(j) : -1;
}

// SDL 2 modes have a whole refresh rate and no density.
inline DisplayModeInfo mode_info(const SDL_DisplayMode& m) {
  return DisplayModeInfo{float(m.w), float(m.h), float(m.refresh_rate), 1.0f};
}

// SDL 3's display of a window is an id; SDL 2's an index (negative: none).
inline std::optional<int> display_for_window(SDL_Window* w) {
  int index = SDL_GetWindowDisplayIndex(w);
  if (index < 0) return std::nullopt;
  return index;
}

inline std::optional<SDL_DisplayMode> desktop_display_mode(int display) {
  SDL_DisplayMode m{};
  if (!ok(SDL_GetDesktopDisplayMode(display, &m))) return std::nullopt;
  return m;
}

// SDL 3's SDL_GetFullscreenDisplayModes; in SDL 2's order (bpp, width,
// height, refresh rate descending, each size once per pixel format).
inline std::optional<std::vector<SDL_DisplayMode>> fullscreen_display_modes(int display) {
  int n = SDL_GetNumDisplayModes(display);
  if (n < 0) return std::nullopt;
  std::vector<SDL_DisplayMode> modes;
  for (int i = 0; i < n; ++i) {
    SDL_DisplayMode m{};
    if (ok(SDL_GetDisplayMode(display, i, &m))) modes.push_back(m);
  }
  return modes;
}

}  // namespace qn::sdl
