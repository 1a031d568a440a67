/*
 * Checks the blending of two canvas snapshots into a third, drawn at a fraction t between them.
 * Items of prev and cur are paired by item id, so tests steer the pairing through the group and
 * counter they set before a push. A pair must also agree in kind, sprite or topology, and lie
 * close enough in placement. Paired items get a blended transform, while unpaired ones are copied
 * from cur. Many tests use t = 0, where a pair shows prev's placement and an unpaired item shows
 * cur's.
 */
#include "engine/gfx/canvas/interpolate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qn {
namespace {

// The translation is written after rotate(), because rotate() would turn it about the origin too.
// This way x and y are the final position whatever the angle.
Transform placed(float x, float y, float angle = 0, float k = 1) {
  Transform t = Transform::scaling(k, k);
  rotate(t, angle);
  t.m[6] = x;
  t.m[7] = y;
  return t;
}

// A canvas whose items carry ids from group g (g*64 + n for the n-th push).
struct Snap {
  Canvas c;
  explicit Snap(std::uint32_t g = 1) {
    // clear() comes first because it sets group and counter back to 0. It also sets scale to 1 and
    // offset to 0, so pushed transforms are stored as given.
    c.clear();
    c.group = g;
    c.counter = 0;
  }
  // Two Snaps of the same group give their n-th pushes equal ids, which is what pairs them. The
  // first push in the default group 1 gets id 64.
  Snap& sprite(std::uint32_t id, const Transform& t) {
    c.push_sprite(id, t, 0xFFFFFFFFu, BlendMode::Normal);
    return *this;
  }
};

TEST(InterpolateCanvas, BlendsTransformsAtZeroHalfAndOne) {
  Snap prev, cur;
  // The two placements are about 22 units and 0.2 radians apart, inside the limits for a match. At
  // t = 0.5 the blended position is (20, 15).
  prev.sprite(7, placed(10, 20, 0.0f, 1.0f));
  cur.sprite(7, placed(30, 10, 0.2f, 2.0f));
  const Transform a = common(prev.c.items[0]).transform;
  const Transform b = common(cur.c.items[0]).transform;
  Canvas out;
  for (float t : {0.0f, 0.5f}) {
    SCOPED_TRACE(t);
    interpolate_canvas(prev.c, cur.c, t, out);
    ASSERT_EQ(out.items.size(), 1u);
    const Transform& o = common(out.items[0]).transform;
    for (int i : {0, 1, 3, 4, 6, 7}) EXPECT_FLOAT_EQ(o.m[i], a.m[i] + (b.m[i] - a.m[i]) * t) << i;
    for (int i : {2, 5, 8}) EXPECT_EQ(o.m[i], b.m[i]) << i;  // column 2 is cur's
  }
  // From 1 on the result must equal cur exactly, so 1.5 does not extrapolate past it.
  for (float t : {1.0f, 1.5f}) {
    interpolate_canvas(prev.c, cur.c, t, out);
    EXPECT_EQ(common(out.items[0]).transform, b) << t;
  }
  // Negative and NaN count as 0: the older placement.
  for (float t : {-0.5f, std::numeric_limits<float>::quiet_NaN()}) {
    interpolate_canvas(prev.c, cur.c, t, out);
    const Transform& o = common(out.items[0]).transform;
    EXPECT_EQ(o.m[6], a.m[6]);
    EXPECT_EQ(o.m[0], a.m[0]);
  }
}

TEST(InterpolateCanvas, OutCopiesEveryFieldOfCurAndLeavesInputsAlone) {
  Snap prev, cur;
  prev.sprite(1, placed(0, 0));
  const Vec2 pts[3] = {{0, 0}, {1, 0}, {0, 1}};
  // The shape has the same id as prev's sprite, 64, but another kind, so it does not blend. The
  // context fields below are set after the push so that scale and offset leave its transform
  // alone.
  cur.c.push_shape(Topology::TriangleList, placed(4, 4), pts, 0x80112233u, BlendMode::Additive);
  cur.c.size = {700, 500};
  cur.c.offset = {3, 4};
  cur.c.clear_color = 0xFF102030u;
  cur.c.scale = 2;
  cur.c.fade_color = 0x40FFFFFFu;
  cur.c.full_window = 1;
  cur.c.clip = 2;
  Canvas out;
  // out's old content goes, shapes included.
  out.push_shape(Topology::LineList, placed(0, 0), pts, 0xFFFFFFFFu, BlendMode::Normal);
  // out holds two items before the call, so leftovers would show in the item count as well as in
  // the fields.
  out.push_shape(Topology::LineList, placed(0, 0), pts, 0xFFFFFFFFu, BlendMode::Normal);
  const Canvas prev_copy = prev.c, cur_copy = cur.c;
  interpolate_canvas(prev.c, cur.c, 0.5f, out);
  EXPECT_EQ(out.size, cur.c.size);
  EXPECT_EQ(out.offset, cur.c.offset);
  EXPECT_EQ(out.clear_color, cur.c.clear_color);
  EXPECT_EQ(out.group, cur.c.group);
  EXPECT_EQ(out.counter, cur.c.counter);
  EXPECT_EQ(out.scale, cur.c.scale);
  EXPECT_EQ(out.fade_color, cur.c.fade_color);
  EXPECT_EQ(out.full_window, cur.c.full_window);
  EXPECT_EQ(out.clip, cur.c.clip);
  ASSERT_EQ(out.items.size(), 1u);
  const auto& shape = std::get<ShapeItem>(out.items[0]);
  EXPECT_EQ(shape.points, std::get<ShapeItem>(cur.c.items[0]).points);
  EXPECT_EQ(shape.color, 0x80112233u);
  EXPECT_EQ(shape.blend, BlendMode::Additive);
  // Different addresses show that out has its own point list and does not depend on the lifetime
  // of cur's.
  EXPECT_NE(shape.points.data(), std::get<ShapeItem>(cur.c.items[0]).points.data());
  // Inputs unchanged.
  EXPECT_EQ(common(prev.c.items[0]).transform, common(prev_copy.items[0]).transform);
  EXPECT_EQ(common(cur.c.items[0]).transform, common(cur_copy.items[0]).transform);
}

TEST(InterpolateCanvas, EmptyPrevOrUntaggedItemsCopyCur) {
  Snap cur;
  cur.sprite(3, placed(10, 10));
  Canvas empty, out;
  // At t = 0 a blend would show the older placement, so getting cur's transform back means that
  // nothing was blended.
  interpolate_canvas(empty, cur.c, 0.0f, out);
  EXPECT_EQ(common(out.items[0]).transform, common(cur.c.items[0]).transform);
  // Untagged items (group 0) never blend, even when an untagged prev item
  // sits at another place.
  Snap p0(0), c0(0);
  // Both items have id 0 and the same sprite, and lie only 10 units apart. The missing group is
  // the one thing that stops the blend.
  p0.sprite(3, placed(0, 0));
  c0.sprite(3, placed(10, 0));
  interpolate_canvas(p0.c, c0.c, 0.0f, out);
  EXPECT_EQ(common(out.items[0]).transform.m[6], 10.0f);
}

// Each row: how cur's item differs from prev's (at 0, 0, unturned, scale 1),
// and whether it blends.
TEST(InterpolateCanvas, MatchingRules) {
  struct Case {
    const char* what;
    Transform cur;
    std::uint32_t sprite;
    bool blended;
  };
  Transform mirrored = placed(5, 0);
  // A negative x axis flips the sign of the determinant, so the blend would have to pass through a
  // flattened item.
  mirrored.m[0] = -1;
  Transform flat = placed(5, 0);
  flat.m[4] = 0;  // zero determinant
  const float deg = 3.14159265f / 180;
  // Distance is measured in a straight line, and exactly 48 units still matches. For (30, 37) it
  // is the root of 900 + 1369, about 47.6. The turning limit lies somewhere between 40 and 50
  // degrees, while growing to three times the size does not prevent a match.
  const Case cases[] = {
      {"moved 48 along x", placed(48, 0), 1, true},
      {"moved 48.01 along x", placed(48.01f, 0), 1, false},
      {"moved (30, 37)", placed(30, 37), 1, true},  // 47.6 units
      {"moved (30, 38)", placed(30, 38), 1, false},  // 48.4 units
      {"mirrored", mirrored, 1, false},
      {"zero determinant", flat, 1, false},
      {"turned 40 degrees", placed(5, 0, 40 * deg), 1, true},
      {"turned 50 degrees", placed(5, 0, 50 * deg), 1, false},
      {"grown three times", placed(5, 0, 0, 3), 1, true},
      {"another animation frame", placed(5, 0), 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Snap prev, cur;
    prev.sprite(1, placed(0, 0));
    cur.sprite(c.sprite, c.cur);
    Canvas out;
    // With t = 0 a match gives exactly prev's placement and a mismatch exactly cur's, so both
    // outcomes can be compared without rounding.
    interpolate_canvas(prev.c, cur.c, 0.0f, out);
    const Transform& o = common(out.items[0]).transform;
    if (c.blended) {
      EXPECT_EQ(o, placed(0, 0));
    } else {
      EXPECT_EQ(o, c.cur);
    }
  }
}

TEST(InterpolateCanvas, ShapesMatchByTopologyNotPoints) {
  const Vec2 a[3] = {{0, 0}, {1, 0}, {0, 1}};
  const Vec2 b[4] = {{0, 0}, {2, 0}, {0, 2}, {2, 2}};
  Snap prev, cur, other;
  // The two strips have three and four points, so the points cannot be paired one by one. Only the
  // transform is blended: halfway from 0 to 10 is 5.
  prev.c.push_shape(Topology::TriangleStrip, placed(0, 0), a, 0xFFFFFFFFu, BlendMode::Normal);
  cur.c.push_shape(Topology::TriangleStrip, placed(10, 0), b, 0xFFFFFFFFu, BlendMode::Normal);
  other.c.push_shape(Topology::LineStrip, placed(10, 0), b, 0xFFFFFFFFu, BlendMode::Normal);
  Canvas out;
  interpolate_canvas(prev.c, cur.c, 0.5f, out);
  const auto& s = std::get<ShapeItem>(out.items[0]);
  EXPECT_EQ(s.transform.m[6], 5.0f);
  EXPECT_EQ(s.points.size(), 4u);  // cur's points
  interpolate_canvas(prev.c, other.c, 0.5f, out);
  EXPECT_EQ(common(out.items[0]).transform.m[6], 10.0f);
  // A sprite never matches a shape of the same id.
  Snap sprite_prev;
  sprite_prev.sprite(0, placed(0, 0));
  interpolate_canvas(sprite_prev.c, cur.c, 0.5f, out);
  EXPECT_EQ(common(out.items[0]).transform.m[6], 10.0f);
}

TEST(InterpolateCanvas, ItemsInOnlyOneSnapshotAndSharedIds) {
  // prev: group 1 (one item) and group 2 (two pushes, the same id twice via
  // a reset counter); cur: group 1's item, a new group 3, and 66 items of
  // group 4 whose tail shares id 4*64+63.
  Canvas prev, cur, out;
  // Ids in prev are 64, 128, 128, 319 and 0; in cur they are 64, 128, 192, 319, 319 and 0. Id 319
  // is 4 * 64 + 63.
  prev.clear();
  cur.clear();
  prev.group = 1;
  prev.push_sprite(1, placed(0, 0), 0xFFFFFFFFu, BlendMode::Normal);
  prev.group = 2;
  prev.counter = 0;
  prev.push_sprite(1, placed(100, 0), 0xFFFFFFFFu, BlendMode::Normal);
  prev.counter = 0;
  prev.push_sprite(1, placed(200, 0), 0xFFFFFFFFu, BlendMode::Normal);  // same id, later: wins
  prev.group = 4;
  prev.counter = 63;
  prev.push_sprite(1, placed(300, 0), 0xFFFFFFFFu, BlendMode::Normal);
  prev.group = 0;
  prev.push_sprite(1, placed(400, 0), 0xFFFFFFFFu, BlendMode::Normal);

  cur.group = 1;
  cur.push_sprite(1, placed(10, 0), 0xFFFFFFFFu, BlendMode::Normal);
  cur.group = 2;
  cur.counter = 0;
  cur.push_sprite(1, placed(210, 0), 0xFFFFFFFFu, BlendMode::Normal);
  cur.group = 3;
  cur.counter = 0;
  cur.push_sprite(1, placed(20, 0), 0xFFFFFFFFu, BlendMode::Normal);  // new this step
  cur.group = 4;
  cur.counter = 63;
  cur.push_sprite(1, placed(310, 0), 0xFFFFFFFFu, BlendMode::Normal);
  // The counter is now 64 but the id stays capped, so this item shares 319 with the one before it.
  // Both blend from the same prev item at 300.
  cur.push_sprite(1, placed(320, 0), 0xFFFFFFFFu, BlendMode::Normal);
  cur.group = 0;
  cur.push_sprite(1, placed(410, 0), 0xFFFFFFFFu, BlendMode::Normal);
  ASSERT_EQ(common(cur.items[3]).item_id, common(cur.items[4]).item_id);

  interpolate_canvas(prev, cur, 0.5f, out);
  ASSERT_EQ(out.items.size(), 6u);
  // By item: (0 + 10) / 2 = 5; (200 + 210) / 2 = 205, from the later duplicate; 20, new in cur;
  // (300 + 310) / 2 = 305; (300 + 320) / 2 = 310; and 410, untagged. Had the earlier duplicate at
  // 100 won, it would be 110 units away and the second value would be 210.
  const float expect[] = {5, 205, 20, 305, 310, 410};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(common(out.items[i]).transform.m[6], expect[i]) << i;
}

}  // namespace
}  // namespace qn
