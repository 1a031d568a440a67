/*
 * Checks how line_segments turns a list of points into segments and which neighbour it records at
 * each end. An end that meets another segment's end carries that segment's far point, plus a flag
 * telling whether the neighbour comes earlier in the result. The cases go from plain counts to
 * closed, repeated, separate and branching points.
 */
#include "engine/gfx/lines/lines.h"

#include <gtest/gtest.h>

namespace qn {
namespace {

const Vec2 HEX[7] = {{0, -2}, {1.732051f, -1}, {1.732051f, 1}, {0, 2}, {-1.732051f, 1}, {-1.732051f, -1}, {0, -2}};

TEST(LineSegments, CountsByTopology) {
  // A strip of 7 points gives 6 segments; a list of 5 gives 2, its odd last point unused.
  const Vec2 p[7] = {{0, 0}, {1, 0}, {2, 1}, {3, 3}, {4, 1}, {5, 7}, {6, 2}};
  struct Case {
    Topology t;
    size_t n, want;
  } cases[] = {{Topology::LineStrip, 7, 6}, {Topology::LineStrip, 1, 0}, {Topology::LineStrip, 0, 0},
               {Topology::LineList, 5, 2}, {Topology::TriangleList, 7, 0}};
  for (const Case& c : cases) EXPECT_EQ(line_segments(c.t, {p, c.n}).size(), c.want);
}

TEST(LineSegments, ClosedHexagonJoinsFirstAndLast) {
  auto s = line_segments(Topology::LineStrip, HEX);
  ASSERT_EQ(s.size(), 6u);
  EXPECT_TRUE(s[0].has_nbr_a);
  EXPECT_EQ(s[0].nbr_a, HEX[5]);  // the second-to-last point, from the last segment
  EXPECT_FALSE(s[0].nbr_a_first);
  EXPECT_TRUE(s[5].has_nbr_b);
  EXPECT_EQ(s[5].nbr_b, HEX[1]);
  EXPECT_TRUE(s[5].nbr_b_first);
  // Segment 1 comes before segment 2 and segment 3 after it, hence true here and false below.
  EXPECT_TRUE(s[2].has_nbr_a && s[2].nbr_a_first);
  EXPECT_TRUE(s[2].has_nbr_b && !s[2].nbr_b_first);
}

TEST(LineSegments, RepeatedPointJoinsTheSegmentsAroundIt) {
  // The middle pair has no length and gives no segment, so two remain of three.
  const Vec2 p[4] = {{0, 0}, {5, 0}, {5, 0}, {5, 5}};
  auto s = line_segments(Topology::LineStrip, p);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_TRUE(s[0].has_nbr_b);
  EXPECT_EQ(s[0].nbr_b, (Vec2{5, 5}));
  EXPECT_TRUE(s[1].has_nbr_a && s[1].nbr_a_first);
  EXPECT_EQ(s[1].nbr_a, (Vec2{0, 0}));
}

TEST(LineSegments, SeparatePairsAndSignedZeros) {
  const Vec2 apart[4] = {{0, 0}, {1, 0}, {3, 3}, {4, 4}};
  for (const Segment& s : line_segments(Topology::LineList, apart)) EXPECT_FALSE(s.has_nbr_a || s.has_nbr_b);
  // 0.0 and -0.0 are different bit patterns: no joint.
  const Vec2 zeros[4] = {{0.0f, 0}, {1, 0}, {-0.0f, 0}, {0, 1}};
  // The two zeros compare equal as floats, so joining by == would fail here.
  for (const Segment& s : line_segments(Topology::LineList, zeros)) EXPECT_FALSE(s.has_nbr_a || s.has_nbr_b);
}

TEST(LineSegments, MenuCursorMakesTwoChevrons) {
  // Pairs 0 and 1 share (0, -24), pairs 2 and 3 share (0, 24).
  const Vec2 p[8] = {{0, -24}, {-8, -16}, {0, -24}, {8, -16}, {0, 24}, {-8, 16}, {0, 24}, {8, 16}};
  auto s = line_segments(Topology::LineList, p);
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0].nbr_a, (Vec2{8, -16}));
  EXPECT_EQ(s[1].nbr_a, (Vec2{-8, -16}));
  EXPECT_TRUE(s[1].nbr_a_first);
  EXPECT_FALSE(s[0].has_nbr_b);
  EXPECT_EQ(s[2].nbr_a, (Vec2{8, 16}));
}

}  // namespace
}  // namespace qn
