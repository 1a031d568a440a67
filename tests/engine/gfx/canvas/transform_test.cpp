/*
 * Checks the matrix arithmetic used to place draw items: composing two transforms, rotating one in
 * place and finding its largest stretch. Expected values come from points worked out by hand or
 * from mapping a point through each transform in turn. Results that go through sine, cosine or a
 * root are compared with a tolerance.
 */
#include "engine/gfx/canvas/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace qn {
namespace {

// Mixes stretch, shear and translation, so swapped arguments or rows would change the result.
const Transform kSome{{1.5f, -2.0f, 0.0f, 0.25f, 3.0f, 0.0f, 7.0f, -9.0f, 1.0f}};

TEST(Compose, IdentityOnEitherSideLeavesTheOther) {
  EXPECT_EQ(compose(kSome, Transform::identity()), kSome);
  EXPECT_EQ(compose(Transform::identity(), kSome), kSome);
}

TEST(Compose, InnerAppliesFirst) {
  const Transform t = Transform::translation(10, 0);
  const Transform s = Transform::scaling(2, 2);
  // The second argument acts first: 1 * 2 + 10 = 12. With the arguments swapped it is (1 + 10) * 2
  // = 22.
  auto p = compose(t, s).apply(1, 0);  // scale, then translate
  EXPECT_FLOAT_EQ(p[0], 12.0f);
  EXPECT_FLOAT_EQ(p[1], 0.0f);
  p = compose(s, t).apply(1, 0);  // translate, then scale
  EXPECT_FLOAT_EQ(p[0], 22.0f);
  EXPECT_FLOAT_EQ(p[1], 0.0f);
}

TEST(Compose, MatchesMappingThroughBoth) {
  const Transform outer{{0.5f, 1.0f, 0, -1.0f, 2.0f, 0, 3.0f, 4.0f, 1}};
  // The point goes through kSome to (9.75, -16), then through outer to (23.875, -18.25).
  const auto via_inner = kSome.apply(2.0f, -1.0f);
  const auto expected = outer.apply(via_inner[0], via_inner[1]);
  const auto got = compose(outer, kSome).apply(2.0f, -1.0f);
  EXPECT_FLOAT_EQ(got[0], expected[0]);
  EXPECT_FLOAT_EQ(got[1], expected[1]);
}

TEST(Rotate, QuarterTurnPointsDownTheScreen) {
  Transform t = Transform::identity();
  // A positive angle turns the x axis towards positive y, which is downwards on the screen.
  rotate(t, std::numbers::pi_v<float> / 2);
  const auto p = t.apply(1, 0);
  EXPECT_NEAR(p[0], 0.0f, 1e-6f);
  EXPECT_NEAR(p[1], 1.0f, 1e-6f);
}

TEST(Rotate, TurnsTheTranslationAboutTheOrigin) {
  Transform t = Transform::translation(5, 0);
  // The turn acts after what the transform already does, so an item at (5, 0) swings round to (0,
  // 5). To turn an item in place, set its translation afterwards.
  rotate(t, std::numbers::pi_v<float> / 2);
  EXPECT_NEAR(t.tx(), 0.0f, 1e-5f);
  EXPECT_NEAR(t.ty(), 5.0f, 1e-5f);
}

TEST(Rotate, KeepsTheThirdColumn) {
  Transform t{{1, 2, 0.5f, 3, 4, 0.25f, 5, 6, 2}};
  rotate(t, 0.7f);
  EXPECT_EQ(t.m[2], 0.5f);
  EXPECT_EQ(t.m[5], 0.25f);
  EXPECT_EQ(t.m[8], 2.0f);
}

TEST(MaxScale, Cases) {
  struct Case {
    const char* name;
    float m00, m01, m10, m11, want;
  };
  const float c = std::cos(0.9f), s = std::sin(0.9f);
  // The result is the longest image of a unit vector, not the largest matrix entry. The shear has
  // no entry above 1 but stretches one direction by about 1.618.
  const Case cases[] = {
      {"identity", 1, 0, 0, 1, 1},
      {"scale 3 by 2", 3, 0, 0, 2, 3},
      {"scale 2 by 3", 2, 0, 0, 3, 3},
      {"rotation", c, s, -s, c, 1},
      {"zero", 0, 0, 0, 0, 0},
      {"shear", 1, 0, 1, 1, 1.618034f},
  };
  for (const Case& k : cases) {
    EXPECT_NEAR(max_scale(k.m00, k.m01, k.m10, k.m11), k.want, 1e-5f) << k.name;
  }
}

}  // namespace
}  // namespace qn
