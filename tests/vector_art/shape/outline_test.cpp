/*
 * Checks how shape_to_outline turns point lists into outlines: triangles become fill curves, three
 * to a triangle, and line segments become stroke edges, four to a segment. The topology alone
 * decides the kind, and only the matching list is filled. Degenerate pieces are dropped, so counts
 * depend on the coordinates as well as on the number of points.
 */
#include "vector_art/shape/outline.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qn {
namespace {

// Exact comparison works because the expected coordinates are small values that floats hold
// exactly. Negative zero equals zero here; NaN equals nothing.
bool same(OutlinePoint a, OutlinePoint b) { return a.x == b.x && a.y == b.y; }

// Points left over after the last whole primitive are ignored: a list of 7 points gives two
// triangles and 6 curves, 5 line-list points give two segments and 8 edges. The third number of a
// case must not exceed the 7 points in pts.
TEST(ShapeToOutline, PrimitiveCounts) {
  const float pts[] = {0, 0, 10, 0, 0, 10, 10, 10, 20, 0, 20, 20, 30, 5};
  struct Case {
    Topology topology;
    size_t points;
    OutlineKind kind;
    size_t count;  // curves or edges
  };
  const Case cases[] = {
      {Topology::TriangleStrip, 2, OutlineKind::Fill, 0},  {Topology::TriangleFan, 2, OutlineKind::Fill, 0},
      {Topology::TriangleList, 2, OutlineKind::Fill, 0},   {Topology::LineStrip, 1, OutlineKind::Stroke, 0},
      {Topology::LineStrip, 0, OutlineKind::Stroke, 0},    {Topology::LineList, 1, OutlineKind::Stroke, 0},
      {Topology::TriangleStrip, 4, OutlineKind::Fill, 6},  {Topology::TriangleFan, 4, OutlineKind::Fill, 6},
      {Topology::TriangleList, 7, OutlineKind::Fill, 6},   {Topology::LineStrip, 3, OutlineKind::Stroke, 8},
      {Topology::LineList, 5, OutlineKind::Stroke, 8},
  };
  for (const Case& c : cases) {
    Outline o = shape_to_outline(c.topology, pts, c.points);
    EXPECT_EQ(o.kind, c.kind);
    EXPECT_EQ(o.kind == OutlineKind::Fill ? o.curves.size() : o.edges.size(), c.count)
        << int(c.topology) << " " << c.points;
    EXPECT_TRUE(o.kind == OutlineKind::Fill ? o.edges.empty() : o.curves.empty());
  }
}

// Both windings of a triangle must give the same curves in the same order, starting from the same
// corner. Sides are straight but stored as quadratics, with p2 at the midpoint: (5, 0) between (0,
// 0) and (10, 0).
TEST(ShapeToOutline, TrianglesGetOneOrientation) {
  const float ccw[] = {0, 0, 10, 0, 0, 10};
  const float cw[] = {0, 0, 0, 10, 10, 0};
  Outline a = shape_to_outline(Topology::TriangleList, ccw, 3);
  Outline b = shape_to_outline(Topology::TriangleList, cw, 3);
  ASSERT_EQ(a.curves.size(), 3u);
  ASSERT_EQ(b.curves.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(same(a.curves[i].p1, b.curves[i].p1));
    EXPECT_TRUE(same(a.curves[i].p3, b.curves[i].p3));
  }
  EXPECT_TRUE(same(a.curves[0].p1, {0, 0}));
  EXPECT_TRUE(same(a.curves[0].p3, {10, 0}));
  EXPECT_TRUE(same(a.curves[0].p2, {5, 0}));
  EXPECT_TRUE(same(a.curves[1].p3, {0, 10}));
  EXPECT_TRUE(same(a.curves[2].p2, {0, 5}));
  EXPECT_TRUE(same(a.curves[2].p3, {0, 0}));
  // Three points on one line enclose no area, so nothing is produced.
  const float line3[] = {0, 0, 5, 5, 10, 10};
  EXPECT_TRUE(shape_to_outline(Topology::TriangleFan, line3, 3).curves.empty());
  // A triangle with a NaN coordinate is kept, unlike one without area.
  const float nan_tri[] = {0, 0, NAN, 0, 0, 10};
  EXPECT_EQ(shape_to_outline(Topology::TriangleList, nan_tri, 3).curves.size(), 3u);
}

// Edge points stay on the centre line and carry unit normals for the offset, so no width is needed
// here. For direction (dx, dy) the first normal is (-dy, dx) over the length: (10, 0) gives (0,
// 1).
TEST(ShapeToOutline, SegmentsBecomeTheirStrokeRectangle) {
  const float pts[] = {0, 0, 10, 0, 10, 0, 10, 5};
  Outline o = shape_to_outline(Topology::LineStrip, pts, 4);
  ASSERT_EQ(o.edges.size(), 8u);  // the zero-length middle segment is dropped
  const StrokeEdge& e0 = o.edges[0];
  EXPECT_TRUE(same(e0.a, {0, 0}));
  EXPECT_TRUE(same(e0.b, {10, 0}));
  EXPECT_TRUE(same(e0.na, {0, 1}));
  EXPECT_TRUE(same(e0.nb, {0, 1}));
  // The end of the rectangle: both points are the same, and only the normal flips from one side to
  // the other.
  EXPECT_TRUE(same(o.edges[1].a, {10, 0}));
  EXPECT_TRUE(same(o.edges[1].b, {10, 0}));
  EXPECT_TRUE(same(o.edges[1].na, {0, 1}));
  EXPECT_TRUE(same(o.edges[1].nb, {0, -1}));
  // The far side runs back towards the start, and the fourth edge closes the loop there.
  EXPECT_TRUE(same(o.edges[2].a, {10, 0}));
  EXPECT_TRUE(same(o.edges[2].b, {0, 0}));
  EXPECT_TRUE(same(o.edges[2].na, {0, -1}));
  EXPECT_TRUE(same(o.edges[3].a, {0, 0}));
  EXPECT_TRUE(same(o.edges[3].nb, {0, 1}));
  // Second kept segment (10,0)-(10,5): normal (-1, 0).
  EXPECT_TRUE(same(o.edges[4].na, {-1, 0}));
}

}  // namespace
}  // namespace qn
