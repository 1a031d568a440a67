/*
 * Layers the section input over the built-in bindings: each bind key whose action parses first
 * removes that action's bindings and then adds the sources from its comma list, after which the
 * tuning values are read, with the two numbers clamped.
 */
#include "shooter/game/settings/input_settings_load.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "shooter/game/settings/text_fold.h"

namespace qn {

// NaN is caught first because every ordered comparison with it is false, so std::clamp would hand
// it back; an infinity ends at a limit.
float clamp_dead_zone(float value) { return std::isnan(value) ? 0.35f : std::clamp(value, 0.05f, 0.95f); }
float clamp_touch_scale(float value) { return std::isnan(value) ? 1.0f : std::clamp(value, 0.25f, 4.0f); }

InputSettings input_settings_load(const Settings& settings) {
  InputSettings out = default_input_settings();
  // Key order: a later name of the same action replaces an earlier one.
  for (const auto& [name, value] : settings_section(settings, "input")) {
    constexpr std::string_view kBind = "bind.";
    if (!std::string_view(name).starts_with(kBind)) continue;
    const auto act = parse_action(std::string_view(name).substr(kBind.size()));
    if (!act) continue;
    // The old bindings go before the list is read, so a list with no readable source leaves the
    // action unbound. For Button, other buttons keep theirs.
    std::erase_if(out.bindings, [&](const Binding& b) {
      if (act->action == BindAction::Button) return b.action == BindAction::Button && b.button == act->button;
      return b.action == act->action;
    });
    std::string_view rest = value;
    while (true) {
      const std::size_t comma = rest.find(',');
      const auto src = parse_binding_source(trim_white_space(rest.substr(0, comma)));
      if (src) out.bindings.push_back({src->first, src->second, act->action, act->button});
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  out.dead_zone = clamp_dead_zone(settings_get_f32(settings, "input.dead_zone", 0.35f));
  out.mouse_steering = settings_get_bool(settings, "input.mouse_steering", true);
  out.touch = settings_get_bool(settings, "input.touch", true);
  out.touch_scale = clamp_touch_scale(settings_get_f32(settings, "input.touch_scale", 1.0f));
  return out;
}

}  // namespace qn
