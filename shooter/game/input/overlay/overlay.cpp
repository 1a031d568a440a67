/*
 * Plans and draws the fire button, the FPS counter and the input guide line. plan_overlay only
 * reads the game state and works out texts, places and colours; draw_overlay pushes them to the
 * canvas and records their rectangles in hud_items. The guide passes through guide_device_of,
 * guide_shows and guide_text, which names buttons from the current bindings. Both lines are placed
 * up from the bottom edge given by overlay_area, the counter first because the guide must fit
 * beside it. The HUD's own rectangles have to be in hud_items before draw_overlay runs, or the
 * counter cannot move clear of them.
 */
#include "shooter/game/input/overlay/overlay.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "engine/app/bindings.h"
#include "shooter/game/fn_option/option_values.h"
#include "shooter/game/input/key_config.h"
#include "shooter/game/input/menu_input.h"
#include "shooter/game/task/game_state.h"
#include "shooter/game/text/text.h"

namespace qn {
namespace {

constexpr float kChar = 8;  // small_text: 8 units a character, 8 high

// Skips empty slots, so a list with a gap at the front still yields its first bound button;
// nullopt when no slot is bound.
std::optional<std::uint8_t> first_code(const PadList& list) {
  for (std::uint8_t c : list) {
    if (c != kPadEmpty) return c;
  }
  return std::nullopt;
}

PadStyle label_style(const GameState& state) {
  return pad_style_for(state.settings.pad_names, state.input.snapshot.pad_style);
}

std::string pad_label(const GameState& state, std::uint8_t code) {
  return std::string(pad_button_label(code, label_style(state)));
}

// "{}" in `pattern` replaced by the arguments in order.
std::string fill(std::string_view pattern, std::initializer_list<std::string> args) {
  std::string out;
  auto arg = args.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // A "{}" with no argument left is copied as it stands and surplus arguments are dropped, so
    // the argument count has to match the pattern.
    if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}' && arg != args.end()) {
      out += *arg++;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

float text_width(const std::string& t) { return kChar * static_cast<float>(t.size()); }

bool overlaps(const HudItem& r, float x, float y, float w) {
  // The text box is grown by 2 units on each side; y + 10 is its height of 8 plus that margin. The
  // comparisons are strict, so boxes that just touch do not overlap.
  return x + w + 2 > r.left && r.right > x - 2 && y + 10 > r.top && r.bottom > y - 2;
}

}  // namespace

InputDevice guide_device_of(const GameState& state) {
  if (state.settings.guide_device) return *state.settings.guide_device;
  const std::uint8_t d = state.menu_input.input_device;
  // The start value 255 falls back to Keyboard, so the guide has a device before the first input.
  return d <= 3 ? static_cast<InputDevice>(d) : InputDevice::Keyboard;
}

bool guide_shows(InputGuideMode mode, InputDevice device, std::uint8_t screen) {
  switch (mode) {
    case InputGuideMode::Off: return false;
    case InputGuideMode::Always: return true;
    // In Touch mode the battle line shows for every device, the other screens' lines only while
    // touch is in use.
    case InputGuideMode::Touch: return device == InputDevice::Touch || screen == kGuideBattle;
  }
  return false;
}

std::string button_label(const GameState& state, bool gamepad, int n) {
  if (!gamepad) {
    // A table value of 15 becomes old index 3 and gives "D". Values outside 12 to 19, and n
    // outside 0 to 7, give "Z", and front() drops the label's padding blank.
    const std::uint8_t k = n >= 0 && n < 8 ? state.key_table[static_cast<std::size_t>(n)] : 0;
    return std::string(1, key_config_label(k >= 12 && k <= 19 ? static_cast<std::uint8_t>(k - 12) : 0).front());
  }
  // While full_window is set, buttons 0 and 1 are named after pad codes 0 and 1 instead of the
  // player's bindings. Buttons without a case, or with nothing bound, read "-".
  const bool fixed = state.canvas.full_window != 0;
  const GameSettings& s = state.settings;
  std::optional<std::uint8_t> code;
  switch (n) {
    case 0: code = fixed ? std::optional<std::uint8_t>{0} : first_code(s.pad_shot); break;
    case 1: code = fixed ? std::optional<std::uint8_t>{1} : first_code(s.pad_slow); break;
    case 3: code = first_code(s.pad_weapon); break;
    case 7: code = 7; break;
    default: break;
  }
  return code ? pad_label(state, *code) : "-";
}

std::string pad_list_label(const GameState& state, int n) {
  const GameSettings& s = state.settings;
  // Any n other than 0 and 1 selects the weapon list; guide_text passes 3 for it.
  const PadList& list = n == 0 ? s.pad_shot : n == 1 ? s.pad_slow : s.pad_weapon;
  std::string out;
  for (std::uint8_t c : list) {
    if (c == kPadEmpty) continue;
    if (!out.empty()) out += '/';
    out += pad_label(state, c);
  }
  return out.empty() ? "-" : out;
}

std::string guide_text(const GameState& state, std::uint8_t screen, InputDevice device, bool pad_binding_row) {
  const auto key = [&](int n) { return button_label(state, false, n); };
  const auto pad = [&](int n) { return button_label(state, true, n); };
  using D = InputDevice;
  switch (screen) {
    case kGuideTitle:
      switch (device) {
        case D::Keyboard: return fill("UP/DOWN: SELECT   {}: OK   ESC: EXIT", {key(0)});
        case D::Mouse: return "WHEEL OR ARROWS: SELECT   CLICK: OK";
        case D::Gamepad: return fill("D-PAD: SELECT   {}: OK", {pad(0)});
        case D::Touch: return "SWIPE UP/DOWN: MENU   TAP: OK   BACK: EXIT";
      }
      break;
    case kGuideArena:
      switch (device) {
        case D::Keyboard: return fill("UP/DOWN: ARENA   {}: START   {}: BACK", {key(0), key(1)});
        case D::Mouse: return "WHEEL OR ARROWS: ARENA   CLICK: START   RIGHT CLICK: BACK";
        case D::Gamepad: return fill("D-PAD: ARENA   {}: START   {}: BACK", {pad(0), pad(1)});
        case D::Touch: return "SWIPE UP/DOWN: ARENA   TAP: START   BACK: MENU";
      }
      break;
    case kGuideOptions:
      switch (device) {
        case D::Keyboard: return fill("UP/DOWN: SELECT   LEFT/RIGHT: CHANGE   {}: BACK", {key(1)});
        case D::Mouse: return "CLICK: SELECT/CHANGE   RIGHT CLICK: BACK A STEP   WHEEL: CHANGE";
        case D::Gamepad:
          if (pad_binding_row) {
            // Codes 6 and 7 go straight to pad_label, because pad() takes a game button number and
            // would look it up in the bindings.
            return fill("PRESS A BUTTON: BIND   {}: CLEAR   {}: BACK", {pad_label(state, 6), pad_label(state, 7)});
          }
          return fill("D-PAD: SELECT/CHANGE   {}: BACK", {pad(1)});
        case D::Touch: return "TAP: SELECT/CHANGE   BACK: TITLE";
      }
      break;
    case kGuidePaused:
      switch (device) {
        case D::Keyboard: return fill("PAUSED   {}: RESUME", {key(7)});
        case D::Mouse: return "PAUSED   CLICK: RESUME";
        case D::Gamepad: return fill("PAUSED   {}: RESUME", {pad(7)});
        case D::Touch: return "PAUSED   TAP: RESUME";
      }
      break;
    case kGuideSkip:
      switch (device) {
        case D::Keyboard: return fill("{}: SKIP", {key(0)});
        case D::Mouse: return "CLICK: SKIP";
        case D::Gamepad: return fill("{}: SKIP", {pad(0)});
        case D::Touch: return "TAP: SKIP";
      }
      break;
    case kGuideNameEntry:
      switch (device) {
        case D::Keyboard: return fill("ARROWS: LETTER   {}: ENTER   {}: DELETE", {key(0), key(1)});
        case D::Mouse: return "WHEEL OR CLICK: LETTER   RIGHT CLICK: DELETE";
        case D::Gamepad: return fill("D-PAD: LETTER   {}: ENTER   {}: DELETE", {pad(0), pad(1)});
        case D::Touch: return "SWIPE UP/DOWN: LETTER   TAP: ENTER";
      }
      break;
    case kGuideBattle:
      // The one guide that ignores the device: it lists all pad buttons bound to each action, and
      // pause_mask decides whether the last entry reads PAUSE or TITLE.
      return fill("SHOT: {}   SLOW: {}   WEAPON: {}   {}: {}",
                  {pad_list_label(state, 0), pad_list_label(state, 1), pad_list_label(state, 3), pad_label(state, 7),
                   state.pause_mask != 0 ? "PAUSE" : "TITLE"});
    default: break;
  }
  return {};
}

std::string fps_text(const GameSettings& s) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f FPS", static_cast<double>(s.fps));
  std::string out = buf;
  if (s.perf_overlay) {
    // Frame time stands in when there is no GPU time, as in "60 FPS 4.2MS GPU" against "60 FPS
    // 16.7MS FRAME".
    if (s.gpu_ms) {
      std::snprintf(buf, sizeof buf, " %.1fMS GPU", static_cast<double>(*s.gpu_ms));
    } else {
      std::snprintf(buf, sizeof buf, " %.1fMS FRAME", static_cast<double>(s.frame_ms));
    }
    out += buf;
  }
  return out;
}

OverlayArea overlay_area(const GameState& state) {
  if (state.canvas.full_window != 0) {
    const GameSettings& s = state.settings;
    const InputDevice device = guide_device_of(state);
    const bool band = s.input_guide == InputGuideMode::Always ||
                      (s.input_guide == InputGuideMode::Touch && device == InputDevice::Touch);
    // The band adds 20 units below the 480-high screen, the same height plan_overlay gives the
    // guide's strip.
    const float h = band ? 500.0f : 480.0f;
    // k is the view's width for each unit of height, and the area must hold at least 640 by h.
    // With h = 480, a logical width of 853.3 gives w = 853.3, a left edge of -106.7 and a bottom
    // of 480. A logical width of 480 gives k = 1, so w stays 640, the view is 640 high and the
    // bottom lies at (480 + 640) / 2 = 560.
    const float k = std::max(state.logical_width, 1.0f) / 480.0f;
    float w = 640, v = 640 / k;
    if (k * h >= 640) {
      w = k * h;
      v = h;
    }
    return {(640 - w) / 2, w, (h + v) / 2};
  }
  if (state.arena.hd != 0) return {0, state.arena.width, state.arena.height};
  const float w = classic_visible_width(state.window_pixels.width, state.window_pixels.height);
  // Extra width is split evenly, so the left edge is negative in a window wider than 4:3.
  return {(640 - w) / 2, w, state.arena.height};
}

OverlayPlan plan_overlay(const GameState& state) {
  OverlayPlan plan;
  const GameInput& gi = state.input;
  if (gi.button_area) {
    const AreaRect r = *gi.button_area;
    plan.fire = r;
    plan.fire_color = gi.fire_off ? 0x60404040u : 0x6000A040u;
    const std::string t = gi.fire_off ? "FIRE OFF" : "FIRE ON";
    // Centred in the button: "FIRE ON" is 7 characters or 56 units wide, which leaves 16 on each
    // side of the 88.
    plan.fire_text = TextPlace{t, r.x0 + ((r.x1 - r.x0) - text_width(t)) / 2, r.y0 + ((r.y1 - r.y0) - kChar) / 2,
                               gi.fire_off ? 0xA0FFFFFFu : 0xE0FFFFFFu};
  }

  const GameSettings& s = state.settings;
  std::string fps, guide;
  if (s.display.show_fps || s.perf_overlay) fps = fps_text(s);
  const std::uint8_t screen = state.guide_mode;
  const InputDevice device = guide_device_of(state);
  if (screen != kGuideNone && guide_shows(s.input_guide, device, screen)) {
    const bool binding_row = screen == kGuideOptions && device == InputDevice::Gamepad && on_pad_binding_row(state);
    guide = guide_text(state, screen, device, binding_row);
  }
  if (fps.empty() && guide.empty()) return plan;

  const OverlayArea a = overlay_area(state);
  const float b = a.bottom;
  if (!guide.empty()) plan.band = AreaRect{a.x0, b - 20, a.x0 + a.width, b};
  float fps_x = 0, fps_y = 0;
  if (!fps.empty()) {
    const float w = text_width(fps);
    fps_x = a.x0 + a.width - 6 - w;
    // The limit is followed only if the text then still starts inside the left margin; otherwise
    // the counter stays at the right edge.
    if (state.fps_right_limit && *state.fps_right_limit - 16 - w >= a.x0 + 6) {
      fps_x = std::min(fps_x, *state.fps_right_limit - 16 - w);
    }
    fps_y = b - 14;
    // Move up clear of the HUD's rectangles.
    bool moved = true;
    // Each move restarts the scan, since going up 12 units can run into a rectangle that was
    // already passed. The search also ends once fps_y reaches 0 or less, so a full column cannot
    // loop forever.
    while (fps_y > 0 && moved) {
      moved = false;
      for (const HudItem& r : state.hud_items) {
        if (overlaps(r, fps_x, fps_y, w)) {
          fps_y -= 12;
          moved = true;
          break;
        }
      }
    }
    plan.fps = TextPlace{fps, fps_x, fps_y, 0xA0FFFFFFu};
  }
  if (!guide.empty()) {
    const float g = text_width(guide);
    // The exact float comparison holds because fps_y was set from the same b - 14 and changes only
    // by whole moves of 12. A counter still on the bottom row limits the guide to 16 units before
    // it; one that moved up leaves the full width.
    const float right = plan.fps && fps_y == b - 14 ? fps_x - 16 : a.x0 + a.width;
    float x = a.x0 + (a.width - g) / 2;
    x = std::min(x, right - g);
    // Applied last, so the left margin wins over the right limit when the text is too long for
    // both.
    x = std::max(x, a.x0 + 6);
    plan.guide = TextPlace{guide, x, b - 14, 0xA0FFFFFFu};
  }
  return plan;
}

namespace {

void push_quad(Canvas& canvas, const AreaRect& r, std::uint32_t color) {
  const Vec2 pts[] = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x0, r.y1}, {r.x1, r.y1}};
  canvas.push_shape(Topology::TriangleStrip, Transform::identity(), pts, color, BlendMode::Normal);
}

void push_text(GameState& state, const TextPlace& t) {
  draw_text(state.fonts.small_text(), state.canvas, t.x, t.y, t.text, nullptr, t.color);
}

}  // namespace

void draw_overlay(GameState& state) {
  const OverlayPlan plan = plan_overlay(state);
  Canvas& canvas = state.canvas;
  if (plan.fire) {
    canvas.clip = 2;
    push_quad(canvas, *plan.fire, plan.fire_color);
    if (plan.fire_text) push_text(state, *plan.fire_text);
    // Recorded after the plan was made, so the counter's search in this call does not see this
    // entry.
    state.hud_items.push_back({"fire", plan.fire->x0, plan.fire->y0, plan.fire->x1, plan.fire->y1});
    canvas.clip = 1;
  }
  // The band needs no test here, since it is planned only together with a guide text.
  if (!plan.fps && !plan.guide) return;
  canvas.clip = 2;
  // Pushed before the texts so that they lie on top of it.
  if (plan.band) push_quad(canvas, *plan.band, 0xC0000000u);
  if (plan.fps) {
    push_text(state, *plan.fps);
    state.hud_items.push_back({"fps", plan.fps->x, plan.fps->y, plan.fps->x + text_width(plan.fps->text), plan.fps->y + kChar});
  }
  if (plan.guide) {
    push_text(state, *plan.guide);
    state.hud_items.push_back(
        {"guide", plan.guide->x, plan.guide->y, plan.guide->x + text_width(plan.guide->text), plan.guide->y + kChar});
  }
  // The clip is left at 1 whatever it was on entry; later drawing must not count on its former
  // value.
  canvas.clip = 1;
}

}  // namespace qn
