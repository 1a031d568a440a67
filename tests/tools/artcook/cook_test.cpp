/*
 * Checks the road from SVG text to a packed sprite at three depths: the curve fitting alone, the
 * reader's result for small documents, and the finished pack parsed back or drawn. The reader
 * tests wrap a fragment in a root element, write it to a temporary file and inspect the layers or
 * the error that comes back. The pack tests mostly build sprites by hand, so a failure there does
 * not involve the reader. The stroke test joins the two, going from SVG through the pack to
 * pixels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tools/artcook/cook.h"
#include "tools/artview/raster.h"

namespace qn::cook {
namespace {

// Evaluates the cubic directly from its four points, independently of the code under test. The sum
// is done in double and narrowed to float only at the end.
OutlinePoint cubic_at(OutlinePoint p0, OutlinePoint c1, OutlinePoint c2, OutlinePoint p3, double t) {
  double u = 1 - t;
  return {float(u * u * u * p0.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * p3.x),
          float(u * u * u * p0.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * p3.y)};
}

// Distance from a point to a quadratic, by dense sampling.
double distance_to(const std::vector<QuadCurve>& qs, OutlinePoint p) {
  double best = 1e9;
  for (const QuadCurve& q : qs)
    for (int i = 0; i <= 200; ++i) {
      // Each curve is tried at 201 places. The nearest sample can be farther than the true nearest
      // point but never meaningfully closer, so sampling makes the tolerance check slightly
      // stricter, not looser.
      double t = i / 200.0, u = 1 - t;
      double x = u * u * q.p1.x + 2 * u * t * q.p2.x + t * t * q.p3.x;
      double y = u * u * q.p1.y + 2 * u * t * q.p2.y + t * t * q.p3.y;
      best = std::min(best, std::hypot(x - p.x, y - p.y));
    }
  return best;
}

TEST(CubicToQuads, StaysWithinTheToleranceAndIsContinuous) {
  // An S-shaped cubic: its controls lie on opposite sides of the line between the ends, which one
  // quadratic cannot follow.
  const OutlinePoint p0{0, 0}, c1{30, -60}, c2{90, 60}, p3{120, 0};
  for (float tol : {1.0f, 0.05f}) {
    std::vector<QuadCurve> qs;
    cubic_to_quads(p0, c1, c2, p3, tol, qs);
    ASSERT_FALSE(qs.empty());
    EXPECT_EQ(qs.front().p1.x, 0);
    EXPECT_EQ(qs.back().p3.x, 120);
    for (size_t i = 1; i < qs.size(); ++i) {
      // Exact equality is meant: each piece has to start on the very point where the previous one
      // ended, or the outline would have a gap.
      EXPECT_EQ(qs[i].p1.x, qs[i - 1].p3.x);
      EXPECT_EQ(qs[i].p1.y, qs[i - 1].p3.y);
    }
    // The extra 1% and 0.0001 leave room for the sampling and for float rounding.
    for (int i = 0; i <= 100; ++i) EXPECT_LE(distance_to(qs, cubic_at(p0, c1, c2, p3, i / 100.0)), tol * 1.01 + 1e-4);
    if (tol < 1) {
      EXPECT_GT(qs.size(), 4u);
    }
  }
  // A cubic that is a quadratic needs one piece.
  std::vector<QuadCurve> one;
  // This is the quadratic with control (30, 30) raised to a cubic: two thirds of the way from (0,
  // 0) to it is (20, 20), and from (60, 0) it is (40, 20).
  cubic_to_quads({0, 0}, {20, 20}, {40, 20}, {60, 0}, 0.05f, one);
  EXPECT_EQ(one.size(), 1u);
}

class SvgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folder.
    dir_ = std::filesystem::temp_directory_path() / ("qn_artcook_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  Result<Sprite> read(const std::string& body, const std::string& root_attrs = "") {
    std::string path = (dir_ / "s.svg").string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before read_svg opens it. Each call overwrites the same file, which lets one test read many
    // bodies.
    std::ofstream(path) << "<?xml version=\"1.0\"?>\n<!-- a comment -->\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                           "xmlns:qn=\"urn:quenvar-plus:art\" "
                        << root_attrs << ">" << body << "</svg>";
    return read_svg(path, "test/sprite", fonts_);
  }
  std::filesystem::path dir_;
  FontSet fonts_;
};

TEST_F(SvgTest, RootAttributesAndSolidFills) {
  auto s = read("<path d='M0 0 L10 0 L10 10 Z' fill='#ff8000' fill-opacity='0.5'/>",
                "qn:cell='32 16' qn:anchor='16 8' qn:compose='max' qn:mark='1'");
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_EQ(s->cell[0], 32);
  EXPECT_EQ(s->anchor[1], 8);
  EXPECT_EQ(s->compose, COMPOSE_MAX);
  EXPECT_TRUE(s->mark);
  ASSERT_EQ(s->layers.size(), 1u);
  const Layer& l = s->layers[0];
  EXPECT_EQ(l.paint.kind, PAINT_SOLID);
  EXPECT_FLOAT_EQ(l.paint.color[0], 1);
  EXPECT_FLOAT_EQ(l.paint.color[1], 128 / 255.0f);
  EXPECT_FLOAT_EQ(l.paint.color[3], 0.5f);
  // Three lines, the closing one included.
  ASSERT_EQ(l.outline.curves.size(), 3u);
  // The curve added by Z, from (10, 10) back to the start.
  EXPECT_EQ(l.outline.curves[2].p3.x, 0);
  EXPECT_EQ(l.outline.curves[2].p1.y, 10);
}

TEST_F(SvgTest, PathCommandsAndTransforms) {
  // The transforms apply right to left, scale before translate: x becomes 2x + 5 and y becomes 2y
  // + 1. The lowercase commands are relative to the current point.
  auto s = read("<g transform='translate(5 1) scale(2)'>"
                "<path d='m1 1 h2 v2 q1 1 -1 1 t-1 -1 c0 -1 0 -1 0 -2 z' fill='white'/></g>");
  ASSERT_TRUE(s.ok()) << s.error();
  const auto& c = s->layers.at(0).outline.curves;
  // The h, v, q and t commands give one curve each and the cubic at least one more. How many it
  // splits into is left open, so the end is checked through back().
  ASSERT_GE(c.size(), 5u);
  // m1 1 -> (7, 3); h2 -> (11, 3); v2 -> (11, 7); q to (9, 9) with control (13, 9).
  EXPECT_EQ(c[0].p1.x, 7);
  EXPECT_EQ(c[0].p1.y, 3);
  EXPECT_EQ(c[0].p3.x, 11);
  EXPECT_EQ(c[1].p3.y, 7);
  EXPECT_EQ(c[2].p2.x, 13);
  EXPECT_EQ(c[2].p3.x, 9);
  EXPECT_EQ(c[2].p3.y, 9);
  // t reflects the control point: (9 - (13 - 9), 9 + (9 - 9)) = (5, 9), ends at (7, 7).
  EXPECT_EQ(c[3].p2.x, 5);
  EXPECT_EQ(c[3].p3.x, 7);
  // The path ends where it started.
  EXPECT_EQ(c.back().p3.x, 7);
  EXPECT_EQ(c.back().p3.y, 3);
}

TEST_F(SvgTest, GradientsStrokesAndExtensions) {
  auto s = read(
      "<defs><linearGradient id='l' gradientUnits='userSpaceOnUse' x1='0' y1='0' x2='0' y2='10'>"
      "<stop offset='0' stop-color='#000'/><stop offset='100%' stop-color='#fff' stop-opacity='0.5'/></linearGradient>"
      "<radialGradient id='r' cx='1' cy='2' r='3'><stop offset='0' stop-color='white'/></radialGradient></defs>"
      "<rect x='0' y='0' width='10' height='10' fill='url(#l)' stroke='#fff' stroke-width='2'/>"
      "<circle cx='0' cy='0' r='4' fill='url(#r)' transform='scale(2)' qn:noise='0.05 2 7 1.5' qn:noise-origin='3 4'/>"
      "<polygon points='0,0 8,0 4,6' fill='url(#l)' qn:stripe='url(#l)'/>");
  ASSERT_TRUE(s.ok()) << s.error();
  // Three shapes make four layers, because the rect's stroke becomes a layer of its own, right
  // after its fill.
  ASSERT_EQ(s->layers.size(), 4u);
  EXPECT_EQ(s->layers[0].paint.kind, PAINT_LINEAR);
  EXPECT_EQ(s->layers[0].paint.geom[3], 10);
  ASSERT_EQ(s->layers[0].paint.stops.size(), 2u);
  EXPECT_FLOAT_EQ(s->layers[0].paint.stops[1].rgba[3], 0.5f);
  EXPECT_EQ(s->layers[1].paint.kind, PAINT_SOLID);  // the stroke, cooked into fills
  EXPECT_GT(s->layers[1].outline.curves.size(), 16u);
  const Paint& r = s->layers[2].paint;
  EXPECT_EQ(r.kind, PAINT_RADIAL);
  // The circle's scale(2) reaches its gradient as well: centre (1, 2) becomes (2, 4) and radius 3
  // becomes 6.
  EXPECT_EQ(r.geom[0], 2);
  EXPECT_EQ(r.geom[1], 4);
  EXPECT_FLOAT_EQ(r.geom[2], 6);
  EXPECT_TRUE(r.noise);
  EXPECT_EQ(r.noise_params[2], 7);
  // Unlike the gradient, the noise origin is not scaled: the 4 stays 4.
  EXPECT_EQ(r.noise_origin[1], 4);
  // A stripe gradient is combined with the fill in one layer, its geometry going into geom2. Both
  // are the same gradient here, so geom2 ends at y = 10 too.
  EXPECT_TRUE(s->layers[3].paint.combine);
  EXPECT_EQ(s->layers[3].paint.geom2[3], 10);
}

TEST_F(SvgTest, ShapeTopologyCooksLikeTheRenderer) {
  auto s = read("<path d='M0 0 L10 0 M0 5 L10 5' fill='#fff' qn:topology='line-list' qn:half-width='0.5'/>");
  ASSERT_TRUE(s.ok()) << s.error();
  const Layer& l = s->layers.at(0);
  EXPECT_EQ(l.outline.kind, OutlineKind::Stroke);
  // Eight edges for two separate segments; the four points are taken in pairs, with no line
  // joining the first pair to the second.
  EXPECT_EQ(l.outline.edges.size(), 8u);
  EXPECT_EQ(l.half_width, 0.5f);
}

TEST_F(SvgTest, BadSourcesAreReported) {
  // One fault an entry: an arc command, an unknown element, an undefined gradient, an rgb()
  // colour, a group still open at the root's end, path data without a command letter, a skew and
  // an unknown topology.
  const char* bad[] = {"<path d='M0 0 A 5 5 0 0 1 10 10'/>", "<blink/>", "<path d='M0 0 L1 1' fill='url(#nope)'/>",
                       "<path d='M0 0 L1 1' fill='rgb(1,2,3)'/>", "<g><path d='M0 0 L1 1'/>", "<path d='0 0'/>",
                       "<path d='M0 0 L1 1' transform='skewX(3)'/>", "<path d='M0 0 L1 1' qn:topology='dots'/>"};
  for (const char* b : bad) EXPECT_FALSE(read(b).ok()) << b;
}

TEST_F(SvgTest, EmptySubpathsAreRefusedWithAText) {
  // Filled, stroked, or cooked as a topology: each once dereferenced an
  // empty subpath.
  const char* bad[] = {"<polygon points='' fill='#fff'/>",
                       "<polygon points='1 1' fill='#fff'/>",
                       "<polyline points='1 1' fill='none' stroke='#fff'/>",
                       "<polyline points='' fill='none' stroke='#fff' stroke-width='2'/>",
                       "<polygon points='3 4' fill='#fff' qn:topology='triangle-list'/>",
                       "<path d='M1 1' fill='#fff'/>",
                       "<path d='M1 1' fill='none' stroke='#fff'/>"};
  for (const char* b : bad) {
    auto r = read(b);
    ASSERT_FALSE(r.ok()) << b;
    // The wording is checked too, so that a refusal for some other reason does not pass.
    EXPECT_NE(r.error().find("no segment"), std::string::npos) << b << ": " << r.error();
  }
  // A lone move before a drawn subpath is dropped, the rest kept.
  auto ok = read("<path d='M5 5 M0 0 L10 0 L10 10 Z' fill='#fff'/>");
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ(ok->layers.size(), 1u);
}

// The stroke of an open polyline covers its rectangle fully: no piece cancels
// another.
TEST_F(SvgTest, StrokePiecesMergeInsteadOfCancelling) {
  auto s = read("<polyline points='0,0 20,0 20,20 0,20' fill='none' stroke='#fff' stroke-width='4'/>");
  ASSERT_TRUE(s.ok()) << s.error();
  auto blob = build_pack({*s});
  ASSERT_TRUE(blob.ok()) << blob.error();
  ParsedArtPack p = parse_art_pack(*blob);
  ASSERT_TRUE(p.ok());
  RasterView v;
  // One pixel a unit from (-4, -4) to (24, 24), which leaves a margin around the stroke's extent
  // of -2 to 22.
  v.x0 = -4, v.y0 = -4, v.width = 28, v.height = 28, v.scale = 1;
  RasterImage img = raster_sprite(p.value(), 0, v);
  // Takes sprite coordinates, which must lie inside the view. For (10, 0) that is column 14, row
  // 4, so the alpha byte is (4 * 28 + 14) * 4 + 3 = 507.
  auto alpha = [&](float x, float y) { return img.rgba[(size_t(y - v.y0) * img.width + size_t(x - v.x0)) * 4 + 3]; };
  EXPECT_GT(alpha(10, 0), 0.99f);   // along the first segment
  EXPECT_GT(alpha(20, 0), 0.99f);   // at the join
  EXPECT_GT(alpha(21, 10), 0.99f);  // second segment
  EXPECT_LT(alpha(10, 10), 0.01f);  // inside the open square: nothing
  EXPECT_LT(alpha(-3, 10), 0.01f);  // the open side
}

TEST(BuildPack, BitmapSpritesAreBakedWithABorder) {
  Sprite s;
  s.name = "pic";
  s.bitmap = true;
  // Position, then size: the rectangle runs from (-4, -2) to (4, 2).
  s.bitmap_rect[0] = -4, s.bitmap_rect[1] = -2, s.bitmap_rect[2] = 8, s.bitmap_rect[3] = 4;
  Layer l;
  // The same rectangle as an outline. Each side is a quadratic whose control point is the side's
  // midpoint, which makes it straight.
  l.outline.curves = {{{-4, -2}, {0, -2}, {4, -2}}, {{4, -2}, {4, 0}, {4, 2}}, {{4, 2}, {0, 2}, {-4, 2}},
                      {{-4, 2}, {-4, 0}, {-4, -2}}};
  l.paint.color[0] = 1, l.paint.color[1] = 0, l.paint.color[2] = 0, l.paint.color[3] = 0.5f;
  s.layers.push_back(l);
  Sprite dup = s;
  auto blob = build_pack({s, dup});
  EXPECT_FALSE(blob.ok());  // one name, two sources
  blob = build_pack({s});
  ASSERT_TRUE(blob.ok()) << blob.error();
  const ArtPack p = parse_art_pack(*blob).value();
  const SpriteRecord& r = p.sprite(0);
  EXPECT_EQ(r.flags, SPRITE_FLAG_BITMAP);
  EXPECT_EQ(r.layer_count, 0u);
  // The picture starts at texel 1, after a border one texel wide.
  EXPECT_EQ(r.bitmap_pos[0], 1);
  EXPECT_EQ(r.bitmap_size[1], 4);
  EXPECT_EQ(r.bounds[2], 4);
  // The layer was baked into the bitmap, so it takes no slot in the layer table.
  EXPECT_EQ(p.layer_slots, 0u);
  // Row 2, column 3 of the atlas; the picture covers columns 1 to 8 and rows 1 to 4.
  const uint8_t* t = p.bitmaps.data + (size_t(2) * BITMAP_W + 3) * 4;  // inside
  // Alpha 0.5 is 127.5 of 255, rounded up.
  EXPECT_EQ(t[3], 128);
  EXPECT_EQ(t[0], 128);  // premultiplied red
  EXPECT_EQ(p.bitmaps.data[3], 0);  // border texel (0, 0)
}

TEST(BuildPack, NoiseLayersShareOneLatticeASeed) {
  Sprite a;
  a.name = "a";
  for (int i = 0; i < 3; ++i) {
    Layer l;
    l.outline.curves = {{{0, 0}, {5, 0}, {10, 0}}, {{10, 0}, {5, 5}, {0, 0}}};
    l.paint.noise = true;
    // The third parameter is the seed: layers 0 and 1 use 7, layer 2 uses 9.
    l.paint.noise_params[0] = 0.1f, l.paint.noise_params[1] = 2, l.paint.noise_params[2] = i == 2 ? 9 : 7;
    a.layers.push_back(l);
  }
  auto blob = build_pack({a});
  ASSERT_TRUE(blob.ok());
  const ArtPack p = parse_art_pack(*blob).value();
  // Three layers and two lattices of 32 slots each, 67 in all; a lattice for every layer would
  // make it 99.
  EXPECT_EQ(p.layer_slots, 3u + 2 * 32);
  EXPECT_EQ(p.layers[0].lattice_base, p.layers[1].lattice_base);
  EXPECT_NE(p.layers[0].lattice_base, p.layers[2].lattice_base);
  // The first lattice follows directly after the three layer slots, and its base counts 8 units a
  // slot, giving 24.
  EXPECT_EQ(p.layers[0].lattice_base, 3u * 8);
  EXPECT_EQ(p.layers[0].kind_flags, FLAG_NOISE);
}

}  // namespace
}  // namespace qn::cook
