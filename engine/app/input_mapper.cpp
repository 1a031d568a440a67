#include "engine/app/input_mapper.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qn {

InputMapper input_mapper_new(InputSettings settings) {
  InputMapper m;
  m.input_settings = std::move(settings);
  return m;
}

std::vector<Binding> effective_bindings(const InputSettings& settings) {
  std::vector<Binding> out;
  out.reserve(settings.bindings.size() + 2);
  for (const Binding& b : settings.bindings) {
    if (b.source == BindSource::Unset) continue;
    if (settings.ui_mode && b.source == BindSource::Pad && b.action == BindAction::Button) continue;
    out.push_back(b);
  }
  if (settings.ui_mode) {
    // Menus: a confirms and b cancels whatever the player bound.
    out.push_back({BindSource::Pad, 0, BindAction::Button, 0});
    out.push_back({BindSource::Pad, 1, BindAction::Button, 1});
  }
  return out;
}

namespace {

bool pressed(const Binding& b, const PlatformInput& in, bool touch_on) {
  switch (b.source) {
    case BindSource::Key: return b.code < kGameKeyCount && in.keys[b.code] != 0;
    case BindSource::Pad:
      if (b.code >= 32) return false;
      return std::any_of(in.pads.begin(), in.pads.end(),
                         [&](const PadInput& p) { return (p.buttons >> b.code) & 1u; });
    case BindSource::Mouse: return b.code < 32 && ((in.mouse_buttons >> b.code) & 1u) != 0;
    case BindSource::Touch: return touch_on && !in.fingers.empty();
    case BindSource::Unset: return false;
  }
  return false;
}

}  // namespace

InputState map_input(InputMapper& mapper, const PlatformInput& snapshot, const LogicalView& view) {
  const InputSettings& cfg = mapper.input_settings;
  InputState out;
  // 1. The raw snapshot, for screens that read keys, pads or the wheel.
  out.snapshot = snapshot;

  // 2-4. Held bits; touch bits kept apart so touch-only presses are known.
  std::uint32_t touch_bits = 0, other_bits = 0;
  for (const Binding& b : effective_bindings(cfg)) {
    if (!pressed(b, snapshot, cfg.touch)) continue;
    (b.source == BindSource::Touch ? touch_bits : other_bits) |= action_bit(b.action, b.button);
  }
  out.held = touch_bits | other_bits;
  out.touch_only = touch_bits & ~other_bits;

  // 5. Stick: the digital directions plus every pad stick past the dead zone.
  const auto bit = [&](std::uint32_t m) { return (out.held & m) != 0 ? 1.0f : 0.0f; };
  float sx = bit(action::kRight) - bit(action::kLeft);
  float sy = bit(action::kDown) - bit(action::kUp);
  for (const PadInput& p : snapshot.pads) {
    const float len = std::sqrt(p.stick.x * p.stick.x + p.stick.y * p.stick.y);
    if (len > cfg.dead_zone) {
      sx += p.stick.x;
      sy += p.stick.y;
    }
  }
  out.stick = {std::clamp(sx, -1.0f, 1.0f), std::clamp(sy, -1.0f, 1.0f)};

  // 6. Mouse and steering pointer.
  const float s = view.scale;
  if (snapshot.mouse_seen != 0) {
    const Vec2 p{snapshot.mouse_x / s + view.origin.x, snapshot.mouse_y / s + view.origin.y};
    out.mouse = p;
    if (snapshot.last_device == InputDevice::Mouse && cfg.mouse_steering) out.pointer = p;
  }

  // 7. Fingers in logical units.
  const float W = static_cast<float>(std::max(snapshot.window_width, 1u));
  const float H = static_cast<float>(std::max(snapshot.window_height, 1u));
  out.touches.reserve(snapshot.fingers.size());
  for (const Finger& f : snapshot.fingers) out.touches.push_back({f.x * W / s + view.origin.x, f.y * H / s + view.origin.y});

  // 8. The primary finger stays while it is down; else the oldest finger.
  const auto down = [&](std::uint64_t id) {
    return std::any_of(snapshot.fingers.begin(), snapshot.fingers.end(), [&](const Finger& f) { return f.id == id; });
  };
  if (!(mapper.primary_finger && down(*mapper.primary_finger))) {
    mapper.primary_finger = snapshot.fingers.empty() ? std::nullopt : std::optional{snapshot.fingers.front().id};
  }
  out.primary_finger = mapper.primary_finger;

  // 9. Drag from the primary finger and from pad touchpads.
  if (cfg.touch) {
    Vec2 drag;
    bool pad_touch = false;
    for (const Finger& f : snapshot.fingers) {
      if (!mapper.primary_finger || f.id != *mapper.primary_finger) continue;
      const auto prev = std::find_if(mapper.prev_fingers.begin(), mapper.prev_fingers.end(),
                                     [&](const Finger& p) { return p.id == f.id; });
      if (prev == mapper.prev_fingers.end()) continue;
      drag.x += (f.x - prev->x) * W / s;
      drag.y += (f.y - prev->y) * H / s;
    }
    for (std::size_t j = 0; j < snapshot.pads.size(); ++j) {
      const std::optional<Vec2>& t = snapshot.pads[j].touch;
      if (!t) continue;
      pad_touch = true;
      if (j < mapper.prev_pad_touches.size() && mapper.prev_pad_touches[j]) {
        const Vec2 p = *mapper.prev_pad_touches[j];
        // The touchpad's width spans the view's width, its height half of it.
        drag.x += (t->x - p.x) * view.extent.x;
        drag.y += (t->y - p.y) * view.extent.x / 2;
      }
    }
    out.dragging = !snapshot.fingers.empty() || pad_touch;
    out.drag = {drag.x * cfg.touch_scale, drag.y * cfg.touch_scale};
  }

  // 10. Motion of the next step is measured against this one.
  mapper.prev_fingers = snapshot.fingers;
  mapper.prev_pad_touches.clear();
  for (const PadInput& p : snapshot.pads) mapper.prev_pad_touches.push_back(p.touch);

  // 11.
  out.device = snapshot.last_device;
  return out;
}

}  // namespace qn
