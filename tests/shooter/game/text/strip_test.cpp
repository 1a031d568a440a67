/*
 * Draws strips from a pack that holds one blank sprite and inspects the sprite items left on the
 * canvas. A strip maps a source rectangle in sheet coordinates onto a destination rectangle, and
 * each resulting item carries a clip rectangle local to the sprite, a transform, a colour and a
 * blend mode. The tests follow that mapping through tiling, scaling, the caller's transform and a
 * column offset, and end with the inputs that draw nothing.
 */
#include "shooter/game/text/strip.h"

#include <gtest/gtest.h>

#include <vector>

#include "vector_art/lib/art_pack.h"

namespace qn {
namespace {

// Builds a pack with a single sprite of the given name and parses it back. The record is left at
// its defaults, since the tests depend on the name being found and not on any artwork. The blob
// lives as long as the pack parsed from it. If parsing fails, the expectation reports it and pack
// stays empty.
struct OnePack {
  explicit OnePack(const char* name) {
    const std::vector<NamedSprite> sprites{NamedSprite{name, SpriteRecord{}}};
    blob = build_art_pack({}, {}, {}, {}, {}, sprites);
    ParsedArtPack parsed = parse_art_pack(blob);
    EXPECT_TRUE(parsed.ok());
    if (parsed.ok()) pack = parsed.value();
  }
  std::vector<std::uint8_t> blob;
  ArtPack pack;
};

// std::get throws when an item is not a sprite, so a strip that drew any other kind would fail the
// test.
std::vector<SpriteItem> items(const Canvas& c) {
  std::vector<SpriteItem> out;
  for (const DrawItem& d : c.items) out.push_back(std::get<SpriteItem>(d));
  return out;
}

// The sheet repeats every 256 units along x. A width of 768 gives three whole tiles; 300 gives one
// whole tile and a second one clipped to 300 - 256 = 44.
TEST(DrawStrip, TilesAlongThePeriod) {
  const OnePack p("etc0_extra00");
  struct Case {
    std::int16_t x1;
    std::vector<ClipRect> clips;  // sprite-local, per tile
  };
  // Band 208..256 with origin y 210: rows 208..256 of the sheet are -2..46.
  const Case cases[] = {
      {768, {{0, -2, 256, 46}, {0, -2, 256, 46}, {0, -2, 256, 46}}},
      {300, {{0, -2, 256, 46}, {0, -2, 44, 46}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x1);
    Canvas canvas;
    draw_strip(canvas, p.pack, kStripWarning, Transform::identity(), canvas_rect(0, 0, c.x1, 48),
               sheet_rect(0, 208, c.x1, 256), 0xC8FF4000u);
    const auto got = items(canvas);
    ASSERT_EQ(got.size(), c.clips.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].clip_rect, c.clips[i]) << i;
      EXPECT_EQ(got[i].color, 0xC8FF4000u);
      EXPECT_EQ(got[i].blend, BlendMode::Normal);
      EXPECT_FLOAT_EQ(got[i].transform.tx(), 256.0f * i);  // the tile's left edge
      EXPECT_FLOAT_EQ(got[i].transform.ty(), 2.0f);        // origin row 210 lands 2 below row 208
    }
  }
}

TEST(DrawStrip, ScalesAndAppliesTheCallerTransformAfter) {
  const OnePack p("font/strip/000");
  Canvas canvas;
  // Half size into a destination at (100, 50), then moved by (7, 9).
  draw_strip(canvas, p.pack, kStripResultBand, Transform::translation(7, 9), canvas_rect(100, 50, 164, 58),
             sheet_rect(0, 0, 128, 16), 0xFFFFFFFFu);
  const auto got = items(canvas);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FLOAT_EQ(got[0].transform.m[0], 0.5f);
  EXPECT_FLOAT_EQ(got[0].transform.m[4], 0.5f);
  EXPECT_FLOAT_EQ(got[0].transform.tx(), 107.0f);
  EXPECT_FLOAT_EQ(got[0].transform.ty(), 59.0f);
  EXPECT_EQ(got[0].clip_rect, (ClipRect{0, 0, 128, 16}));
}

TEST(DrawStrip, WeaponIconPicksItsColumn) {
  const OnePack p("etc2_extra00");
  Canvas canvas;
  // Icon 5 lies at sheet x 176..256 of the strip whose origin is x 96.
  draw_strip(canvas, p.pack, kStripWeaponIcons, Transform::identity(), canvas_rect(-16, 0, 64, 24),
             sheet_rect(176, 128, 256, 152), 0xFFFFFFFFu);
  const auto got = items(canvas);
  ASSERT_EQ(got.size(), 1u);
  // Local x is the sheet x less the origin: 176 - 96 = 80 and 256 - 96 = 160. The rows 128..152
  // become -1..23, so the origin row is 129.
  EXPECT_EQ(got[0].clip_rect, (ClipRect{80, -1, 160, 23}));
  // Sheet x 176 (local 80) lands on destination x -16.
  EXPECT_FLOAT_EQ(got[0].transform.apply(80, -1)[0], -16.0f);
  EXPECT_FLOAT_EQ(got[0].transform.apply(80, -1)[1], 0.0f);
}

TEST(DrawStrip, NothingForAMissingSpriteOrAnEmptySource) {
  const OnePack p("etc0_extra00");
  Canvas canvas;
  // The pack has the warning sprite but not the one for the result band, so the lookup finds
  // nothing.
  draw_strip(canvas, p.pack, kStripResultBand, Transform::identity(), canvas_rect(0, 0, 10, 10),
             sheet_rect(0, 0, 10, 10), 0xFFFFFFFFu);
  // Zero width: x runs from 5 to 5, which has no finite scale to a destination 10 wide.
  draw_strip(canvas, p.pack, kStripWarning, Transform::identity(), canvas_rect(0, 0, 10, 10),
             sheet_rect(5, 208, 5, 256), 0xFFFFFFFFu);
  // Zero height, the same case along y.
  draw_strip(canvas, p.pack, kStripWarning, Transform::identity(), canvas_rect(0, 0, 10, 10),
             sheet_rect(0, 230, 10, 230), 0xFFFFFFFFu);
  EXPECT_TRUE(canvas.items.empty());
}

}  // namespace
}  // namespace qn
