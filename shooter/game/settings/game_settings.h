#pragma once
// The game's working copy of the player's settings outside the older game's
// options: the display record, the custom frame rate, interface and renderer
// switches, mouse, pad and touch choices and the input guide, plus a few
// run-only values (measured rates, change flags) that are never stored.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/app/bindings.h"
#include "engine/app/input_state.h"
#include "shooter/game/settings/display_settings.h"
#include "shooter/game/settings/settings.h"

namespace qn {

enum class InputGuideMode : std::uint8_t { Touch = 0, Always = 1, Off = 2 };
enum class MouseAction : std::uint8_t { Shot = 0, Slow = 1, Weapon = 2, Pause = 3, None = 4 };
enum class TouchAim : std::uint8_t { Button = 0, Finger = 1, Drag = 2 };

inline constexpr std::uint8_t kPadEmpty = 255;
using PadList = std::array<std::uint8_t, 3>;

inline constexpr PadList kDefaultPadShot{0, 5, 15};
inline constexpr PadList kDefaultPadSlow{1, kPadEmpty, kPadEmpty};
inline constexpr PadList kDefaultPadWeapon{3, 4, 14};

struct GameSettings {
  DisplaySettings display;
  std::optional<float> gpu_ms;  // run-only
  double fps_custom = 90.0;     // 1 .. 1000
  float dead_zone = 0.35f;
  float touch_scale = 1.0f;
  float fps = 0.0f;       // run-only
  float frame_ms = 0.0f;  // run-only
  bool display_changed = false;  // run-only
  bool mouse_steering = true;
  bool pad_lists_custom = false;  // only then are the pad lists stored
  bool input_changed = true;      // run-only: apply to the bindings next step
  bool perf_overlay = false;
  bool sprite_cache = true;
  bool analytic_shapes = true;
  // Platform capabilities; all clear means a mobile platform. Not stored.
  std::array<bool, 3> caps{true, true, true};
  bool hide_names = false;
  InputGuideMode input_guide = InputGuideMode::Touch;
  std::optional<InputDevice> guide_device;  // forced by the command line; not stored
  PadList pad_shot = kDefaultPadShot;
  PadList pad_slow = kDefaultPadSlow;
  PadList pad_weapon = kDefaultPadWeapon;
  MouseAction mouse_left = MouseAction::Shot;
  MouseAction mouse_middle = MouseAction::Weapon;
  MouseAction mouse_right = MouseAction::Slow;
  std::uint8_t pad_names = 0;  // 0 auto, 1 xbox, 2 playstation, 3 nintendo, 4 steamdeck, 5 generic
  TouchAim touch_aim = TouchAim::Finger;

  bool is_mobile() const { return !caps[0] && !caps[1] && !caps[2]; }
  bool operator==(const GameSettings&) const = default;
};

inline GameSettings default_game_settings() { return GameSettings{}; }

// Never fails: missing or unreadable values keep their defaults.
GameSettings load_game_settings(const Settings& settings);
// Stores the record's keys; nothing is written to disk.
void save_game_settings(const GameSettings& game, Settings& settings);
// Rewrites the mouse and pad bindings and the three tuning values.
void apply_game_settings_to_input(const GameSettings& game, InputSettings& input);

// Puts `code` (255 empty) into slot 0..2 of list 0 shot, 1 slow, 2 weapon,
// taking it out of every other slot first.
void assign_pad_button(GameSettings& game, std::uint8_t code, std::uint8_t list, std::uint8_t slot);
void reset_pad_lists(GameSettings& game);
// Codes that may stand in a pad list (not back, start or the d-pad).
bool pad_list_allows(std::uint8_t code);

// Frame-rate presets: 0 off, 1 vsync, 2..5 fixed 60/120/144/240, 6 the
// display's rate (rounded to two decimals; vsync when unknown), 7+ custom.
FpsCap fps_preset_cap(const GameSettings& game, std::uint32_t index, std::optional<float> display_rate);
std::uint32_t fps_preset_index(const FpsCap& cap, std::optional<float> display_rate);

// The label style of a pad name choice; "auto" (and any unknown) takes the
// style of the pad used last.
PadStyle pad_style_for(std::uint8_t pad_names, PadStyle last_used);

std::string_view input_guide_text(InputGuideMode mode);
std::string_view mouse_action_text(MouseAction action);
std::string_view mouse_action_label(MouseAction action);
std::string_view pad_names_text(std::uint8_t choice);
std::string_view pad_names_label(std::uint8_t choice);
std::string_view touch_aim_text(TouchAim aim);
std::string_view touch_aim_label(TouchAim aim);

}  // namespace qn
