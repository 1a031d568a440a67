/*
 * Compares the step's raw devices with what MenuInput remembers from the step before, and leaves
 * events there that last one step. update_menu_input must run once per step, since the held word,
 * wheel total, pointer and touch start carry over from call to call. Keys, buttons and the wheel
 * set the events first; a touch that ends may then overwrite them. The other two functions work
 * out where the fire button sits from the arena or window size.
 */
#include "shooter/game/input/menu_input.h"

#include <algorithm>
#include <cmath>

namespace qn {
namespace {

bool any_pad(const PlatformInput& p, int code) {
  return std::any_of(p.pads.begin(), p.pads.end(), [&](const PadInput& pad) { return (pad.buttons >> code) & 1u; });
}

// Bits of the menu's held word.
enum : std::uint32_t {
  kQ = 1u << 0, kE = 1u << 1, kPageUp = 1u << 2, kPageDown = 1u << 3, kLb = 1u << 4, kRb = 1u << 5,
  kMouseLeft = 1u << 6, kMouseRight = 1u << 7, kMouseBack = 1u << 8, kStart = 1u << 9,
};

}  // namespace

void update_menu_input(MenuInput& m, const InputState& in) {
  const PlatformInput& p = in.snapshot;
  m.update_count += 1;

  std::uint32_t word = 0;
  if (p.keys[24]) word |= kQ;
  if (p.keys[18]) word |= kE;
  if (p.keys[25]) word |= kPageUp;
  if (p.keys[26]) word |= kPageDown;
  if (any_pad(p, 4)) word |= kLb;
  if (any_pad(p, 5)) word |= kRb;
  if (p.mouse_buttons & 1u) word |= kMouseLeft;
  if (p.mouse_buttons & 4u) word |= kMouseRight;
  if (p.mouse_buttons & 8u) word |= kMouseBack;
  if (any_pad(p, 7)) word |= kStart;
  // A bit is fresh only in the step it goes down, so a held key steps once. The old held word must
  // be read here before it is replaced.
  const std::uint32_t fresh = word & ~m.held_word;
  m.held_word = word;

  m.input_device = static_cast<std::uint8_t>(in.device);
  m.step_kind = 0;
  m.step_dir = 0;
  const struct {
    std::uint32_t bit;
    std::uint8_t kind;
    std::int8_t dir;
  } steps[] = {{kQ, 1, -1}, {kE, 1, 1}, {kPageUp, 2, -1}, {kPageDown, 2, 1}, {kLb, 3, -1}, {kRb, 3, 1}};
  // Only one step event fits, so the later table row wins: Q and E pressed together give kind 1,
  // direction 1.
  for (const auto& st : steps) {
    if (fresh & st.bit) {
      m.step_kind = st.kind;
      m.step_dir = st.dir;
    }
  }

  m.wheel_delta = p.wheel_total - m.last_wheel_total;
  m.last_wheel_total = p.wheel_total;

  const bool was_active = m.pointer_active != 0;
  const Vec2 was_pos = m.pointer_pos;
  bool active = false;
  Vec2 pos;
  if (!in.touches.empty()) {
    active = true;
    pos = in.touches.front();
  } else if (in.mouse) {
    active = true;
    pos = *in.mouse;
  }
  // Needs a pointer in both steps, so a finger that has just landed does not count as movement.
  m.pointer_moved = was_active && active && !(pos == was_pos) ? 1 : 0;
  m.pointer_active = active ? 1 : 0;
  m.pointer_pos = pos;

  m.clicked = 0;
  if (fresh & kMouseLeft) {
    m.clicked = in.mouse ? 1 : 0;
    m.click_point = in.mouse.value_or(Vec2{});
  }
  m.right_clicked = (fresh & kMouseRight) && in.mouse ? 1 : 0;
  m.mouse_point = in.mouse.value_or(Vec2{});
  m.back_pressed = (fresh & kMouseBack) ? 1 : 0;
  m.start_pressed = (fresh & kStart) ? 1 : 0;

  m.scroll_dir = m.wheel_delta > 0 ? -1 : m.wheel_delta < 0 ? 1 : 0;

  if (!in.touches.empty()) {
    if (!m.tracking) {
      m.tracking = 1;
      m.track_start = in.touches.front();
      m.track_start_frame = m.update_count;
    } else {
      m.has_track_last = 1;
      m.track_last = in.touches.front();
    }
  } else if (m.tracking) {
    // The step of release has no touch position, so the last one seen is used. A touch seen in a
    // single step has only its start, which gives zero travel and so a tap.
    const Vec2 end = m.has_track_last ? m.track_last : m.track_start;
    const float dx = end.x - m.track_start.x, dy = end.y - m.track_start.y;
    // Gestures count only when they end within 30 updates, and a swipe must be twice as long on
    // its main axis as on the other. Travel of (100, 30) is a horizontal swipe with step_dir -1;
    // (100, 60) is neither swipe nor tap and does nothing.
    if (m.update_count - m.track_start_frame < 30) {
      if (std::abs(dx) > 80 && std::abs(dx) > 2 * std::abs(dy)) {
        m.step_kind = 4;
        m.step_dir = dx >= 0 ? -1 : 1;
      } else if (std::abs(dy) > 40 && std::abs(dy) > 2 * std::abs(dx)) {
        m.scroll_dir = dy >= 0 ? -1 : 1;
      } else if (std::abs(dx) + std::abs(dy) < 12) {
        m.clicked = 1;
        m.click_point = m.track_start;
      }
    }
    m.tracking = 0;
    m.has_track_last = 0;
  }
}

float classic_visible_width(std::uint32_t window_width, std::uint32_t window_height) {
  // Zero sizes count as 1, which keeps the division defined.
  const float w = static_cast<float>(std::max(window_width, 1u)), h = static_cast<float>(std::max(window_height, 1u));
  return std::max(640.0f, w * 480.0f / h);
}

std::optional<AreaRect> fire_button_area(const FireButtonQuery& q) {
  if (q.touch_aim != TouchAim::Button || q.fixed_view || q.guide_device != 3 || !q.has_player) return std::nullopt;
  const float b = q.arena_height;
  // The classic view is centred on the 640-wide arena. A 1280 x 720 window shows 853.3 units, so
  // the right edge is (640 + 853.3) / 2 = 746.7 and the button spans 650.7 to 738.7.
  const float r = q.hd_arena ? q.arena_width : (640.0f + classic_visible_width(q.window_width, q.window_height)) / 2.0f;
  return AreaRect{r - 96, b - 64, r - 8, b - 24};
}

}  // namespace qn
