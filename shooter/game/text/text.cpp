/*
 * Walks a byte string once, either pushing a sprite per glyph or adding up advances. Both walks
 * test for the end byte, newline, blank and colour code before reading a glyph through read_code,
 * and must keep the same order and advances, or measured sizes stop matching what is drawn.
 */
#include "shooter/game/text/text.h"

#include <algorithm>

namespace qn {

const Palette kDefaultPalette = {0xFF000000u, 0xFF0000FFu, 0xFFFF0000u, 0xFFFF00FFu, 0xFF00FF00u,
                                 0xFF00FFFFu, 0xFFFF00FFu, 0xFFFFFFFFu, 0xFF555555u, 0xFFAAAAAAu};

namespace {

bool two_byte(const Font& font) { return font.first_code >= 256; }

// Aliases are followed once, so the target of one alias is not looked up again.
std::uint16_t alias_of(const Font& font, std::uint16_t code) {
  for (const auto& [from, to] : font.aliases)
    if (from == code) return to;
  return code;
}

// Reads the glyph code at text[i] and advances i past it; a lead byte at
// the very end of a two-byte text pairs with 0.
std::uint16_t read_code(const Font& font, std::string_view text, std::size_t& i) {
  std::uint16_t code = static_cast<std::uint8_t>(text[i++]);
  // Taking the pair whole matters: the second byte of 0x8340 is 0x40, which is "@" and could
  // otherwise be read as part of a colour code.
  if (two_byte(font)) {
    const std::uint8_t low = i < text.size() ? static_cast<std::uint8_t>(text[i++]) : 0;
    code = static_cast<std::uint16_t>(code << 8 | low);
  }
  return alias_of(font, code);
}

// Indices beyond the width table, including wrapped ones, use the font's common advance.
float glyph_advance(const Font& font, std::uint16_t index) {
  if (font.widths != nullptr && index < font.widths->size()) return (*font.widths)[index];
  return font.advance;
}

bool colour_code_at(std::string_view text, std::size_t i) {
  return text[i] == '@' && i + 1 < text.size() && text[i + 1] == '@';
}

}  // namespace

void draw_text(const Font& font, Canvas& canvas, float x, float y, std::string_view text,
               const Palette* palette, std::uint32_t color, std::uint32_t max_chars, BlendMode blend) {
  if (max_chars == 0 || text.empty()) return;
  const Palette& pal = palette != nullptr ? *palette : kDefaultPalette;
  std::uint32_t remaining = std::min<std::uint32_t>(max_chars, 0x7FFFFFFFu);
  std::uint32_t current = color;
  float pen_x = x, pen_y = y;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte == 0) return;
    if (byte == '\n') {
      pen_y += font.line_height;
      pen_x = x;
      ++i;
      continue;
    }
    if (byte == ' ') {
      // Blanks and glyphs use up the maximum, even glyphs with no sprite; newlines and colour
      // codes do not.
      if (remaining < 2) return;
      --remaining;
      pen_x += font.space;
      ++i;
      continue;
    }
    if (colour_code_at(text, i)) {
      i += 2;
      if (i >= text.size()) return;  // the default colour, and nothing more to draw
      const auto sel = static_cast<std::uint8_t>(text[i++]);
      current = sel >= '0' && sel <= '9' ? pal[sel - '0'] : color;
      continue;
    }
    const std::uint16_t code = read_code(font, text, i);
    // A code below first_code wraps to a large index: "!" in a font starting at "A" gives 33 - 65,
    // stored as 65504. It finds no glyph, so nothing is drawn but the pen still advances.
    const auto index = static_cast<std::uint16_t>(code - font.first_code);
    if (index < font.glyphs.size() && font.glyphs[index].present != 0) {
      canvas.push_sprite(font.glyphs[index].sprite, Transform::translation(pen_x, pen_y), current,
                         blend);
    }
    if (remaining < 2) return;
    --remaining;
    pen_x += glyph_advance(font, index);
  }
}

TextSize measure_text(const Font& font, std::string_view text) {
  float widest = 0, line = 0, height = font.line_height;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte == 0) break;
    if (byte == '\n') {
      widest = std::max(widest, line);
      line = 0;
      height += font.line_height;
      ++i;
    } else if (byte == ' ') {
      line += font.space;
      ++i;
    } else if (colour_code_at(text, i)) {
      // Skips "@@" and its selector; if the selector is absent, i passes the end and the loop
      // stops.
      i += 3;
    } else {
      const std::uint16_t code = read_code(font, text, i);
      line += glyph_advance(font, static_cast<std::uint16_t>(code - font.first_code));
    }
  }
  // The last line has no newline to record its width.
  widest = std::max(widest, line);
  if (widest == 0) return {};
  return {widest, height};
}

}  // namespace qn
