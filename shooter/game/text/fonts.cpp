#include "shooter/game/text/fonts.h"

#include <cstdio>

#include "shooter/art/art.h"
#include "vector_art/lib/art_pack.h"

namespace qn {

const std::array<float, 28> kTitleWidths = {15, 13, 12, 13, 13, 13, 12, 14, 7,  13,
                                            15, 13, 17, 14, 12, 13, 12, 13, 12, 14,
                                            14, 14, 19, 14, 14, 12, 7,  0};

Font make_font(const ArtPack& pack, std::string_view name, std::uint16_t first_code,
               std::uint32_t count, float advance, float line_height, float space,
               const std::array<float, 28>* widths) {
  Font font;
  font.first_code = first_code;
  font.advance = advance;
  font.line_height = line_height;
  font.space = space > 0.0f ? space : advance;
  font.widths = widths;
  font.glyphs.resize(count);
  std::string sprite_name;
  for (std::uint32_t i = 0; i < count; ++i) {
    char cell[16];
    std::snprintf(cell, sizeof cell, "/%03u", i);
    sprite_name.assign("font/").append(name).append(cell);
    const SpriteLookup found = find_sprite(pack, sprite_name);
    if (found.found) font.glyphs[i] = Glyph{1, found.index};
  }
  return font;
}

void alias_glyph(Font& font, std::uint16_t code, std::uint16_t cell) {
  font.aliases.emplace_back(code, static_cast<std::uint16_t>(font.first_code + cell));
}

Fonts load_fonts(const ArtPack& pack) {
  // The first characters and aliases as their Shift_JIS codes: " " 0x20,
  // "ァ" 0x8340, "A" 0x41, "0" 0x30.
  Fonts f;
  f.all[kFontText] = make_font(pack, "text", 0x20, 64, 16, 16, 16, nullptr);
  f.all[kFontSmallText] = make_font(pack, "small_text", 0x20, 64, 8, 8, 8, nullptr);
  f.all[kFontKana] = make_font(pack, "kana", 0x8340, 96, 16, 32, 16, nullptr);
  f.all[kFontTitle] = make_font(pack, "title", 0x41, 28, 20, 32, 9, &kTitleWidths);
  f.all[kFontLargeDigit] = make_font(pack, "large_digit", 0x30, 10, 48, 80, 48, nullptr);
  f.all[kFontDigit] = make_font(pack, "digit", 0x30, 10, 24, 40, 24, nullptr);
  Font& kana = f.all[kFontKana];
  alias_glyph(kana, 0x8140, 87);  // ideographic space
  alias_glyph(kana, 0x815B, 88);  // long vowel mark
  alias_glyph(kana, 0x8160, 89);  // wave dash
  alias_glyph(kana, 0x819A, 90);  // black star
  alias_glyph(kana, 0x8199, 91);  // white star
  alias_glyph(f.all[kFontTitle], 0x2D, 26);  // "-" draws the "[" cell
  return f;
}

Fonts load_fonts(const Art& art) { return load_fonts(art.pack); }

}  // namespace qn
