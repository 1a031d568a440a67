/*
 * Checks the built-in art pack against its format: the exact set of sprite names, lookups, font
 * cells, some hand-picked rows, the band lists of every layer and the cells of the sheet table.
 * The tests share one pack, loaded by pack() on first use, and reach sprites by index or, through
 * by_name, by name. From there the data is a chain: a sprite record gives a range of layers, a
 * layer gives a range of band headers, a header gives a list of band entries, and an entry gives
 * the first of two neighbouring curve texels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "shooter/art/art.h"
#include "vector_art/shape/outline.h"
#include "vector_art/slug/noise.h"
#include "tests/support/test_dirs.h"

namespace qn {
namespace {

// The Art is a function-local static, so it is loaded at the first call and the returned reference
// stays valid across tests.
const ArtPack& pack() {
  static const Art art = load_art();
  return art.pack;
}

// Pads to at least three digits, so 7 gives "007", while 1000 would give four. Sixteen bytes hold
// any 32-bit int with its sign and the final NUL.
std::string num3(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "%03d", i);
  return b;
}

// Every name the pack must hold, written out from the groups of the format.
std::set<std::string> expected_names() {
  // The groups add up to the 350 sprites the tests count on: 13 add0, 14 enm0, 14 in the mixed
  // list, 24 from the sys0 ranges, 275 font cells and 10 shapes. A sprite added to the pack needs
  // its name here and the count changed below.
  std::set<std::string> n;
  // Both ends are included: range("enm0_", 1, 4) inserts enm0_001 to enm0_004.
  auto range = [&](const std::string& prefix, int a, int b) {
    for (int i = a; i <= b; ++i) n.insert(prefix + num3(i));
  };
  for (int i : {1, 8, 9}) n.insert("add0_" + num3(i));
  range("add0_", 16, 20);
  range("add0_", 24, 28);
  range("enm0_", 1, 4);
  range("enm0_", 16, 25);
  for (const char* s : {"etc0_001", "etc0_002", "etc0_extra00", "etc1_001", "etc2_001_character", "etc2_extra00",
                        "etc2_logo", "sys0_001", "sys0_002", "sys0_008", "sys0_032", "sys0_072", "sys0_073",
                        "sys0_extra00"})
    n.insert(s);
  range("sys0_", 16, 28);
  range("sys0_", 48, 54);
  range("sys0_", 64, 67);
  range("font/digit/", 0, 9);
  range("font/kana/", 0, 95);
  range("font/large_digit/", 0, 9);
  range("font/small_text/", 0, 63);
  range("font/strip/", 0, 2);
  range("font/text/", 0, 63);
  range("font/title/", 0, 27);
  for (const char* s : {"backdrop", "char_cursor", "grid_line", "hexagon", "menu_cursor", "name_cursor", "screen",
                        "shockwave", "title_line", "weapon_bar"})
    n.insert(std::string("shape/") + s);
  return n;
}

// find_sprite sets an index on a miss too, and that index can equal sprite_count, so found has to
// be checked before the index is used.
const SpriteRecord& by_name(const std::string& name) {
  SpriteLookup l = find_sprite(pack(), name);
  QN_CHECK(l.found, "sprite missing in test");
  return pack().sprite(l.index);
}

// Copies the 8 bytes out rather than casting the byte pointer, which keeps clear of alignment and
// aliasing rules. Widening i to size_t first keeps the byte offset from wrapping in 32 bits.
BandTexel band(uint32_t i) {
  BandTexel t;
  std::memcpy(&t, pack().bands.data + size_t(i) * 8, 8);
  return t;
}

CurveTexel curve(uint32_t i) {
  CurveTexel t;
  std::memcpy(&t, pack().curves.data + size_t(i) * 16, 16);
  return t;
}

TEST(BuiltinPack, ValidatesAndHoldsExactlyTheNames) {
  std::span<const uint8_t> blob = builtin_art_blob();
  EXPECT_EQ(reinterpret_cast<uintptr_t>(blob.data()) % 16, 0u);
  EXPECT_EQ(blob.size() % 16, 0u);
  ASSERT_TRUE(parse_art_pack(blob).ok());
  std::set<std::string> names;
  std::string prev;
  for (uint32_t i = 0; i < pack().sprite_count; ++i) {
    std::string n(sprite_name(pack(), i));
    // The strict comparison rejects a repeated name as well as a misplaced one. The set alone
    // would merge repeats without a trace.
    if (i > 0) {
      EXPECT_LT(prev, n) << "table sorted, names unique";
    }
    prev = n;
    names.insert(n);
  }
  EXPECT_EQ(pack().sprite_count, 350u);
  EXPECT_EQ(names, expected_names());
}

TEST(BuiltinPack, LookupsOfTheFormat) {
  SpriteLookup screen = find_sprite(pack(), "shape/screen");
  EXPECT_TRUE(screen.found);
  // A miss gives the place where the name would be inserted. "shape/" sorts just before the first
  // name that it begins, shape/backdrop, and "\x7f" sorts after every name, which gives the sprite
  // count, 350.
  SpriteLookup prefix = find_sprite(pack(), "shape/");
  EXPECT_FALSE(prefix.found);
  EXPECT_EQ(prefix.index, find_sprite(pack(), "shape/backdrop").index);
  SpriteLookup last = find_sprite(pack(), "\x7f");
  EXPECT_FALSE(last.found);
  EXPECT_EQ(last.index, 350u);
  EXPECT_TRUE(pattern_sprite(pack(), "add0", 1).has_value());
  EXPECT_EQ(sprite_name_of(pack(), *pattern_sprite(pack(), "enm0", 16)), "enm0_016");
  EXPECT_FALSE(pattern_sprite(pack(), "etc2", 1).has_value());   // a special pattern, no own sprite
  EXPECT_FALSE(pattern_sprite(pack(), "sys0", 1000).has_value());  // "sys0_1000", four digits
}

TEST(BuiltinPack, FontCellsAndBlankGlyphs) {
  struct Font {
    const char* name;
    int cells;
    float w, h;
  };
  const Font fonts[] = {{"digit", 10, 24, 40},     {"kana", 96, 16, 32},      {"large_digit", 10, 48, 80},
                        {"small_text", 64, 8, 8},  {"strip", 3, 128, 16},     {"text", 64, 16, 16},
                        {"title", 28, 20, 32}};
  // These cells hold no ink. They keep the cell size of their font but have no layers and a box of
  // four zeros.
  const std::set<std::string> blank = {"font/kana/063", "font/kana/087", "font/kana/092", "font/kana/093",
                                       "font/kana/094", "font/kana/095", "font/small_text/000", "font/text/000",
                                       "font/title/027"};
  for (const Font& f : fonts)
    for (int i = 0; i < f.cells; ++i) {
      std::string n = std::string("font/") + f.name + "/" + num3(i);
      const SpriteRecord& r = by_name(n);
      EXPECT_EQ(r.cell[0], f.w) << n;
      EXPECT_EQ(r.cell[1], f.h) << n;
      EXPECT_EQ(r.anchor[0], 0) << n;
      EXPECT_EQ(r.anchor[1], 0) << n;
      if (blank.count(n)) {
        EXPECT_EQ(r.layer_count, 0u) << n;
        for (float b : r.bounds) EXPECT_EQ(b, 0) << n;
      } else {
        EXPECT_GT(r.layer_count, 0u) << n;
        // Ink stays inside the glyph cell; descenders may reach a little below.
        EXPECT_GE(r.bounds[0], -1) << n;
        EXPECT_GE(r.bounds[1], -1) << n;
        // The anchor is at 0,0, so bounds can be compared with the cell directly: a 24 by 40 digit
        // may reach 25 to the right and 41.5 down.
        EXPECT_LE(r.bounds[2], f.w + 1) << n;
        EXPECT_LE(r.bounds[3], f.h + 1.5f) << n;
      }
    }
}

TEST(BuiltinPack, TellingRows) {
  const SpriteRecord& ch = by_name("etc2_001_character");
  EXPECT_EQ(ch.flags, SPRITE_FLAG_BITMAP);
  EXPECT_EQ(ch.layer_count, 0u);
  EXPECT_EQ(ch.bitmap_pos[0], 1);
  EXPECT_EQ(ch.bitmap_pos[1], 1);
  EXPECT_EQ(ch.bitmap_size[0], 55);
  EXPECT_EQ(ch.bitmap_size[1], 112);
  // The box is as large as the bitmap, one unit to a pixel: -160 to -105 is 55 wide and -56 to 56
  // is 112 high.
  const float bounds[4] = {-160, -56, -105, 56};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ch.bounds[i], bounds[i]);
  // The bitmap holds a picture, premultiplied, with an empty border.
  uint32_t opaque = 0;
  // The 55 by 112 picture starts at 1,1, so with one texel of border on each side the area runs
  // over columns 0 to 56 and rows 0 to 113.
  for (int y = 0; y < 114; ++y)
    for (int x = 0; x < 57; ++x) {
      const uint8_t* t = pack().bitmaps.data + (size_t(y) * BITMAP_W + x) * 4;
      const bool border = x == 0 || y == 0 || x == 56 || y == 113;
      if (border) {
        EXPECT_EQ(t[3], 0) << x << "," << y;
      }
      // With premultiplied alpha no colour channel may exceed alpha. On the border, where alpha is
      // 0, this also forces the colour to 0.
      for (int c = 0; c < 3; ++c) EXPECT_LE(t[c], t[3]);
      opaque += t[3] == 255;
    }
  // More than a fifth of the 6160 pixels, 1232, must be fully opaque, so an empty or nearly empty
  // bitmap fails.
  EXPECT_GT(opaque, 55u * 112 / 5);

  for (uint32_t i = 0; i < pack().sprite_count; ++i) {
    std::string n(sprite_name(pack(), i));
    const SpriteRecord& r = pack().sprite(i);
    const bool max = n == "add0_008" || n == "add0_009" || n == "add0_025";
    EXPECT_EQ(r.compose, max ? 1u : 0u) << n;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    const bool mark = n.rfind("add0_", 0) == 0 || n == "sys0_002";
    // Comparing the masked value with 1 works only while SPRITE_FLAG_MARK is the lowest bit.
    EXPECT_EQ(r.flags & SPRITE_FLAG_MARK, mark ? 1u : 0u) << n;
    if (n != "etc2_001_character") {
      EXPECT_EQ(r.flags & SPRITE_FLAG_BITMAP, 0u) << n;
    }
    if (n.rfind("shape/", 0) == 0) {
      EXPECT_EQ(r.cell[0], 0) << n;
      EXPECT_EQ(r.anchor[1], 0) << n;
    }
  }

  const SpriteRecord& flare = by_name("add0_027");
  ASSERT_EQ(flare.layer_count, 1u);
  const LayerRecord& fl = pack().layers[flare.first_layer];
  EXPECT_EQ(fl.kind_flags, PAINT_RADIAL | FLAG_NOISE);
  EXPECT_FLOAT_EQ(fl.noise[0], 0.045f);
  EXPECT_EQ(fl.noise[1], 3);
  EXPECT_EQ(fl.noise[2], 7);
  EXPECT_FLOAT_EQ(fl.noise[3], 2.6f);
  EXPECT_EQ(fl.noise_origin[0], 32);
  EXPECT_EQ(fl.noise_origin[1], 32);
  // lattice_base counts 16-byte texels and a layer slot is 8 of them. The lattice must start on a
  // slot boundary and end within the pack's slots, which also keeps the memcmp below inside the
  // layer image.
  ASSERT_EQ(fl.lattice_base % 8, 0u);
  ASSERT_LE(fl.lattice_base / 8 + LATTICE_SLOTS, pack().layer_slots);
  auto lattice = noise_lattice(7);
  EXPECT_EQ(std::memcmp(pack().layer_image.data + size_t(fl.lattice_base) * 16, lattice.data(), sizeof lattice), 0);

  const SpriteRecord& shard = by_name("sys0_008");
  uint32_t combined = 0;
  for (uint32_t j = 0; j < shard.layer_count; ++j)
    combined += pack().layers[shard.first_layer + j].kind_flags == (PAINT_LINEAR | FLAG_COMBINE);
  EXPECT_EQ(combined, 1u);
}

// Every layer's bands are in the format: counts within limits, lists in
// range and sorted, pairs never split across a row.
TEST(BuiltinPack, EveryLayerIsWellBanded) {
  const uint32_t curve_texels = pack().curves.rows * CURVE_W, band_texels = pack().bands.rows * BAND_W;
  for (uint32_t s = 0; s < pack().sprite_count; ++s) {
    const SpriteRecord& r = pack().sprite(s);
    // Checked with ASSERT because the loop below indexes the layers with these numbers.
    ASSERT_LE(r.first_layer + r.layer_count, pack().layer_slots);
    for (uint32_t j = 0; j < r.layer_count; ++j) {
      const LayerRecord& l = pack().layers[r.first_layer + j];
      const bool stroke = l.kind_flags & FLAG_STROKE;
      ASSERT_GE(l.hbands, 1u);
      ASSERT_LE(l.hbands, 32u);
      ASSERT_GE(l.vbands, 1u);
      ASSERT_LE(l.vbands, 32u);
      // The scale turns a distance across the box into a band number: 8 vertical bands over a
      // width of 64 give 0.125. The floor of 0.001 avoids dividing by zero for a shape without
      // width, such as a vertical line.
      EXPECT_FLOAT_EQ(l.band_scale[0], l.vbands / std::max(l.bbox[2] - l.bbox[0], 0.001f));
      // The headers of the horizontal bands come first and those of the vertical bands follow, so
      // b < hbands tells them apart. In a header x is the number of entries and y the index where
      // they start.
      for (uint32_t b = 0; b < l.hbands + l.vbands; ++b) {
        BandTexel h = band(l.band_base + b);
        // A fill band must have room for twice its count and a stroke band for its count once: a
        // fill header with y 100 and x 5 needs texels 100 to 109. The 64-bit sum cannot wrap past
        // the limit.
        ASSERT_LE(uint64_t(h.y) + (stroke ? 1 : 2) * uint64_t(h.x), band_texels);
        float prev = INFINITY;
        for (uint32_t k = 0; k < h.x; ++k) {
          uint32_t ci = band(h.y + k).x;
          ASSERT_LT(ci + 1, curve_texels);
          // A curve occupies texels ci and ci + 1, so one that started in the last column would
          // continue in the next row.
          ASSERT_NE(ci % CURVE_W, CURVE_W - 1);
          if (!stroke) {
            CurveTexel a = curve(ci), c = curve(ci + 1);
            // The first texel holds two control points and the second starts with the third.
            // Entries are ordered by the curve's largest x in horizontal bands and largest y in
            // vertical ones, never rising: 9, 9, 4 passes and 4, 9 fails. Starting from infinity
            // lets the first entry pass.
            float key = b < l.hbands ? std::max({a.x, a.z, c.x}) : std::max({a.y, a.w, c.y});
            EXPECT_LE(key, prev);
            prev = key;
          }
        }
      }
    }
  }
}

// Sheet sprites carry the cell and anchor of the sheet table and stay inside
// that cell.
TEST(BuiltinPack, SheetSpritesFitTheirTableCells) {
  std::ifstream f(test::source_dir() / "art" / "sheet_patterns.tsv");
  ASSERT_TRUE(f.good());
  std::string line;
  std::getline(f, line);
  int checked = 0;
  while (std::getline(f, line)) {
    std::vector<std::string> c;
    std::stringstream ls(line);
    for (std::string v; std::getline(ls, v, '\t');) c.push_back(v);
    // Columns 6 to 9 are converted to numbers below, so a shorter row has to stop the test here.
    ASSERT_GE(c.size(), 10u);
    const std::string& name = c[2];
    // A row named "-" has no sprite to look up, and the logo is held to a fixed box after the loop
    // instead.
    if (name == "-" || name == "etc2_logo") continue;
    const float cw = std::stof(c[6]), ch = std::stof(c[7]), ax = std::stof(c[8]), ay = std::stof(c[9]);
    const SpriteRecord& r = by_name(name);
    EXPECT_EQ(r.cell[0], cw) << name;
    EXPECT_EQ(r.cell[1], ch) << name;
    EXPECT_EQ(r.anchor[0], ax) << name;
    EXPECT_EQ(r.anchor[1], ay) << name;
    // Bounds are measured from the anchor, so the cell spans -ax to cw - ax: a cell 64 wide with
    // its anchor at 32 allows -32 to 32, plus half a unit of slack.
    EXPECT_GE(r.bounds[0], -ax - 0.5f) << name;
    EXPECT_GE(r.bounds[1], -ay - 0.5f) << name;
    EXPECT_LE(r.bounds[2], cw - ax + 0.5f) << name;
    EXPECT_LE(r.bounds[3], ch - ay + 0.5f) << name;
    EXPECT_GT(r.layer_count, 0u) << name;
    ++checked;
  }
  // Without a minimum, a table cut down to its header would pass with nothing checked.
  EXPECT_GE(checked, 60);
  const SpriteRecord& logo = by_name("etc2_logo");
  EXPECT_GE(logo.bounds[0], -160);
  EXPECT_LE(logo.bounds[2], 160);
  EXPECT_GE(logo.bounds[1], -56);
  EXPECT_LE(logo.bounds[3], 56);
}

}  // namespace
}  // namespace qn
