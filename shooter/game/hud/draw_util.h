#pragma once
// Small drawing helpers shared by the HUD's parts.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "shooter/game/task/game_state.h"
#include "shooter/game/text/text.h"

namespace qn::hud {

inline constexpr std::uint32_t kHudColor = 0xC8FFC800u;

// factor x n, truncated, as an alpha byte over `rgb`.
inline std::uint32_t alpha_color(float factor, float n, std::uint32_t rgb) {
  const float a = factor * n;
  const std::uint32_t byte = a > 0.0f ? static_cast<std::uint32_t>(std::min(a, 255.0f)) : 0u;
  return byte << 24 | (rgb & 0x00FFFFFFu);
}

// How many copies on either side a band of this period needs to cover a
// view larger than 640x480; none otherwise.
inline int band_repeats(const GameState& s, float view_w, float period) {
  const float h = s.canvas.size.y;
  if (!(view_w > 640.0f || h > 480.0f)) return 0;
  return static_cast<int>(std::ceil(std::sqrt(view_w * view_w + h * h) / period));
}

// A text, and when `box` is given its rectangle in screen_rects (the draw
// position plus the canvas offset, and that plus the measured size).
inline void text_at(GameState& s, const Font& font, float x, float y, std::string_view text, std::uint32_t color,
                    const char* box = nullptr) {
  draw_text(font, s.canvas, x, y, text, nullptr, color);
  if (box == nullptr) return;
  const TextSize size = measure_text(font, text);
  const float left = x + s.canvas.offset.x, top = y + s.canvas.offset.y;
  s.hud_items.push_back(HudItem{box, left, top, left + size.width, top + size.height});
}

inline void reset_view(Canvas& c) {
  c.offset = {0.0f, 0.0f};
  c.scale = 1.0f;
}

}  // namespace qn::hud
