/*
 * Checks how display settings are read from a store of text values, written back to it and limited
 * to usable ranges. Reading never fails as a whole: a value that cannot be used falls back to its
 * default or to the nearest limit, and the other keys are unaffected. The write tests read the
 * store again and compare whole structs, so a text that loses precision or a key that is not
 * written shows up as a difference.
 */
#include "shooter/game/settings/display_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qn {
namespace {

// Keys are given in full, as "section.key". If a key is listed twice, the later value wins.
Settings store(std::vector<std::pair<std::string, std::string>> entries) {
  Settings s;
  for (auto& [k, v] : entries) s.key_values[k] = v;
  return s;
}

TEST(DisplaySettings, EmptyStoreGivesDefaults) {
  const DisplaySettings d = read_display_settings(Settings{});
  EXPECT_EQ(d, DisplaySettings{});
  EXPECT_EQ(d.width, 1280u);
  EXPECT_EQ(d.height, 720u);
  EXPECT_EQ(d.mode, DisplayMode::Windowed);
  EXPECT_FALSE(d.fullscreen_size);
  EXPECT_EQ(d.fps_cap, FpsCap::off());
  EXPECT_FLOAT_EQ(d.render_scale, 1.0f);
  EXPECT_FALSE(d.show_fps);
}

TEST(DisplaySettings, ReadsEachKey) {
  using Check = std::function<void(const DisplaySettings&)>;
  struct Case {
    std::string key, value;
    Check check;
  };
  // Out of range and unreadable are treated differently. A width of 10 is raised to the minimum
  // 64, but -5 does not count as a number here and gives the default 1280. Likewise a render scale
  // of 8 becomes 4, while "big" and NaN give 1.
  const std::vector<Case> cases = {
      {"display.width", "10", [](auto& d) { EXPECT_EQ(d.width, 64u); }},
      {"display.width", "-5", [](auto& d) { EXPECT_EQ(d.width, 1280u); }},
      {"display.height", "+900", [](auto& d) { EXPECT_EQ(d.height, 900u); }},
      {"display.mode", "BorderLess", [](auto& d) { EXPECT_EQ(d.mode, DisplayMode::Borderless); }},
      {"display.mode", "fullscreen", [](auto& d) { EXPECT_EQ(d.mode, DisplayMode::Fullscreen); }},
      {"display.mode", "window", [](auto& d) { EXPECT_EQ(d.mode, DisplayMode::Windowed); }},
      {"display.fullscreen_width", "1920", [](auto& d) { EXPECT_FALSE(d.fullscreen_size); }},
      {"display.fps_cap", "0.5", [](auto& d) { EXPECT_EQ(d.fps_cap, FpsCap::off()); }},
      {"display.fps_cap", "144", [](auto& d) { EXPECT_EQ(d.fps_cap, FpsCap::fixed(144)); }},
      {"display.fps_cap", " VSync ", [](auto& d) { EXPECT_EQ(d.fps_cap, FpsCap::vsync()); }},
      {"display.fps_cap", "unlimited", [](auto& d) { EXPECT_EQ(d.fps_cap, FpsCap::off()); }},
      {"display.fps_cap", "inf", [](auto& d) { EXPECT_EQ(d.fps_cap, FpsCap::off()); }},
      {"display.render_scale", "8", [](auto& d) { EXPECT_FLOAT_EQ(d.render_scale, 4.0f); }},
      {"display.render_scale", "0.1", [](auto& d) { EXPECT_FLOAT_EQ(d.render_scale, 0.25f); }},
      {"display.render_scale", "big", [](auto& d) { EXPECT_FLOAT_EQ(d.render_scale, 1.0f); }},
      {"display.render_scale", "NaN", [](auto& d) { EXPECT_FLOAT_EQ(d.render_scale, 1.0f); }},
      {"display.show_fps", "Yes", [](auto& d) { EXPECT_TRUE(d.show_fps); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " = " + c.value);
    // Each case gets a store with its one key only, so no earlier case can influence it.
    c.check(read_display_settings(store({{c.key, c.value}})));
  }
  const DisplaySettings fs =
      read_display_settings(store({{"display.fullscreen_width", "1920"}, {"display.fullscreen_height", "1080"}}));
  EXPECT_EQ(fs.fullscreen_size, (std::pair<std::uint32_t, std::uint32_t>{1920, 1080}));
  // A fullscreen size needs both numbers. A height of 63 is below 64 and drops the pair; it is not
  // raised as a window size would be.
  const DisplaySettings small =
      read_display_settings(store({{"display.fullscreen_width", "1920"}, {"display.fullscreen_height", "63"}}));
  EXPECT_FALSE(small.fullscreen_size);
}

TEST(DisplaySettings, WritesTextsThatReadBack) {
  DisplaySettings d;
  d.fps_cap = FpsCap::fixed(59.94);
  Settings s;
  write_display_settings(d, s);
  EXPECT_EQ(s.key_values["display.fps_cap"], "59.94");
  EXPECT_EQ(s.key_values["display.render_scale"], "1");
  EXPECT_EQ(s.key_values["display.mode"], "windowed");
  // An unset fullscreen size is written as 0, which reads back as unset.
  EXPECT_EQ(s.key_values["display.fullscreen_width"], "0");
  EXPECT_EQ(s.key_values["display.show_fps"], "false");
  EXPECT_EQ(read_display_settings(s), d);

  d.fps_cap = FpsCap::vsync();
  d.mode = DisplayMode::Borderless;
  d.fullscreen_size = std::pair{2560u, 1440u};
  d.render_scale = 0.75f;
  d.show_fps = true;
  // The same store is used again, so each changed setting must overwrite its old text, including
  // the 0 sizes.
  write_display_settings(d, s);
  EXPECT_EQ(s.key_values["display.fps_cap"], "vsync");
  EXPECT_EQ(read_display_settings(s), d);
}

TEST(DisplaySettings, WindowSizeFromOutsideIsAtLeast64) {
  DisplaySettings d;
  set_window_size(d, 0, 10);
  EXPECT_EQ(d.width, 64u);
  EXPECT_EQ(d.height, 64u);
  set_window_size(d, 800, 600);
  EXPECT_EQ(d.width, 800u);
  EXPECT_EQ(d.height, 600u);
  // Comparisons with NaN are false, so a plain range clamp would let it through; it has to be
  // replaced by 1 explicitly.
  EXPECT_FLOAT_EQ(clamp_render_scale(std::nanf("")), 1.0f);
}

}  // namespace
}  // namespace qn
