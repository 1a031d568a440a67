#pragma once
// How the window is shown: size, mode, fullscreen resolution, frame-rate
// cap, render scale and the frame-rate display; the display.* keys of
// qn-vode.ini.
#include <cstdint>
#include <optional>
#include <utility>

#include "shooter/game/settings/fps_cap.h"
#include "shooter/game/settings/settings.h"

namespace qn {

inline constexpr std::uint32_t kMinWindowSide = 64;

struct DisplaySettings {
  std::uint32_t width = 1280;  // never below 64
  std::uint32_t height = 720;  // never below 64
  DisplayMode mode = DisplayMode::Windowed;
  // Present only with both sides at least 64.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> fullscreen_size;
  FpsCap fps_cap = FpsCap::off();
  float render_scale = 1.0f;  // 0.25 .. 4.0
  bool show_fps = false;
  bool operator==(const DisplaySettings&) const = default;
};

// Never fails: every missing or unreadable value is its default.
DisplaySettings read_display_settings(const Settings& settings);
// Stores all seven keys (fullscreen 0 x 0 when absent); nothing is saved.
void write_display_settings(const DisplaySettings& display, Settings& settings);

// 0.25 .. 4.0; a NaN scale is the default 1.
float clamp_render_scale(float scale);
// A window size from outside (the command line): each side at least 64.
void set_window_size(DisplaySettings& display, std::uint32_t width, std::uint32_t height);

std::string_view display_mode_text(DisplayMode mode);

}  // namespace qn
