/*
 * Follows the shapes from their table of points to the cooked sprites and on to the callback that
 * receives line shapes for analytic drawing. Cooked geometry is checked by banding the table's
 * points again and comparing the result with what the pack stores. A topology above 2 means a line
 * shape, stored as a stroke layer, and the rest are solid fills. Tests of the normal case share
 * one loaded Art, while those of a missing shape build a small pack without shape/grid_line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "shooter/art/art.h"
#include "vector_art/shape/outline.h"

namespace qn {
namespace {

const Art& art() {
  static const Art a = load_art();
  return a;
}

TEST(ShapeTable, RowsAsSpecified) {
  const auto& t = shape_defs();
  // The three arrays run in table order, and the list of ids in the next test relies on the same
  // order.
  const char* names[] = {"hexagon",  "menu_cursor", "title_line", "weapon_bar", "backdrop",
                         "name_cursor", "char_cursor", "shockwave", "grid_line", "screen"};
  const uint32_t topo[] = {3, 4, 3, 0, 0, 4, 0, 0, 4, 0};
  const size_t counts[] = {7, 8, 3, 4, 4, 2, 4, 3, 2, 4};
  for (size_t i = 0; i < SHAPE_COUNT; ++i) {
    EXPECT_STREQ(t[i].name, names[i]);
    EXPECT_EQ(t[i].topology, topo[i]) << names[i];
    EXPECT_EQ(t[i].points.size(), counts[i]) << names[i];
    // Only the hexagon, row 0, has width 4.
    EXPECT_EQ(t[i].width, i == 0 ? 4.0f : 1.0f);
  }
  EXPECT_EQ(t[0].points[1].x, 1.732051f);
  EXPECT_EQ(t[0].points[6].y, -2);
  EXPECT_EQ(t[7].points[0].y, -960);
  EXPECT_EQ(t[9].points[3].x, 640);
  EXPECT_EQ(t[4].points[2].y, 60);
}

TEST(ShapeSprites, CookedFromTheTablePoints) {
  const ArtPack& p = art().pack;
  // Entry i must be the sprite of table row i. The name comparison in the loop catches a list that
  // has fallen out of step.
  const uint32_t ids[] = {art().hexagon,     art().menu_cursor, art().title_line, art().weapon_bar,
                          art().backdrop,    art().name_cursor, art().char_cursor, art().shockwave,
                          art().grid_line,   art().screen};
  for (size_t i = 0; i < SHAPE_COUNT; ++i) {
    const ShapeDef& d = shape_defs()[i];
    EXPECT_EQ(sprite_name(p, ids[i]), std::string("shape/") + d.name);
    const SpriteRecord& r = p.sprite(ids[i]);
    ASSERT_EQ(r.layer_count, 1u) << d.name;
    const LayerRecord& l = p.layers[r.first_layer];
    const bool line = d.topology > 2;
    EXPECT_EQ(l.kind_flags, line ? FLAG_STROKE : PAINT_SOLID) << d.name;
    for (float c : l.color) EXPECT_EQ(c, 1.0f) << d.name;
    // Re-band the table's geometry and compare the layer's box and bands.
    Outline o = shape_to_outline(static_cast<Topology>(d.topology), &d.points[0].x, d.points.size());
    // The target starts empty, so curve k of this outline lies at texels 2k and 2k + 1. In the
    // pack the same curves sit at other indices, behind those of other sprites.
    CookTarget t;
    // The last argument follows the row's width: 0.25 for the hexagon and 1 for the others. It has
    // to match the value used in cooking for the box and band counts to agree exactly.
    LayerGeometry g = build_bands(t, o, 1 / d.width);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(l.bbox[k], g.bbox[k]) << d.name;
    EXPECT_EQ(l.hbands, g.hbands) << d.name;
    EXPECT_EQ(l.vbands, g.vbands) << d.name;
    // The curve texels the layer's bands name are the table's, in order.
    std::vector<uint32_t> cis;
    // Walks the horizontal and vertical headers in one go and gathers the curve index of each
    // entry.
    for (uint32_t b = 0; b < l.hbands + l.vbands; ++b) {
      BandTexel h;
      std::memcpy(&h, p.bands.data + size_t(l.band_base + b) * 8, 8);
      for (uint32_t k = 0; k < h.x; ++k) {
        BandTexel e;
        std::memcpy(&e, p.bands.data + size_t(h.y + k) * 8, 8);
        cis.push_back(e.x);
      }
    }
    // A curve that touches several bands is listed in each of them, so indices repeat. Sorting and
    // removing repeats turns 6, 4, 4, 6 into 4, 6, the storage order in which the curves can be
    // paired with the fresh ones.
    std::sort(cis.begin(), cis.end());
    cis.erase(std::unique(cis.begin(), cis.end()), cis.end());
    // A stroke stores one curve per edge of the outline, a fill one per entry in its curves.
    const size_t n = line ? o.edges.size() : o.curves.size();
    ASSERT_EQ(cis.size(), n) << d.name;
    for (size_t k = 0; k < n; ++k) {
      // Compares the 32 bytes of a curve, two texels of 16, bit for bit, so even a rounding
      // difference fails.
      EXPECT_EQ(std::memcmp(p.curves.data + size_t(cis[k]) * 16, &t.curves[2 * k], 32), 0) << d.name << " " << k;
    }
  }
}

TEST(AnalyticShapes, ExactlyTheFiveLineShapesInOrder) {
  std::vector<std::string> seen;
  // The callback must return void for the ASSERT inside it, and a failure there leaves the
  // callback but not the test.
  register_analytic_shapes(art().pack, [&](uint32_t id, Topology topo, std::span<const OutlinePoint> points) {
    seen.push_back(std::string(sprite_name(art().pack, id)));
    EXPECT_GT(static_cast<uint32_t>(topo), 2u);
    const SpriteRecord& r = art().pack.sprite(id);
    // Eligible: one solid white stroke layer.
    ASSERT_EQ(r.layer_count, 1u);
    const LayerRecord& l = art().pack.layers[r.first_layer];
    EXPECT_EQ(l.kind_flags, FLAG_STROKE);
    EXPECT_EQ(l.color[3], 1.0f);
    if (seen.back() == "shape/hexagon") {
      // Seven points make six sides, since the outline comes back to where it began.
      EXPECT_EQ(points.size(), 7u);
      EXPECT_EQ(points.front().y, points.back().y);
    }
  });
  // This is the order of the shape table. The pack sorts by name, which would put grid_line first.
  EXPECT_EQ(seen, (std::vector<std::string>{"shape/hexagon", "shape/menu_cursor", "shape/title_line",
                                             "shape/name_cursor", "shape/grid_line"}));
  // No fill shape is a stroke: none of them could be drawn analytically.
  for (uint32_t id : {art().weapon_bar, art().backdrop, art().char_cursor, art().shockwave, art().screen}) {
    EXPECT_EQ(art().pack.layers[art().pack.sprite(id).first_layer].kind_flags & FLAG_STROKE, 0u);
  }
}

// A pack like the built-in one but without shape/grid_line.
std::vector<uint8_t> pack_without_grid_line() {
  // The sprites get a name and nothing else, which is enough for code that only looks shapes up.
  std::vector<NamedSprite> sprites;
  for (const ShapeDef& d : shape_defs()) {
    // The conversion to std::string makes this compare characters and not pointers.
    if (std::string(d.name) == "grid_line") continue;
    NamedSprite s;
    s.name = std::string("shape/") + d.name;
    sprites.push_back(s);
  }
  return build_art_pack({}, {}, {}, {}, {}, sprites);
}

TEST(LoadArtDeathTest, MissingShapeOrBrokenPackEndsTheProgram) {
  std::vector<uint8_t> blob = pack_without_grid_line();
  // The statement runs in a child process, so its end does not stop the test program. The text is
  // a regular expression matched against the child's stderr, which is why the parentheses below
  // are escaped.
  EXPECT_DEATH(load_art_from(blob), "cooked shape");
  std::vector<uint8_t> broken = blob;
  broken[4] = 2;  // version 2
  EXPECT_DEATH(load_art_from(broken), "the built-in art pack is valid: FormatError\\(\"magic or version\"\\)");
}

TEST(AnalyticShapes, MissingSpriteIsSkipped) {
  std::vector<uint8_t> blob = pack_without_grid_line();
  const ArtPack p = parse_art_pack(blob).value();
  std::vector<std::string> seen;
  register_analytic_shapes(p, [&](uint32_t id, Topology, std::span<const OutlinePoint>) {
    seen.push_back(std::string(sprite_name(p, id)));
  });
  // The same pack ends the program in load_art_from. Here the absent line shape is passed over and
  // the other four keep their order.
  EXPECT_EQ(seen, (std::vector<std::string>{"shape/hexagon", "shape/menu_cursor", "shape/title_line",
                                             "shape/name_cursor"}));
}

TEST(LoadArt, IdsAreTheNamedSprites) {
  const Art& a = art();
  EXPECT_EQ(a.hexagon, find_sprite(a.pack, "shape/hexagon").index);
  EXPECT_EQ(a.screen, find_sprite(a.pack, "shape/screen").index);
  // shape_sprite takes the bare name, whereas find_sprite needs the "shape/" prefix.
  EXPECT_EQ(shape_sprite(a.pack, "weapon_bar"), a.weapon_bar);
  EXPECT_DEATH(shape_sprite(a.pack, "nothing"), "cooked shape");
  // Valid indices end at 349, and 350 is also what find_sprite gives for a miss past the last
  // name.
  EXPECT_DEATH(sprite_name_of(a.pack, 350), "index out of range");
}

}  // namespace
}  // namespace qn
