#pragma once
// The six bitmap fonts whose glyphs are art-pack sprites, and the texts that
// actors with a Text sprite draw. Texts are Shift_JIS byte strings.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qn {

struct Art;
struct ArtPack;

struct Glyph {
  std::uint32_t present = 0;  // 1 when the pack has the cell's sprite
  std::uint32_t sprite = 0;   // meaningful only when present
};

struct Font {
  // Cell i draws sprite "font/<name>/<i, three digits>".
  std::vector<Glyph> glyphs;
  // (from, to) codes: `from` draws the cell of `to`; first match wins.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> aliases;
  const std::array<float, 28>* widths = nullptr;  // per-cell advance of cells 0..27
  float advance = 0;
  float line_height = 0;
  float space = 0;  // advance of the byte 0x20
  // Code of cell 0; 256 or more makes a two-byte font (big-endian pairs).
  std::uint16_t first_code = 0;
};

// Indices of Fonts::all and of ActorText::font.
enum FontIndex : std::uint8_t {
  kFontText = 0,
  kFontSmallText = 1,
  kFontKana = 2,
  kFontTitle = 3,
  kFontLargeDigit = 4,
  kFontDigit = 5,
};

struct Fonts {
  std::array<Font, 6> all;

  Font& text() { return all[kFontText]; }
  Font& small_text() { return all[kFontSmallText]; }
  Font& kana() { return all[kFontKana]; }
  Font& title() { return all[kFontTitle]; }
  Font& large_digit() { return all[kFontLargeDigit]; }
  Font& digit() { return all[kFontDigit]; }
  const Font& text() const { return all[kFontText]; }
  const Font& small_text() const { return all[kFontSmallText]; }
  const Font& kana() const { return all[kFontKana]; }
  const Font& title() const { return all[kFontTitle]; }
  const Font& large_digit() const { return all[kFontLargeDigit]; }
  const Font& digit() const { return all[kFontDigit]; }
};

// Per-cell advance of the title font: A..Z, then cells 26 and 27.
extern const std::array<float, 28> kTitleWidths;

// A font of `count` cells from the (UTF-8) character `first_character`. A
// space of 0 or less means the normal advance. Missing sprites leave their
// cell absent.
Font make_font(const ArtPack& pack, std::string_view name, std::string_view first_character,
               std::uint32_t count, float advance, float line_height, float space,
               const std::array<float, 28>* widths);
// Lets the (UTF-8) character draw cell `cell`.
void alias_glyph(Font& font, std::string_view character, std::uint16_t cell);

// The six fonts from the art pack's font sprites; never fails.
Fonts load_fonts(const ArtPack& pack);
Fonts load_fonts(const Art& art);

// One entry of the game state's actor_texts: a Shift_JIS byte string and
// the font (FontIndex) it is drawn in.
struct ActorText {
  std::string bytes;
  std::uint8_t font = 0;
};

}  // namespace qn
