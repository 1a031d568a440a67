/*
 * Carries the player's options between the settings store, the options record and the live input
 * bindings. Loading starts from the record's defaults and replaces what the store holds in usable
 * form; saving writes the record back under the same keys. Pad lists are an exception: they are
 * written only once marked as custom. Changes to the mouse and pad choices reach play through
 * apply_game_settings_to_input, which rebuilds the bindings from the record and can be run again
 * after each change. The remaining functions translate between stored values, menu positions and
 * texts.
 */
#include "shooter/game/settings/game_settings.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "shooter/game/settings/input_settings_load.h"
#include "shooter/game/settings/text_fold.h"

namespace qn {
namespace {

// In these tables the position is the value: a found index is cast straight to the enum or number,
// and the text functions index with it. Reordering a table, or one of a Texts and Labels pair
// alone, changes what a stored word means or shows.
constexpr std::string_view kMouseTexts[] = {"shot", "slow", "weapon", "pause", "none"};
constexpr std::string_view kMouseLabels[] = {"SHOT", "SLOW", "WEAPON", "PAUSE", "NONE"};
constexpr std::string_view kPadNameTexts[] = {"auto", "xbox", "playstation", "nintendo", "steamdeck", "generic"};
constexpr std::string_view kPadNameLabels[] = {"AUTO", "XBOX", "PLAYSTATION", "NINTENDO", "STEAM DECK", "GENERIC"};
constexpr std::string_view kTouchAimTexts[] = {"button", "finger", "drag"};
constexpr std::string_view kTouchAimLabels[] = {"FIRE BUTTON", "2ND FINGER", "SLOW DRAG"};

// The index of a text in a table, compared without ASCII letter case.
template <std::size_t N>
std::optional<std::size_t> find_text(const std::string_view (&table)[N], const std::optional<std::string>& value) {
  // No value and an unknown word both give nothing, so the caller keeps its default. Only the
  // value is lowered, so the table texts must be lower case.
  if (!value) return std::nullopt;
  const std::string v = ascii_lower(*value);
  for (std::size_t i = 0; i < N; ++i) {
    if (table[i] == v) return i;
  }
  return std::nullopt;
}

// Slot order; empty slots left out.
std::vector<std::uint8_t> codes_of(const PadList& list) {
  std::vector<std::uint8_t> out;
  for (std::uint8_t c : list) {
    if (c != kPadEmpty) out.push_back(c);
  }
  return out;
}

// Reads comma-separated button names into at most three slots. Unknown or disallowed names use up
// no slot, so the accepted ones close up at the front: an unknown name followed by two good ones
// fills slots 0 and 1. Names after the third accepted one are ignored, and a text with no usable
// name gives an empty list.
PadList read_pad_list(std::string_view value) {
  PadList list{kPadEmpty, kPadEmpty, kPadEmpty};
  std::size_t n = 0;
  while (n < list.size()) {
    const std::size_t comma = value.find(',');
    const auto code = parse_pad_button(trim_white_space(value.substr(0, comma)));
    if (code && pad_list_allows(*code)) list[n++] = *code;
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return list;
}

// Empty slots are not written, so a list with a gap, such as slots 0 and 2, comes back from
// read_pad_list as slots 0 and 1.
std::string pad_list_text(const PadList& list) {
  std::string out;
  for (std::uint8_t c : codes_of(list)) {
    if (!out.empty()) out += ", ";
    out += pad_button_name(c);
  }
  return out;
}

// Shot, slow and weapon give 0, 1 and 3, the same numbers apply_game_settings_to_input uses for
// the pad lists; keep the two in step. The final 0 equals Shot's number, so None must be filtered
// out by the caller.
std::uint8_t mouse_button_number(MouseAction a) {
  switch (a) {
    case MouseAction::Shot: return 0;
    case MouseAction::Slow: return 1;
    case MouseAction::Weapon: return 3;
    case MouseAction::Pause: return 7;
    case MouseAction::None: break;
  }
  return 0;
}

// Rounds to two decimals after widening to double, so a float 59.94, held as roughly 59.939999,
// becomes the double nearest 59.94. Setting a preset and finding it again both go through here,
// which lets them compare rates exactly.
double rounded_rate(float rate) { return std::round(static_cast<double>(rate) * 100.0) / 100.0; }

}  // namespace

// Decides which codes a list read from the settings may hold; assign_pad_button does not ask it.
bool pad_list_allows(std::uint8_t code) {
  switch (code) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 8: case 9: case 14: case 15: return true;
    default: return false;
  }
}

GameSettings load_game_settings(const Settings& s) {
  GameSettings g;
  g.display = read_display_settings(s);
  const double custom = settings_get_f64(s, "display.fps_custom", 90.0);
  // NaN would pass through std::clamp, so it is replaced first. Other values are limited to 1 to
  // 1000: 0.2 becomes 1.
  g.fps_custom = std::isnan(custom) ? 90.0 : std::clamp(custom, 1.0, 1000.0);
  g.hide_names = settings_get_bool(s, "ui.hide_names", false);
  const std::string guide = ascii_lower(settings_get(s, "ui.input_guide").value_or(""));
  if (guide == "always") g.input_guide = InputGuideMode::Always;
  else if (guide == "off") g.input_guide = InputGuideMode::Off;
  g.perf_overlay = settings_get_bool(s, "ui.perf_overlay", false);
  g.sprite_cache = settings_get_bool(s, "gfx.sprite_cache", true);
  g.analytic_shapes = settings_get_bool(s, "gfx.analytic_shapes", true);

  // These three values come from the input loader instead of being read from their keys a second
  // time.
  const InputSettings in = input_settings_load(s);
  g.dead_zone = in.dead_zone;
  g.touch_scale = in.touch_scale;
  g.mouse_steering = in.mouse_steering;

  if (const auto i = find_text(kTouchAimTexts, settings_get(s, "input.touch_aim"))) g.touch_aim = static_cast<TouchAim>(*i);
  const auto mouse = [&](std::string_view key, MouseAction& out) {
    if (const auto i = find_text(kMouseTexts, settings_get(s, key))) out = static_cast<MouseAction>(*i);
  };
  mouse("input.mouse_left", g.mouse_left);
  mouse("input.mouse_middle", g.mouse_middle);
  mouse("input.mouse_right", g.mouse_right);
  if (const auto i = find_text(kPadNameTexts, settings_get(s, "input.pad_names"))) g.pad_names = static_cast<std::uint8_t>(*i);

  const auto pads = [&](std::string_view key, PadList& out) {
    const auto v = settings_get(s, key);
    // A missing key keeps the default list, while a key that is present replaces it, even with an
    // empty list. One present key marks all three lists as custom.
    if (!v) return;
    g.pad_lists_custom = true;
    out = read_pad_list(*v);
  };
  pads("input.pad_shot", g.pad_shot);
  pads("input.pad_slow", g.pad_slow);
  pads("input.pad_weapon", g.pad_weapon);
  return g;
}

void save_game_settings(const GameSettings& g, Settings& s) {
  write_display_settings(g.display, s);
  settings_set_f64(s, "display.fps_custom", g.fps_custom);
  settings_set_str(s, "ui.input_guide", input_guide_text(g.input_guide));
  settings_set_bool(s, "ui.hide_names", g.hide_names);
  const auto on_off = [&](std::string_view key, bool v) { settings_set_str(s, key, v ? "on" : "off"); };
  on_off("ui.perf_overlay", g.perf_overlay);
  on_off("gfx.sprite_cache", g.sprite_cache);
  on_off("gfx.analytic_shapes", g.analytic_shapes);
  settings_set_str(s, "input.mouse_left", mouse_action_text(g.mouse_left));
  settings_set_str(s, "input.mouse_middle", mouse_action_text(g.mouse_middle));
  settings_set_str(s, "input.mouse_right", mouse_action_text(g.mouse_right));
  settings_set_str(s, "input.pad_names", pad_names_text(g.pad_names));
  // Without this test, saving any other option would fix the default lists in the store. Once
  // custom, all three are written together.
  if (g.pad_lists_custom) {
    settings_set_text(s, "input.pad_shot", pad_list_text(g.pad_shot));
    settings_set_text(s, "input.pad_slow", pad_list_text(g.pad_slow));
    settings_set_text(s, "input.pad_weapon", pad_list_text(g.pad_weapon));
  }
  settings_set_bool(s, "input.mouse_steering", g.mouse_steering);
  settings_set_f32(s, "input.dead_zone", g.dead_zone);
  settings_set_f32(s, "input.touch_scale", g.touch_scale);
  settings_set_str(s, "input.touch_aim", touch_aim_text(g.touch_aim));
}

void apply_game_settings_to_input(const GameSettings& g, InputSettings& in) {
  // Old mouse bindings go first, so applying twice does not pile up duplicates. Bindings from
  // other sources stay.
  std::erase_if(in.bindings, [](const Binding& b) { return b.source == BindSource::Mouse; });
  const MouseAction actions[] = {g.mouse_left, g.mouse_middle, g.mouse_right};
  // The code is the position in the array above: 0 left, 1 middle, 2 right. An action of None
  // leaves its button with no binding.
  for (std::uint8_t code = 0; code < 3; ++code) {
    if (actions[code] == MouseAction::None) continue;
    in.bindings.push_back({BindSource::Mouse, code, BindAction::Button, mouse_button_number(actions[code])});
  }
  set_pad_buttons(in, 0, codes_of(g.pad_shot));
  set_pad_buttons(in, 1, codes_of(g.pad_slow));
  set_pad_buttons(in, 3, codes_of(g.pad_weapon));
  in.mouse_steering = g.mouse_steering;
  in.dead_zone = g.dead_zone;
  in.touch_scale = g.touch_scale;
}

// Puts a button into one slot, replacing what was there, after taking it out of every list so it
// cannot serve two actions. Moving code 2 from shot slot 0 to slow slot 1 leaves shot slot 0
// empty. Passing kPadEmpty just clears the slot.
void assign_pad_button(GameSettings& g, std::uint8_t code, std::uint8_t list, std::uint8_t slot) {
  PadList* lists[] = {&g.pad_shot, &g.pad_slow, &g.pad_weapon};
  if (code != kPadEmpty) {
    for (PadList* l : lists) std::replace(l->begin(), l->end(), code, kPadEmpty);
  }
  // An index out of range places nothing, though the button has already been removed from its old
  // slot.
  if (list < 3 && slot < 3) (*lists[list])[slot] = code;
  g.pad_lists_custom = true;
  g.input_changed = true;
}

void reset_pad_lists(GameSettings& g) {
  g.pad_shot = kDefaultPadShot;
  g.pad_slow = kDefaultPadSlow;
  g.pad_weapon = kDefaultPadWeapon;
  // The defaults count as custom here so that the next save overwrites stored lists; otherwise
  // those would come back at the next load.
  g.pad_lists_custom = true;
  g.input_changed = true;
}

FpsCap fps_preset_cap(const GameSettings& g, std::uint32_t index, std::optional<float> display_rate) {
  switch (index) {
    case 0: return FpsCap::off();
    case 1: return FpsCap::vsync();
    case 2: return FpsCap::fixed(60);
    case 3: return FpsCap::fixed(120);
    case 4: return FpsCap::fixed(144);
    case 5: return FpsCap::fixed(240);
    // An unknown display rate falls back to vsync, which fps_preset_index then reports as 1, not
    // 6.
    case 6: return display_rate ? FpsCap::fixed(rounded_rate(*display_rate)) : FpsCap::vsync();
    default: return FpsCap::fixed(g.fps_custom);
  }
}

// Finds the menu position for a cap, the reverse of fps_preset_cap. The fixed rates are tested
// before the display's own, so on a 60 Hz display the rate set by preset 6 shows as preset 2. A
// rate that matches nothing is the custom one, 7.
std::uint32_t fps_preset_index(const FpsCap& cap, std::optional<float> display_rate) {
  if (cap.kind == FpsCap::Kind::Off) return 0;
  if (cap.kind == FpsCap::Kind::Vsync) return 1;
  if (cap.rate == 60) return 2;
  if (cap.rate == 120) return 3;
  if (cap.rate == 144) return 4;
  if (cap.rate == 240) return 5;
  if (display_rate && cap.rate == rounded_rate(*display_rate)) return 6;
  return 7;
}

PadStyle pad_style_for(std::uint8_t pad_names, PadStyle last_used) {
  switch (pad_names) {
    case 1: return PadStyle::Xbox;
    case 2: return PadStyle::PlayStation;
    case 3: return PadStyle::Nintendo;
    case 4: return PadStyle::SteamDeck;
    case 5: return PadStyle::Generic;
    // 0, "auto", and numbers beyond the table follow the pad used last.
    default: return last_used;
  }
}

std::string_view input_guide_text(InputGuideMode mode) {
  switch (mode) {
    case InputGuideMode::Always: return "always";
    case InputGuideMode::Off: return "off";
    case InputGuideMode::Touch: break;
  }
  return "touch";
}

// An index beyond the table is held to its last entry, "none" here and "drag" for touch aim; the
// pad names fall back to the first, "auto".
std::string_view mouse_action_text(MouseAction a) { return kMouseTexts[std::min<std::size_t>(static_cast<std::size_t>(a), 4)]; }
std::string_view mouse_action_label(MouseAction a) { return kMouseLabels[std::min<std::size_t>(static_cast<std::size_t>(a), 4)]; }
std::string_view pad_names_text(std::uint8_t c) { return kPadNameTexts[c < 6 ? c : 0]; }
std::string_view pad_names_label(std::uint8_t c) { return kPadNameLabels[c < 6 ? c : 0]; }
std::string_view touch_aim_text(TouchAim a) { return kTouchAimTexts[std::min<std::size_t>(static_cast<std::size_t>(a), 2)]; }
std::string_view touch_aim_label(TouchAim a) { return kTouchAimLabels[std::min<std::size_t>(static_cast<std::size_t>(a), 2)]; }

}  // namespace qn
