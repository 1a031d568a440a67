#pragma once
// The six fonts whose glyphs are art-pack sprites, and the texts that actors
// with a Text sprite draw.
#include <cstdint>
#include <string>

namespace qn {

struct Art;

struct Font {
  std::uint32_t first_sprite = 0;  // sprite id of the first glyph
  std::uint16_t glyph_count = 0;
  std::uint8_t first_code = 0;     // code of the first glyph
  float advance = 0;
  float line_height = 0;
};

struct Fonts {
  Font text;        // 64 glyphs from " ", advance 16, line 16
  Font small_text;  // 64 glyphs from " ", advance 8, line 8
  Font kana;
  Font title;
  Font large_digit;
  Font digit;
};

// Built from the art pack's font sprites.
Fonts load_fonts(const Art& art);

// One entry of the game state's actor_texts: a Shift_JIS byte string and
// the number of the font (order of Fonts) it is drawn in.
struct ActorText {
  std::string bytes;
  std::uint8_t font = 0;
};

}  // namespace qn
