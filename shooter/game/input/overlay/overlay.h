#pragma once
// The overlay added over every drawn game step: the touch fire button, the
// frame-rate text and the one-line input guide of the current screen for the
// device in use, with the dark band under it.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/app/input_state.h"
#include "shooter/game/input/game_input.h"
#include "shooter/game/settings/game_settings.h"

namespace qn {

struct GameState;

// guide_mode values that the screens set (255: none).
enum GuideScreen : std::uint8_t {
  kGuideTitle = 0,
  kGuideArena = 1,
  kGuideOptions = 2,
  kGuidePaused = 3,
  kGuideSkip = 4,
  kGuideNameEntry = 5,
  kGuideBattle = 6,
  kGuideNone = 255,
};

// The device the guide follows: the forced one, else the menu's (keyboard
// before any device was seen).
InputDevice guide_device_of(const GameState& state);

// Whether the guide shows a text for this screen and device.
bool guide_shows(InputGuideMode mode, InputDevice device, std::uint8_t screen);

// The key or pad button that triggers game button n now ("Z", "A", "-").
std::string button_label(const GameState& state, bool gamepad, int n);
// The labels of a button's pad list (0 shot, 1 slow, 3 weapon) joined by
// "/", or "-" for an empty list.
std::string pad_list_label(const GameState& state, int n);

// The guide text of a screen for a device; empty for an unknown screen.
// `pad_binding_row`: the options cursor is on one of the pad-slot rows.
std::string guide_text(const GameState& state, std::uint8_t screen, InputDevice device, bool pad_binding_row);

// "60 FPS", with the perf overlay "60 FPS 4.2MS GPU" or "60 FPS 16.7MS FRAME".
std::string fps_text(const GameSettings& settings);

// The visible area the overlay lays out in: left edge, width, bottom.
struct OverlayArea {
  float x0 = 0, width = 640, bottom = 480;
};
OverlayArea overlay_area(const GameState& state);

struct TextPlace {
  std::string text;
  float x = 0, y = 0;
  std::uint32_t color = 0;
};

// What the overlay draws this step, laid out.
struct OverlayPlan {
  std::optional<AreaRect> fire;
  std::uint32_t fire_color = 0;
  std::optional<TextPlace> fire_text;
  std::optional<AreaRect> band;
  std::optional<TextPlace> fps;
  std::optional<TextPlace> guide;
};
OverlayPlan plan_overlay(const GameState& state);

// Draws the plan into the state's canvas (clip 2 while drawing) and adds
// "fire", "fps" and "guide" to the state's screen rectangles.
void draw_overlay(GameState& state);

}  // namespace qn
