/*
 * Checks the arithmetic behind a screen-size menu: naming the aspect ratio of a size, listing the
 * ratios present, picking the sizes of one ratio, and finding the entry closest to a value. The
 * size lists feed each other, as the result of fullscreen_sizes is filtered by sizes_with_aspect.
 */
#include "shooter/game/settings/screen_sizes.h"

#include <gtest/gtest.h>

#include <vector>

namespace qn {
namespace {

TEST(Aspect, SnapsToNamedRatios) {
  struct Case {
    std::uint32_t w, h;
    const char* want;
  };
  // Near misses take the familiar name: 1366x768 is 1.779 and 16:9 is 1.778. A size close to no
  // named ratio is reduced by its common divisor, so 1000x700 gives 10:7. Zero sides must not
  // divide by zero.
  const Case cases[] = {
      {1920, 1080, "16:9"}, {1080, 1920, "9:16"}, {1280, 800, "16:10"}, {2560, 1600, "16:10"},
      {3440, 1440, "21:9"}, {1600, 1024, "16:10"}, {1366, 768, "16:9"}, {2560, 1080, "21:9"},
      {1280, 1024, "5:4"}, {1000, 700, "10:7"},   {0, 0, "0:0"},       {100, 0, "1:0"},
      {640, 480, "4:3"},   {5120, 1440, "32:9"},  {1000, 1000, "1:1"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_aspect(aspect_ratio(c.w, c.h)), c.want) << c.w << "x" << c.h;
}

TEST(Aspect, DistinctAspectsAscending) {
  const std::vector<PixelSize> sizes{{1920, 1080}, {1280, 720}, {1024, 768}};
  EXPECT_EQ(distinct_aspects(sizes), (std::vector<Aspect>{{4, 3}, {16, 9}}));
  // The order follows the ratio, not the input: 0.56, 1.33, 1.78, 2.37. 640x480 and 800x600 merge
  // into one 4:3.
  const std::vector<PixelSize> mixed{{2560, 1080}, {640, 480}, {1920, 1080}, {800, 600}, {1080, 1920}};
  EXPECT_EQ(distinct_aspects(mixed), (std::vector<Aspect>{{9, 16}, {4, 3}, {16, 9}, {21, 9}}));
}

TEST(Aspect, SizesOfOneAspect) {
  const std::vector<PixelSize> all = fullscreen_sizes({});
  EXPECT_EQ(sizes_with_aspect(all, {16, 9}),
            (std::vector<PixelSize>{{1280, 720}, {1600, 900}, {1920, 1080}, {2560, 1440}, {3840, 2160}}));
  const std::vector<PixelSize> dup{{1920, 1080}, {1280, 720}, {1920, 1080}, {3840, 2160}};
  EXPECT_EQ(sizes_with_aspect(dup, {16, 9}), (std::vector<PixelSize>{{1280, 720}, {1920, 1080}, {3840, 2160}}));
}

TEST(Aspect, FullscreenSizesFallBackToDefaults) {
  const std::vector<PixelSize> defaults = fullscreen_sizes({});
  // The defaults are not sorted as a whole: the 16:9 sizes come first, then the others. Reported
  // sizes replace them and keep their own order.
  EXPECT_EQ(defaults, (std::vector<PixelSize>{{1280, 720}, {1600, 900}, {1920, 1080}, {2560, 1440}, {3840, 2160},
                                              {640, 480}, {1024, 768}, {1280, 960}, {2560, 1080}}));
  const std::vector<PixelSize> reported{{1920, 1080}, {1280, 720}};
  EXPECT_EQ(fullscreen_sizes(reported), reported);
}

TEST(Aspect, NearestIndex) {
  struct Case {
    std::vector<float> values;
    float x;
    std::size_t want;
  };
  // 0.875 lies exactly between 0.75 and 1.0, and the lower index wins. An empty list also gives 0,
  // so a caller must check for that before indexing.
  const std::vector<Case> cases = {
      {{0.5f, 0.75f, 1.0f, 1.25f}, 0.875f, 1},
      {{0.5f, 0.75f, 1.0f, 1.25f}, 9.0f, 3},
      {{0.5f, 0.75f, 1.0f, 1.25f}, -1.0f, 0},
      {{}, 1.0f, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(nearest_index(c.values, c.x), c.want) << c.x;
}

}  // namespace
}  // namespace qn
