/*
 * Draws and measures text with fonts whose cells are all filled in, so each drawn sprite id names
 * its font and cell. Text bytes become cells, which move a pen; new lines, colour codes and a
 * glyph limit steer it on the way. The draw helper reduces the canvas to plain records that the
 * tables compare exactly, order included. Measuring is checked with its own table and then against
 * drawing, and the last test feeds score file names through the same path.
 */
#include "shooter/game/text/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shooter/game/score_table/score_table.h"
#include "shooter/game/text/fonts.h"
#include "vector_art/lib/art_pack.h"

namespace qn {
namespace {

// Every font with every cell present (sprite id = cell index + 1000 x font),
// so a drawn item tells which cell of which font it is.
Fonts full_fonts() {
  Fonts f = load_fonts(ArtPack{});
  // Id 2001 is cell 1 of font 2. The ids stay unique as long as a font has at most 1000 cells.
  for (std::size_t k = 0; k < f.all.size(); ++k)
    for (std::size_t i = 0; i < f.all[k].glyphs.size(); ++i)
      f.all[k].glyphs[i] = Glyph{1, static_cast<std::uint32_t>(1000 * k + i)};
  return f;
}

// One glyph as drawn: cell id, pen position and colour. Positions are compared exactly, which
// works because the pen moves by whole units.
struct Drawn {
  std::uint32_t sprite;
  float x, y;
  std::uint32_t color;
  friend bool operator==(const Drawn&, const Drawn&) = default;
};

// Lets a failed comparison print the glyphs. std::hex sticks to the stream, so it is set back to
// decimal for the numbers that follow.
std::ostream& operator<<(std::ostream& os, const Drawn& d) {
  return os << "{" << d.sprite << " @" << d.x << "," << d.y << " " << std::hex << d.color << std::dec << "}";
}

// Draws one text on a fresh canvas, by default from (10, 20). The additive blend and the scale of
// 1 are checked on each glyph here, so the tables need not repeat them.
std::vector<Drawn> draw(const Font& font, std::string_view text, std::uint32_t max = kNoLimit,
                        const Palette* palette = nullptr, std::uint32_t color = 0xFF123456u,
                        float x = 10, float y = 20) {
  Canvas c;
  draw_text(font, c, x, y, text, palette, color, max, BlendMode::Additive);
  std::vector<Drawn> out;
  for (const DrawItem& item : c.items) {
    const auto& s = std::get<SpriteItem>(item);
    EXPECT_EQ(s.blend, BlendMode::Additive);
    EXPECT_EQ(s.transform.m[0], 1.0f);
    EXPECT_EQ(s.transform.m[4], 1.0f);
    out.push_back({s.sprite, s.transform.tx(), s.transform.ty(), s.color});
  }
  return out;
}

using std::string_literals::operator""s;

TEST(DrawText, Table) {
  const Fonts f = full_fonts();
  const std::uint32_t C = 0xFF123456u;
  // First sprite id of the text, kana and title fonts. In the text font a byte's cell is its value
  // less 0x20, so 'A' is T + 33; the title font starts with 'A' at cell 0.
  const std::uint32_t T = 0, K = 2000, Ti = 3000;
  struct Case {
    const char* what;
    FontIndex font;
    // A std::string and not a C string, because one case carries a zero byte inside the text.
    std::string text;
    std::uint32_t max;
    std::vector<Drawn> want;
  };
  const Case cases[] = {
      {"three letters", kFontText, "ABC", kNoLimit,
       {{T + 33, 10, 20, C}, {T + 34, 26, 20, C}, {T + 35, 42, 20, C}}},
      {"new line returns the pen", kFontText, "AB\nC", kNoLimit,
       {{T + 33, 10, 20, C}, {T + 34, 26, 20, C}, {T + 35, 10, 36, C}}},
      {"title widths and the hyphen alias", kFontTitle, "I-W", kNoLimit,
       {{Ti + 8, 10, 20, C}, {Ti + 26, 17, 20, C}, {Ti + 22, 24, 20, C}}},
      {"title blank is 9", kFontTitle, "A B", kNoLimit, {{Ti + 0, 10, 20, C}, {Ti + 1, 34, 20, C}}},
      {"a digit in title only advances", kFontTitle, "7A", kNoLimit, {{Ti + 0, 30, 20, C}}},
      {"lower case in text only advances", kFontText, "aB", kNoLimit, {{T + 34, 26, 20, C}}},
      {"control byte is a glyph code", kFontText, "\x01" "A", kNoLimit, {{T + 33, 26, 20, C}}},
      {"maximum 3 stops at the blank", kFontText, "AB CD", 3, {{T + 33, 10, 20, C}, {T + 34, 26, 20, C}}},
      {"maximum 0 draws nothing", kFontText, "AB", 0, {}},
      {"maximum 1 draws one", kFontText, "AB", 1, {{T + 33, 10, 20, C}}},
      {"maximum above the cap is no limit", kFontText, "AB", 0x80000000u,
       {{T + 33, 10, 20, C}, {T + 34, 26, 20, C}}},
      {"byte 0 ends the text", kFontText, "A\0B"s, kNoLimit, {{T + 33, 10, 20, C}}},
      {"single @ is a glyph", kFontText, "@A", kNoLimit, {{T + 32, 10, 20, C}, {T + 33, 26, 20, C}}},
      {"@@ at the end draws nothing more", kFontText, "A@@", kNoLimit, {{T + 33, 10, 20, C}}},
      {"new lines are not counted", kFontText, "A\n\nB", 2, {{T + 33, 10, 20, C}, {T + 34, 10, 52, C}}},
      {"kana: a, ideographic space, a", kFontKana, "\x83\x41\x81\x40\x83\x41", kNoLimit,
       {{K + 1, 10, 20, C}, {K + 87, 26, 20, C}, {K + 1, 42, 20, C}}},
      {"kana: odd trailing byte advances only", kFontKana, "\x83\x41\x83", kNoLimit, {{K + 1, 10, 20, C}}},
      {"kana: ASCII pairs up and misses", kFontKana, "AB\x83\x42", kNoLimit, {{K + 2, 26, 20, C}}},
      {"kana: stars and the long mark", kFontKana, "\x81\x9A\x81\x99\x81\x5B\x81\x60", kNoLimit,
       {{K + 90, 10, 20, C}, {K + 91, 26, 20, C}, {K + 88, 42, 20, C}, {K + 89, 58, 20, C}}},
      {"kana pair then a colour code", kFontKana, "\x83\x41@@1\x83\x42", kNoLimit,
       {{K + 1, 10, 20, C}, {K + 2, 26, 20, 0xFF0000FFu}}},
      {"large digits", kFontLargeDigit, "09", kNoLimit, {{4000, 10, 20, C}, {4009, 58, 20, C}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(draw(f.all[c.font], c.text, c.max), c.want);
  }
}

TEST(DrawText, ColourCodes) {
  const Fonts f = full_fonts();
  const std::uint32_t C = 0xFF123456u;
  // The viewer's sample: the blank after the last "@@" is consumed by it.
  const auto d = draw(f.text(), "@@4GREEN @@2RED @@5CYAN @@9GREY@@ WHITE");
  // The blanks in front of "@@" put no sprite on the canvas, so the letters alone count: 21. The
  // checks below index up to 16, hence the assert.
  ASSERT_EQ(d.size(), 5u + 3 + 4 + 4 + 5);
  EXPECT_EQ(d[0].color, 0xFF00FF00u);
  EXPECT_EQ(d[5].color, 0xFFFF0000u);
  EXPECT_EQ(d[8].color, 0xFF00FFFFu);
  EXPECT_EQ(d[12].color, 0xFFAAAAAAu);
  EXPECT_EQ(d[16].color, C);
  EXPECT_EQ(d[16].x, d[15].x + 16);  // WHITE right after GREY
  EXPECT_EQ(d[16].sprite, 'W' - 0x20u);

  // A caller palette; an entry with alpha 0 hides glyphs while the pen moves.
  Palette pal{};
  pal[1] = 0x80FFFFFFu;
  // The pen advances 16 for each letter and nothing for a code: A at 10, B at 26, the hidden C at
  // 42 and D at 58. Entry 0 is hidden because the palette was zeroed.
  const auto p = draw(f.text(), "A@@1B@@0C@@xD", kNoLimit, &pal);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0], (Drawn{33, 10, 20, C}));
  EXPECT_EQ(p[1], (Drawn{34, 26, 20, 0x80FFFFFFu}));
  EXPECT_EQ(p[2], (Drawn{36, 58, 20, C}));  // "@@x" brings the default colour back

  // Palette entry 6 of the default table repeats entry 3.
  EXPECT_EQ(kDefaultPalette[6], kDefaultPalette[3]);
}

TEST(DrawText, MissingGlyphLeavesAGap) {
  Fonts f = full_fonts();
  // A default Glyph is not present. C must still be at 42, as if B had been drawn.
  f.text().glyphs['B' - 0x20] = Glyph{};
  EXPECT_EQ(draw(f.text(), "ABC"), (std::vector<Drawn>{{33, 10, 20, 0xFF123456u}, {35, 42, 20, 0xFF123456u}}));
}

TEST(MeasureText, Table) {
  const Fonts f = full_fonts();
  struct Case {
    FontIndex font;
    std::string text;
    TextSize want;
  };
  // The width is that of the widest line: "AB\nC" is 32 and not 48. Lines without a glyph give no
  // height by themselves, so "\n\n" is empty, while "\nA" counts the line above the A and is 32
  // high. Title widths add up per cell: A 15, blank 9 and B 13 make 37.
  const Case cases[] = {
      {kFontText, "ABC", {48, 16}},
      {kFontText, "AB\nC", {32, 32}},
      {kFontTitle, "I-W", {33, 32}},
      {kFontTitle, "AB\nC", {28, 64}},
      {kFontTitle, "A B", {37, 32}},
      {kFontTitle, "@@1AB", {28, 32}},
      {kFontTitle, "7", {20, 32}},  // outside the font: one advance
      {kFontKana, "\x83\x41\x83\x42@@1", {32, 32}},  // the code after a pair adds nothing
      {kFontKana, "\x83\x41\x83", {32, 32}},  // the odd byte pairs with 0 and advances
      {kFontText, "", {0, 0}},
      {kFontText, "\n\n", {0, 0}},
      {kFontText, "@@1@@2", {0, 0}},
      {kFontText, "AB\0CDEF"s, {32, 16}},
      {kFontText, "\nA", {16, 32}},
      {kFontSmallText, "A B", {24, 8}},
      {kFontDigit, "123", {72, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(measure_text(f.all[c.font], c.text), c.want);
  }
}

// Measuring and drawing take the text the same way: the last glyph's pen
// plus its advance is the measured width, for every font.
TEST(MeasureText, AgreesWithDrawing) {
  const Fonts f = full_fonts();
  // The samples are single lines ending in a drawn glyph. A blank at the end would widen the
  // measured text without leaving a sprite to compare with.
  const std::pair<FontIndex, std::string> cases[] = {
      {kFontText, "HELLO, WORLD"},        {kFontSmallText, "@@2RED@@ X"},
      {kFontTitle, "ISE-ONE WITH SMASHS"}, {kFontKana, "\x83\x41\x81\x40\x83\x94@@1\x83\x4F"},
      {kFontDigit, "0123456789"},
  };
  for (const auto& [font, text] : cases) {
    SCOPED_TRACE(text);
    // Starting at 0 makes the pen position of the last glyph equal to the width before it.
    const auto d = draw(f.all[font], text, kNoLimit, nullptr, 0xFF123456u, 0, 0);
    ASSERT_FALSE(d.empty());
    // Takes the font's thousands off the sprite id again, which leaves the cell to look up in the
    // width table.
    const std::uint16_t last = static_cast<std::uint16_t>(d.back().sprite % 1000);
    // Fonts without a width table advance by the same amount for each cell.
    const float adv = f.all[font].widths ? (*f.all[font].widths)[last] : f.all[font].advance;
    EXPECT_EQ(measure_text(f.all[font], text).width, d.back().x + adv);
  }
}

// A name read from a score file is text, never markup: the score screen's
// text draws a name "@@2" in the row's colour, as question marks.
TEST(DrawText, NamesFromScoreFilesAreNotMarkup) {
  const Fonts f = full_fonts();
  ScoreTable table = empty_score_table();
  default_scores(table);
  // The second name ends in "@@", which as markup would also swallow the character drawn after the
  // name.
  table.entries[2].name = {'@', '@', '2', 0};
  table.entries[3].name = {'A', '@', '@', 0};
  const ScoreScreenText t = score_screen_text(table, false);
  const auto d = draw(f.text(), t.text);
  // The default colour here stands in for the row's. Had "@@2" worked as a code, the glyphs after
  // it would carry a palette colour.
  for (const Drawn& g : d) EXPECT_EQ(g.color, 0xFF123456u);
  EXPECT_EQ(t.visible_length, t.text.size());
}

}  // namespace
}  // namespace qn
