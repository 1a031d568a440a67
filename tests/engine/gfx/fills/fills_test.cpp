#include "engine/gfx/fills/fills.h"

#include <gtest/gtest.h>

namespace qn {
namespace {

TEST(FillTriangles, CountsAndOrientation) {
  const Vec2 seven[7] = {{0, 0}, {10, 1}, {3, 9}, {20, 20}, {25, 21}, {22, 30}, {99, 99}};
  EXPECT_EQ(fill_triangles(Topology::TriangleList, seven).size(), 2u);
  const Vec2 fan[5] = {{0, 0}, {10, 0}, {12, 8}, {5, 14}, {-3, 9}};
  EXPECT_EQ(fill_triangles(Topology::TriangleFan, fan).size(), 3u);
  EXPECT_TRUE(fill_triangles(Topology::LineStrip, fan).empty());
  // Clockwise in the usual sense comes back with p1 and p2 swapped.
  const Vec2 cw[3] = {{0, 0}, {0, 1}, {1, 0}};
  auto t = fill_triangles(Topology::TriangleList, cw);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].p0, (Vec2{0, 0}));
  EXPECT_EQ(t[0].p1, (Vec2{1, 0}));
  EXPECT_EQ(t[0].p2, (Vec2{0, 1}));
  const Vec2 line[3] = {{0, 0}, {1, 1}, {2, 2}};
  EXPECT_TRUE(fill_triangles(Topology::TriangleList, line).empty());
}

TEST(FillEdgeFlags, SharedEdgesOncePerDirection) {
  const FillTriangle tris[2] = {{{0, 0}, {1, 0}, {0, 1}}, {{1, 0}, {1, 1}, {0, 1}}};
  auto m = fill_edge_flags(tris);
  EXPECT_EQ(m[0], 2u);
  EXPECT_EQ(m[1], 4u);
  // The same edge in the same direction does not count.
  const FillTriangle same[2] = {{{0, 0}, {1, 0}, {0, 1}}, {{0, 0}, {1, 0}, {1, -1}}};
  auto s = fill_edge_flags(same);
  EXPECT_EQ(s[0], 0u);
  EXPECT_EQ(s[1], 0u);
}

TEST(FillTriangleCost, InsideOutsideAndClipped) {
  Viewport v = fit_view({100, 100}, 100, 100);
  const FillTriangle t{{10, 10}, {40, 10}, {10, 50}};
  const double inside = 1.25 * (30 + 40 + 50) + 600;
  EXPECT_NEAR(fill_triangle_cost(t, Transform::identity(), v, 100, 100), inside, 1e-3);
  EXPECT_EQ(fill_triangle_cost(t, Transform::translation(500, 0), v, 100, 100), 0.0);
  // Half of the bounding box inside: half the cost.
  EXPECT_NEAR(fill_triangle_cost(t, Transform::translation(75, 0), v, 100, 100), inside / 2, 1e-3);
  // Two target pixels a unit: the cost is counted in target pixels.
  Viewport twice = fit_view({50, 50}, 100, 100);
  EXPECT_NEAR(fill_triangle_cost(FillTriangle{{5, 5}, {20, 5}, {5, 25}}, Transform::identity(), twice, 100, 100),
              inside, 1e-3);
}

}  // namespace
}  // namespace qn
