/*
 * Checks how a canvas turns push calls into draw items: which pushes are dropped, and what the
 * canvas context adds to the rest. The context is the set of public fields, such as group,
 * counter, scale, offset and clip, that a test sets before pushing. A push reads them at that
 * moment, so their order relative to the push matters. Results are read back from the items
 * vector, a list of variants holding sprites or shapes. Other tests cover clear(), the
 * independence of copies and the enum names.
 */
#include "engine/gfx/canvas/canvas.h"

#include <gtest/gtest.h>

#include <vector>

namespace qn {
namespace {

// Throws if the index is out of range or the item is a shape, so a wrong kind of item fails the
// test instead of being misread.
const SpriteItem& sprite_at(const Canvas& c, std::size_t i) {
  return std::get<SpriteItem>(c.items.at(i));
}

TEST(Canvas, NewCanvasDefaults) {
  Canvas c;
  EXPECT_TRUE(c.items.empty());
  EXPECT_EQ(c.size, (Vec2{640, 480}));
  EXPECT_EQ(c.offset, (Vec2{0, 0}));
  EXPECT_EQ(c.clear_color, 0xFF000000u);
  // A new canvas starts at scale 0 while clear() sets 1; ScaleAndOffsetAdjustTheTransform shows
  // that both leave a transform unscaled.
  EXPECT_EQ(c.scale, 0.0f);
  EXPECT_EQ(c.fade_color, 0u);
  EXPECT_EQ(c.full_window, 0);
  EXPECT_EQ(c.clip, 1);
  EXPECT_EQ(c.group, 0u);
  EXPECT_EQ(c.counter, 0u);
}

TEST(Canvas, AlphaZeroIsNeverPushed) {
  Canvas c;
  // With a group set, an accepted push advances the counter, so a counter still at 0 shows that
  // the dropped pushes used up no item id.
  c.group = 5;
  const Vec2 pts[] = {{0, 0}, {1, 1}};
  c.push_sprite(1, Transform::identity(), 0x00FFFFFF, BlendMode::Normal);
  c.push_sprite_clipped(1, Transform::identity(), {0, 0, 1, 1}, 0x00FFFFFF, BlendMode::Normal);
  c.push_shape(Topology::LineStrip, Transform::identity(), pts, 0x00123456, BlendMode::Additive);
  EXPECT_TRUE(c.items.empty());
  EXPECT_EQ(c.counter, 0u);
  // Alpha is the top byte of the colour. Here it is 1, the smallest value that is still pushed.
  c.push_sprite(1, Transform::identity(), 0x01000000, BlendMode::Normal);
  EXPECT_EQ(c.items.size(), 1u);
  EXPECT_EQ(c.counter, 1u);
}

TEST(Canvas, ClippedPushNeedsANonEmptyRect) {
  Canvas c;
  // The four values are two corners, x0, y0, x1, y1. The rows are zero width, zero height, x
  // reversed (3 to 1) and y reversed (0 to -1).
  const ClipRect empty_rects[] = {{2, 0, 2, 1}, {0, 1, 1, 1}, {3, 0, 1, 1}, {0, 0, 1, -1}};
  for (const ClipRect& r : empty_rects) {
    c.push_sprite_clipped(4, Transform::identity(), r, 0xFFFFFFFF, BlendMode::Normal);
  }
  EXPECT_TRUE(c.items.empty());
  // If scale and offset were applied to the rectangle, {0, 0, 8, 4} would become {10, 10, 26, 18}.
  c.scale = 2;
  c.offset = {10, 10};
  c.push_sprite_clipped(4, Transform::identity(), {0, 0, 8, 4}, 0xFFFFFFFF, BlendMode::Normal);
  ASSERT_EQ(c.items.size(), 1u);
  // The rectangle is in sprite-local units: the context does not touch it.
  EXPECT_EQ(sprite_at(c, 0).clip_rect, (ClipRect{0, 0, 8, 4}));
}

// An id is group * 64 plus the counter, capped at 63. Group 0x123 (291) gives 18624 to 18687, and
// the last seven of the 70 pushes share 18687. The counter itself runs on to 70. Without the cap,
// the 65th push would take the first id of group 292.
TEST(Canvas, ItemIdsFollowTheGroupAndSaturateTheCounter) {
  Canvas c;
  for (int i = 0; i < 5; ++i) c.push_sprite(1, Transform::identity(), 0xFFFFFFFF, BlendMode::Normal);
  for (const DrawItem& it : c.items) EXPECT_EQ(common(it).item_id, 0u);
  EXPECT_EQ(c.counter, 0u);  // does not advance without a group

  c.items.clear();
  const std::uint32_t g = 0x123;
  c.group = g;
  c.counter = 0;
  for (int i = 0; i < 70; ++i) c.push_sprite(1, Transform::identity(), 0xFFFFFFFF, BlendMode::Normal);
  for (std::uint32_t i = 0; i < 70; ++i) {
    EXPECT_EQ(common(c.items[i]).item_id, g * 64 + std::min<std::uint32_t>(i, 63)) << i;
  }
  EXPECT_EQ(c.counter, 70u);
}

TEST(Canvas, TopBitsOfTheGroupFallAway) {
  Canvas c;
  // Multiplying by 64 shifts the group left by six bits, so 0xFC000001 leaves only 1 * 64 = 0x40.
  // Groups that differ only in their top six bits therefore share ids.
  c.group = 0xFC000001u;  // the top 6 bits leave the 32-bit id
  c.push_sprite(1, Transform::identity(), 0xFFFFFFFF, BlendMode::Normal);
  EXPECT_EQ(common(c.items[0]).item_id, 0x40u);
}

TEST(Canvas, ScaleAndOffsetAdjustTheTransform) {
  // Scale multiplies the first two columns, translation included, and the offset is added
  // afterwards. With scale 2 and offset (10, 5), the translation (3, 4) becomes (3 * 2 + 10, 4 * 2
  // + 5) = (16, 13). The third column stays as it was, and scale 0 acts like 1.
  const Transform t{{1, 2, 0.5f, 3, 4, 0.25f, 3, 4, 1}};
  struct Case {
    float scale;
    Vec2 offset;
    Transform want;
  };
  const Case cases[] = {
      {0, {0, 0}, t},
      {1, {0, 0}, t},
      {2, {0, 0}, Transform{{2, 4, 0.5f, 6, 8, 0.25f, 6, 8, 1}}},
      {2, {10, 5}, Transform{{2, 4, 0.5f, 6, 8, 0.25f, 16, 13, 1}}},
      {1, {-1, 2}, Transform{{1, 2, 0.5f, 3, 4, 0.25f, 2, 6, 1}}},
  };
  for (const Case& k : cases) {
    Canvas c;
    c.scale = k.scale;
    c.offset = k.offset;
    c.push_sprite(9, t, 0xFF000000, BlendMode::Additive);
    const Vec2 pts[] = {{1, 1}};
    c.push_shape(Topology::TriangleFan, t, pts, 0xFF000000, BlendMode::Normal);
    ASSERT_EQ(c.items.size(), 2u);
    EXPECT_EQ(common(c.items[0]).transform, k.want) << "scale " << k.scale;
    EXPECT_EQ(common(c.items[1]).transform, k.want) << "scale " << k.scale;
  }
}

TEST(Canvas, ItemsCarryTheClipByteAndFields) {
  Canvas c;
  c.clip = 2;
  c.push_sprite(7, Transform::identity(), 0x80FF0000, BlendMode::Additive);
  // Changed after the sprite was pushed: the sprite must keep clip 2, since an item takes the
  // value current at its own push.
  c.clip = 0;
  const Vec2 pts[] = {{1, 2}, {3, 4}, {5, 6}};
  c.push_shape(Topology::TriangleList, Transform::identity(), pts, 0xFF00FF00, BlendMode::Normal);
  const SpriteItem& s = sprite_at(c, 0);
  EXPECT_EQ(s.clip, 2);
  EXPECT_EQ(s.sprite, 7u);
  EXPECT_EQ(s.color, 0x80FF0000u);
  EXPECT_EQ(s.blend, BlendMode::Additive);
  EXPECT_FALSE(s.clip_rect.has_value());
  const ShapeItem& sh = std::get<ShapeItem>(c.items[1]);
  EXPECT_EQ(sh.clip, 0);
  EXPECT_EQ(sh.topology, Topology::TriangleList);
  EXPECT_EQ(sh.points, (std::vector<Vec2>{{1, 2}, {3, 4}, {5, 6}}));
}

// Having no points is no reason to drop a shape, unlike zero alpha or an empty clip rectangle.
TEST(Canvas, EmptyShapeIsStored) {
  Canvas c;
  c.push_shape(Topology::LineList, Transform::identity(), {}, 0xFFFFFFFF, BlendMode::Normal);
  ASSERT_EQ(c.items.size(), 1u);
  EXPECT_TRUE(std::get<ShapeItem>(c.items[0]).points.empty());
}

TEST(Canvas, ClearResetsTheContextButKeepsTheSize) {
  Canvas c;
  // Each field gets a value other than the one clear() sets, so a field that clear() missed would
  // show.
  c.size = {1000, 480};
  c.offset = {3, 4};
  c.clear_color = 0xFF102030;
  c.group = 9;
  c.counter = 3;
  c.scale = 0;
  c.fade_color = 0x80000000;
  c.full_window = 1;
  c.clip = 0;
  c.push_sprite(1, Transform::identity(), 0xFFFFFFFF, BlendMode::Normal);
  c.clear();
  EXPECT_TRUE(c.items.empty());
  EXPECT_EQ(c.size, (Vec2{1000, 480}));
  EXPECT_EQ(c.offset, (Vec2{0, 0}));
  EXPECT_EQ(c.clear_color, 0xFF000000u);
  EXPECT_EQ(c.group, 0u);
  EXPECT_EQ(c.counter, 0u);
  EXPECT_EQ(c.scale, 1.0f);
  EXPECT_EQ(c.fade_color, 0u);
  EXPECT_EQ(c.full_window, 0);
  EXPECT_EQ(c.clip, 1);
}

TEST(Canvas, CopiesOwnTheirPointLists) {
  Canvas c;
  const Vec2 pts[] = {{1, 1}, {2, 2}};
  c.push_shape(Topology::LineStrip, Transform::identity(), pts, 0xFFFFFFFF, BlendMode::Normal);
  std::vector<DrawItem> items = c.clone_items();
  Canvas whole = c;
  // One copy is edited in place and the other grows, so point storage shared with either would
  // show in c.
  std::get<ShapeItem>(items[0]).points[0] = {9, 9};
  std::get<ShapeItem>(whole.items[0]).points.push_back({5, 5});
  EXPECT_EQ(std::get<ShapeItem>(c.items[0]).points, (std::vector<Vec2>{{1, 1}, {2, 2}}));
}

TEST(Canvas, EnumNames) {
  EXPECT_STREQ(to_string(BlendMode::Normal), "Normal");
  EXPECT_STREQ(to_string(BlendMode::Additive), "Additive");
  EXPECT_STREQ(to_string(Topology::TriangleStrip), "TriangleStrip");
  EXPECT_STREQ(to_string(Topology::LineList), "LineList");
}

}  // namespace
}  // namespace qn
