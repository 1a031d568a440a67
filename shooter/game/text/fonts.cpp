/*
 * Builds fonts whose cell index is a character code minus the code of cell 0. load_fonts calls
 * make_font for each font first and adds aliases afterwards, because alias_glyph works out both of
 * its codes from the font's first_code. Cells whose sprite is not in the pack are kept as absent
 * glyphs, so cell numbers never shift.
 */
#include "shooter/game/text/fonts.h"

#include <cstdio>

#include "shooter/art/art.h"
#include "shooter/game/text/sjis.h"
#include "vector_art/lib/art_pack.h"

namespace qn {

// Cell 26 is the one "-" is aliased to; cell 27 has width 0, so the pen stays put after it.
const std::array<float, 28> kTitleWidths = {15, 13, 12, 13, 13, 13, 12, 14, 7,  13,
                                            15, 13, 17, 14, 12, 13, 12, 13, 12, 14,
                                            14, 14, 19, 14, 14, 12, 7,  0};

namespace {

// A one-byte code as it is, a longer one as the big-endian pair of its first
// two bytes.
std::uint16_t code_of(std::string_view character, bool two_byte) {
  const std::string bytes = to_sjis(character);
  if (bytes.empty()) return 0;
  const auto b0 = static_cast<std::uint8_t>(bytes[0]);
  if (bytes.size() == 1 || !two_byte) return b0;
  return static_cast<std::uint16_t>(b0 << 8 | static_cast<std::uint8_t>(bytes[1]));
}

}  // namespace

Font make_font(const ArtPack& pack, std::string_view name, std::string_view first_character,
               std::uint32_t count, float advance, float line_height, float space,
               const std::array<float, 28>* widths) {
  Font font;
  font.first_code = code_of(first_character, true);
  font.advance = advance;
  font.line_height = line_height;
  font.space = space > 0.0f ? space : advance;
  // Only the pointer is kept, so the table must outlive the font.
  font.widths = widths;
  font.glyphs.resize(count);
  std::string sprite_name;
  for (std::uint32_t i = 0; i < count; ++i) {
    char cell[16];
    // Cell 7 of "text" looks up "font/text/007"; even a ten-digit index fits the buffer.
    std::snprintf(cell, sizeof cell, "/%03u", i);
    sprite_name.assign("font/").append(name).append(cell);
    const SpriteLookup found = find_sprite(pack, sprite_name);
    if (found.found) font.glyphs[i] = Glyph{1, found.index};
  }
  return font;
}

void alias_glyph(Font& font, std::string_view character, std::uint16_t cell) {
  const std::uint16_t code = code_of(character, font.first_code >= 256);
  font.aliases.emplace_back(code, static_cast<std::uint16_t>(font.first_code + cell));
}

Fonts load_fonts(const ArtPack& pack) {
  Fonts f;
  f.all[kFontText] = make_font(pack, "text", " ", 64, 16, 16, 16, nullptr);
  f.all[kFontSmallText] = make_font(pack, "small_text", " ", 64, 8, 8, 8, nullptr);
  f.all[kFontKana] = make_font(pack, "kana", "ァ", 96, 16, 32, 16, nullptr);
  f.all[kFontTitle] = make_font(pack, "title", "A", 28, 20, 32, 9, &kTitleWidths);
  f.all[kFontLargeDigit] = make_font(pack, "large_digit", "0", 10, 48, 80, 48, nullptr);
  f.all[kFontDigit] = make_font(pack, "digit", "0", 10, 24, 40, 24, nullptr);
  Font& kana = f.all[kFontKana];
  // Katakana codes 0x8340 to 0x8396 take cells 0 to 86, so the marks start at 87: 0x8140 is
  // redirected to 0x8340 + 87 = 0x8397.
  alias_glyph(kana, "　", 87);  // ideographic space
  alias_glyph(kana, "ー", 88);
  alias_glyph(kana, "～", 89);
  alias_glyph(kana, "★", 90);
  alias_glyph(kana, "☆", 91);
  alias_glyph(f.all[kFontTitle], "-", 26);  // "-" draws the "[" cell
  return f;
}

Fonts load_fonts(const Art& art) { return load_fonts(art.pack); }

}  // namespace qn
