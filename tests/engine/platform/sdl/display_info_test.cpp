/*
 * Checks how display modes become pixel sizes, sorted resolution lists and a refresh rate text.
 * The tests of the stored desktop size, rate and fullscreen list write through
 * set_fullscreen_modes or update_display_info and read back through the getters. That state
 * outlives a single call, so the fixture clears it around each test. The sorting, lookup and text
 * tests work only on values they pass in.
 */
#include "engine/platform/sdl/display_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qn {
namespace {

// Resetting on both sides keeps a test from seeing values stored before it and from leaving its
// own behind.
class DisplayInfo : public ::testing::Test {
 protected:
  void SetUp() override { reset_display_info(); }
  void TearDown() override { reset_display_info(); }
};

DisplayModeInfo mode(float w, float h, float hz = 60, float density = 1) { return {w, h, hz, density}; }

TEST_F(DisplayInfo, ModePixelSize) {
  struct Case {
    DisplayModeInfo m;
    DisplaySize want;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The scale applies to each side before rounding: 3 x 1.5 = 4.5 gives 5. A NaN density counts as
  // 1, a negative side becomes 0, and 5e9 saturates at the largest 32-bit value instead of
  // wrapping.
  const Case cases[] = {
      {mode(1440, 900, 60, 2.0f), {2880, 1800}},
      {mode(1440, 900, 60, 0.5f), {1440, 900}},  // below 1 counts as 1
      {mode(1440, 900, 60, nan), {1440, 900}},
      {mode(100, 100, 60, 1.25f), {125, 125}},
      {mode(1, 3, 60, 1.5f), {2, 5}},  // 1.5 and 4.5 round away from zero
      {mode(-5, 10), {0, 10}},
      {mode(5e9f, 1), {4294967295u, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mode_pixel_size(c.m), c.want) << c.m.width << "x" << c.m.height << " d " << c.m.pixel_density;
  }
}

// Largest area comes first: 1680x1050 is 1,764,000 pixels, between 2,073,600 and 921,600. 960x960
// and 1280x720 are both 921,600, so width decides.
TEST_F(DisplayInfo, FullscreenListIsSortedByAreaThenWidthWithoutRepeats) {
  struct Case {
    const char* name;
    std::vector<DisplaySize> in;
    std::vector<DisplaySize> want;
  };
  const Case cases[] = {
      {"two rates of one size and the desktop appended",
       {{1920, 1080}, {1920, 1080}, {1280, 720}, {1680, 1050}, {1920, 1080}},
       {{1920, 1080}, {1680, 1050}, {1280, 720}}},
      {"equal area: wider first", {{960, 960}, {1280, 720}}, {{1280, 720}, {960, 960}}},
      {"zero sides dropped", {{0, 720}, {640, 0}, {800, 600}}, {{800, 600}}},
      {"repeats apart after sorting", {{800, 600}, {1024, 768}, {800, 600}}, {{1024, 768}, {800, 600}}},
      {"empty", {}, {}},
  };
  for (const Case& c : cases) {
    // There is no reset between cases, so each call must replace the whole list, the empty one
    // included.
    set_fullscreen_modes(c.in);
    EXPECT_EQ(fullscreen_modes(), c.want) << c.name;
  }
}

// The steps build on each other: each expectation depends on what earlier updates left stored, so
// their order matters.
TEST_F(DisplayInfo, RefreshKeepsKnownValuesUntilNewValidOnes) {
  EXPECT_FALSE(desktop_refresh_rate());
  EXPECT_FALSE(desktop_size());

  // A rate of 0 is no rate.
  update_display_info(mode(1920, 1080, 0), std::vector<DisplayModeInfo>{mode(1920, 1080, 60), mode(1280, 720, 60)});
  EXPECT_FALSE(desktop_refresh_rate());
  EXPECT_EQ(desktop_size(), DisplaySize(1920, 1080));
  EXPECT_EQ(fullscreen_modes(), (std::vector<DisplaySize>{{1920, 1080}, {1280, 720}}));

  update_display_info(mode(1920, 1080, 144), std::nullopt);
  EXPECT_EQ(desktop_refresh_rate(), 144.0f);
  // Modes unreadable: the desktop size alone.
  EXPECT_EQ(fullscreen_modes(), (std::vector<DisplaySize>{{1920, 1080}}));

  const float inf = std::numeric_limits<float>::infinity();
  // Neither a zero size nor an infinite rate replaces a known value, and an empty mode list still
  // leaves the stored desktop size in the list.
  update_display_info(mode(0, 0, inf), std::vector<DisplayModeInfo>{});
  EXPECT_EQ(desktop_refresh_rate(), 144.0f);
  EXPECT_EQ(desktop_size(), DisplaySize(1920, 1080));
  EXPECT_EQ(fullscreen_modes(), (std::vector<DisplaySize>{{1920, 1080}}));

  // With no desktop mode given, the remembered 1920x1080 joins the new list.
  update_display_info(std::nullopt, std::vector<DisplayModeInfo>{mode(800, 600)});
  EXPECT_EQ(fullscreen_modes(), (std::vector<DisplaySize>{{1920, 1080}, {800, 600}}));

  update_display_info(mode(2560, 1440, 59.94f), std::nullopt);
  EXPECT_EQ(desktop_refresh_rate(), 59.94f);
  EXPECT_EQ(desktop_size(), DisplaySize(2560, 1440));
}

// These orders ascend, unlike the fullscreen list.
TEST_F(DisplayInfo, AspectAndResolutionOrders) {
  std::vector<DisplaySize> one{{1920, 1080}, {1280, 720}, {3840, 2160}};
  sort_sizes_of_one_aspect(one);
  EXPECT_EQ(one, (std::vector<DisplaySize>{{1280, 720}, {1920, 1080}, {3840, 2160}}));

  // On equal area the narrower size goes first.
  std::vector<DisplaySize> same_area{{1280, 720}, {960, 960}};
  sort_sizes_of_one_aspect(same_area);
  EXPECT_EQ(same_area, (std::vector<DisplaySize>{{960, 960}, {1280, 720}}));

  // Ordered by width over height: about 1.33, 1.78 and 2.33.
  std::vector<DisplaySize> aspects{{16, 9}, {4, 3}, {21, 9}};
  sort_distinct_aspects(aspects);
  EXPECT_EQ(aspects, (std::vector<DisplaySize>{{4, 3}, {16, 9}, {21, 9}}));

  // Stable for equal ratios.
  std::vector<DisplaySize> equal{{32, 18}, {16, 9}};
  sort_distinct_aspects(equal);
  EXPECT_EQ(equal, (std::vector<DisplaySize>{{32, 18}, {16, 9}}));
}

// The result is an index into the given array. Two modes are 1280x720, at 1 and 2, and the lower
// index wins; no match gives nullopt.
TEST_F(DisplayInfo, ModeOfSizeIsTheFirstInTheGivenOrder) {
  const DisplayModeInfo modes[] = {mode(1920, 1080, 144), mode(1280, 720, 75), mode(1280, 720, 60),
                                   mode(640, 360, 60, 2)};
  EXPECT_EQ(find_mode_of_size(modes, {1280, 720}), 1u);
  EXPECT_EQ(find_mode_of_size(modes, {1920, 1080}), 0u);
  EXPECT_EQ(find_mode_of_size(modes, {1024, 768}), std::nullopt);
}

TEST_F(DisplayInfo, RateTextOfTheStartLine) {
  struct Case {
    std::optional<float> rate;
    const char* want;
  };
  // A whole rate keeps its ".0", and a fraction prints without float noise such as 59.939999.
  const Case cases[] = {{std::nullopt, "None"}, {60.0f, "Some(60.0)"}, {59.94f, "Some(59.94)"},
                        {143.856f, "Some(143.856)"}, {0.5f, "Some(0.5)"}};
  for (const Case& c : cases) EXPECT_EQ(rate_debug_text(c.rate), c.want);
}

}  // namespace
}  // namespace qn
