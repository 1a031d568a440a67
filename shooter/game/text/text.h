#pragma once
// Drawing and measuring Shift_JIS texts in a font. "@@" and one more byte
// switch the colour: a digit picks that palette entry, anything else brings
// the default colour back. Drawing only appends sprite items to a canvas.
#include <array>
#include <cstdint>
#include <string_view>

#include "engine/gfx/canvas/canvas.h"
#include "shooter/game/text/fonts.h"

namespace qn {

using Palette = std::array<std::uint32_t, 10>;

// "@@0".."@@9" without a caller palette. Entry 6 repeats entry 3.
extern const Palette kDefaultPalette;

// A maximum of this or more draws every character.
inline constexpr std::uint32_t kNoLimit = 0xFFFFFFFFu;

// Draws `text` with its first glyph's origin at (x, y). At most `max_chars`
// glyphs and blanks are processed; a null palette means the default one.
void draw_text(const Font& font, Canvas& canvas, float x, float y, std::string_view text,
               const Palette* palette, std::uint32_t color, std::uint32_t max_chars = kNoLimit,
               BlendMode blend = BlendMode::Normal);

struct TextSize {
  float width = 0;
  float height = 0;
  friend bool operator==(const TextSize&, const TextSize&) = default;
};

// The widest line and the height that draw_text would cover (no maximum);
// (0, 0) when no line has any width.
TextSize measure_text(const Font& font, std::string_view text);

}  // namespace qn
