/*
 * Checks the glyph tables that load_fonts and make_font build from an art pack: cell counts, first
 * codes, spacing, aliases and which cells found a sprite. An empty pack still gives tables of full
 * size with their glyphs marked as not present, so just the sprite lookup test builds a pack, in
 * memory.
 */
#include "shooter/game/text/fonts.h"

#include <gtest/gtest.h>

#include <vector>

#include "vector_art/lib/art_pack.h"

namespace qn {
namespace {

// A pack holding only the named sprites.
struct SmallPack {
  // Builds a pack from default sprite records and parses it back. If parsing fails, the test is
  // marked as failed and pack stays empty.
  explicit SmallPack(const std::vector<std::string>& names) {
    std::vector<NamedSprite> sprites;
    for (const std::string& n : names) sprites.push_back(NamedSprite{n, SpriteRecord{}});
    blob = build_art_pack({}, {}, {}, {}, {}, sprites);
    ParsedArtPack parsed = parse_art_pack(blob);
    EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : parsed.error().display());
    if (parsed.ok()) pack = parsed.value();
  }
  std::vector<std::uint8_t> blob;
  ArtPack pack;
};

TEST(LoadFonts, TableOfTheSixFonts) {
  const Fonts f = load_fonts(ArtPack{});
  struct Row {
    FontIndex index;
    std::size_t cells;
    std::uint16_t first;
    float advance, line, space;
  };
  const Row rows[] = {
      {kFontText, 64, 0x20, 16, 16, 16},  {kFontSmallText, 64, 0x20, 8, 8, 8},
      {kFontKana, 96, 0x8340, 16, 32, 16}, {kFontTitle, 28, 0x41, 20, 32, 9},
      {kFontLargeDigit, 10, 0x30, 48, 80, 48}, {kFontDigit, 10, 0x30, 24, 40, 24},
  };
  for (const Row& r : rows) {
    const Font& font = f.all[r.index];
    EXPECT_EQ(font.glyphs.size(), r.cells) << int(r.index);
    EXPECT_EQ(font.first_code, r.first) << int(r.index);
    EXPECT_EQ(font.advance, r.advance) << int(r.index);
    EXPECT_EQ(font.line_height, r.line) << int(r.index);
    EXPECT_EQ(font.space, r.space) << int(r.index);
    // Just the title font has a width for each cell; the others use the fixed advance.
    EXPECT_EQ(font.widths != nullptr, r.index == kFontTitle) << int(r.index);
    for (const Glyph& g : font.glyphs) EXPECT_EQ(g.present, 0u);  // empty pack
  }
  EXPECT_EQ((*f.title().widths)[0], 15.0f);
  // The widths are indexed by cell, counted from the first code: 0x41 + 22 is 0x57, the letter W.
  EXPECT_EQ((*f.title().widths)[22], 19.0f);  // W
}

TEST(LoadFonts, Aliases) {
  const Fonts f = load_fonts(ArtPack{});
  using A = std::vector<std::pair<std::uint16_t, std::uint16_t>>;
  // An alias sends a code outside the font's run to a cell inside it, written as first code plus
  // cell: 0x8140 uses cell 87.
  EXPECT_EQ(f.kana().aliases, (A{{0x8140, 0x8340 + 87},
                                 {0x815B, 0x8340 + 88},
                                 {0x8160, 0x8340 + 89},
                                 {0x819A, 0x8340 + 90},
                                 {0x8199, 0x8340 + 91}}));
  // The hyphen, 0x2D, uses cell 26, the one right after Z.
  EXPECT_EQ(f.title().aliases, (A{{0x2D, 0x41 + 26}}));
  EXPECT_TRUE(f.text().aliases.empty());
}

TEST(LoadFonts, CellsFindTheirSprites) {
  // Cell names end in a three-digit number, so "font/text/64" matches no cell; the 64 cells also
  // end at 063.
  SmallPack p({"font/kana/090", "font/text/000", "font/text/033", "font/text/64", "other"});
  const Fonts f = load_fonts(p.pack);
  ASSERT_EQ(p.pack.sprite_count, 5u);
  const FontIndex text = kFontText;
  EXPECT_EQ(f.all[text].glyphs[0].present, 1u);
  EXPECT_EQ(f.all[text].glyphs[33].present, 1u);
  EXPECT_EQ(f.all[text].glyphs[1].present, 0u);
  EXPECT_EQ(sprite_name(p.pack, f.all[text].glyphs[33].sprite), "font/text/033");
  EXPECT_EQ(sprite_name(p.pack, f.kana().glyphs[90].sprite), "font/kana/090");
  EXPECT_EQ(f.small_text().glyphs[0].present, 0u);  // another font's cell
}

// A space of 0 or -3 becomes the advance, 12. A cell count of 0 gives a font without glyphs.
TEST(MakeFont, NonPositiveSpaceMeansTheAdvance) {
  EXPECT_EQ(make_font(ArtPack{}, "x", " ", 2, 12, 12, 0, nullptr).space, 12.0f);
  EXPECT_EQ(make_font(ArtPack{}, "x", " ", 2, 12, 12, -3, nullptr).space, 12.0f);
  EXPECT_EQ(make_font(ArtPack{}, "x", " ", 0, 12, 12, 5, nullptr).glyphs.size(), 0u);
}

}  // namespace
}  // namespace qn
