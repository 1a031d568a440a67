/*
 * Turns the display.* settings into a DisplaySettings record and back. Values are brought into
 * range while reading, through the same helpers that other callers can use for sizes and scales,
 * so the writer stores the record as it stands. Writing and then reading relies on both sides
 * agreeing on the mode words, the cap words and 0 x 0 for an absent fullscreen size.
 */
#include "shooter/game/settings/display_settings.h"

#include <algorithm>
#include <cmath>

#include "shooter/game/settings/text_fold.h"

namespace qn {

float clamp_render_scale(float scale) {
  // NaN is handled apart because every comparison with it is false, so std::clamp would hand it
  // back unchanged.
  if (std::isnan(scale)) return 1.0f;
  return std::clamp(scale, 0.25f, 4.0f);
}

void set_window_size(DisplaySettings& display, std::uint32_t width, std::uint32_t height) {
  display.width = std::max(width, kMinWindowSide);
  display.height = std::max(height, kMinWindowSide);
}

std::string_view display_mode_text(DisplayMode mode) {
  switch (mode) {
    case DisplayMode::Windowed: return "windowed";
    case DisplayMode::Fullscreen: return "fullscreen";
    case DisplayMode::Borderless: return "borderless";
  }
  return "windowed";
}

DisplaySettings read_display_settings(const Settings& s) {
  DisplaySettings d;
  set_window_size(d, settings_get_u32(s, "display.width", 1280), settings_get_u32(s, "display.height", 720));
  // A missing or unknown mode matches neither word below and leaves the record's default,
  // windowed.
  const std::string mode = ascii_lower(settings_get(s, "display.mode").value_or(""));
  if (mode == "fullscreen") d.mode = DisplayMode::Fullscreen;
  else if (mode == "borderless") d.mode = DisplayMode::Borderless;
  const std::uint32_t fw = settings_get_u32(s, "display.fullscreen_width", 0);
  const std::uint32_t fh = settings_get_u32(s, "display.fullscreen_height", 0);
  // One side is not enough: 1920 x 0 leaves the size absent, as does the 0 x 0 written for no
  // size.
  if (fw >= kMinWindowSide && fh >= kMinWindowSide) d.fullscreen_size = std::pair{fw, fh};
  // A missing key keeps the record's default cap; a text that does not parse, such as "0.5", turns
  // the cap off.
  if (const auto cap = settings_get(s, "display.fps_cap")) d.fps_cap = fps_cap_parse(*cap).value_or(FpsCap::off());
  d.render_scale = clamp_render_scale(settings_get_f32(s, "display.render_scale", 1.0f));
  d.show_fps = settings_get_bool(s, "display.show_fps", false);
  return d;
}

void write_display_settings(const DisplaySettings& d, Settings& s) {
  settings_set_u32(s, "display.width", d.width);
  settings_set_u32(s, "display.height", d.height);
  settings_set_str(s, "display.mode", display_mode_text(d.mode));
  settings_set_u32(s, "display.fullscreen_width", d.fullscreen_size ? d.fullscreen_size->first : 0);
  settings_set_u32(s, "display.fullscreen_height", d.fullscreen_size ? d.fullscreen_size->second : 0);
  switch (d.fps_cap.kind) {
    // Both words are ones fps_cap_parse accepts, and a fixed rate is stored as a number, so each
    // kind can be read back.
    case FpsCap::Kind::Off: settings_set_str(s, "display.fps_cap", "off"); break;
    case FpsCap::Kind::Vsync: settings_set_str(s, "display.fps_cap", "vsync"); break;
    case FpsCap::Kind::Fixed: settings_set_f64(s, "display.fps_cap", d.fps_cap.rate); break;
  }
  settings_set_f32(s, "display.render_scale", d.render_scale);
  settings_set_bool(s, "display.show_fps", d.show_fps);
}

}  // namespace qn
