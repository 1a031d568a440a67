/*
 * Checks the fit of a fixed 4:3 view into a pixel target, the transfer of that fit to a smaller
 * target, and the rounding and capping of scaled texture sizes.
 */
#include "engine/gfx/scale/viewport.h"

#include <gtest/gtest.h>

namespace qn {
namespace {

TEST(FitView, LetterboxesAndPillarboxes) {
  // The smaller ratio wins: 1280/640 is 2 and 720/480 is 1.5, so the picture is 960 wide with
  // (1280-960)/2 = 160 pixels on each side.
  Viewport v = fit_view({640, 480}, 1280, 720);
  EXPECT_FLOAT_EQ(v.scale, 1.5f);
  EXPECT_EQ(v.x0, 160u);
  EXPECT_EQ(v.y0, 0u);
  EXPECT_EQ(v.width, 960u);
  EXPECT_EQ(v.height, 720u);
  EXPECT_NEAR(v.extent.x, 853.33f, 0.01f);
  EXPECT_NEAR(v.origin.x, -106.67f, 0.01f);
  EXPECT_FLOAT_EQ(v.origin.y, 0);
  Viewport same = fit_view({640, 480}, 640, 480);
  EXPECT_EQ(same.width, 640u);
  EXPECT_EQ(same.x0, 0u);
  EXPECT_FLOAT_EQ(same.origin.x, 0);
  Viewport zero = fit_view({640, 480}, 0, 0);
  EXPECT_GE(zero.scale, 0.001f);
  EXPECT_LE(zero.x0 + zero.width, 1u);
}

TEST(RefitView, MovesTheFitToASmallerTarget) {
  Viewport v = refit_view(fit_view({640, 480}, 1280, 720), 1280, 720, 640, 360);
  EXPECT_EQ(v.x0, 80u);
  EXPECT_EQ(v.y0, 0u);
  EXPECT_EQ(v.width, 480u);
  EXPECT_EQ(v.height, 360u);
  EXPECT_FLOAT_EQ(v.scale, 0.75f);
}

TEST(ScaledSize, LimitsAndRounding) {
  set_texture_limit(8192);
  EXPECT_EQ(scaled_size(1920, 1080, 0.5f), (Size2{960, 540}));
  // 1920*8 passes the limit, and the height shrinks with the width: 8192*1080/1920 = 4608.
  EXPECT_EQ(scaled_size(1920, 1080, 8), (Size2{8192, 4608}));
  EXPECT_EQ(scaled_size(100, 100, 0.001f), (Size2{1, 1}));
}

}  // namespace
}  // namespace qn
