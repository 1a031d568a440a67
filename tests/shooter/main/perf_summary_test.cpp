/*
 * Compares the text of the end-of-run performance summary with exact expected lines. Each test
 * adjusts the fixture's context, builds samples and a PerfKept by hand, and calls perf_summary.
 * The samples give the means and the heaviest frames, while PerfKept supplies the rows of the
 * tables below them. The context's callbacks supply names, labels and measured visits, and the
 * measuring one records each canvas it receives, so tests can also check what was measured. Line
 * positions matter: four headline lines, a title and three lines per heavy frame come before the
 * first table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "shooter/main/perf_summary.h"

namespace qn {
namespace {

// The newline that ends the text opens no extra line, so the count equals the number of printed
// lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// The heaviest frames are ranked by off_visits, so this is the figure that decides a sample's
// place in the report.
PerfSample sample_of(std::uint32_t frame, double off_visits) {
  PerfSample s;
  s.frame = frame;
  s.stats_off.est_slug_visits = off_visits;
  return s;
}

// Holds a context with the timer present and the cache left at its default. Tests change c before
// calling perf_summary, and measured keeps growing over several calls within one test unless it is
// cleared.
class PerfSummaryTest : public testing::Test {
 protected:
  PerfSummaryTest() {
    c.width = 640;
    c.height = 360;
    c.has_timer = true;
    c.name = [](std::uint32_t id) {
      if (id == kDynamicShapesId) return std::string("(dynamic shapes)");
      if (id == kLineShapesId) return std::string("(line shapes)");
      return "sprite" + std::to_string(id);
    };
    // Sprite 1 alone has cached layers and is cacheable, so each table shows both kinds of row:
    // "cached" beside "slug" or "other".
    c.layer_labels = [](std::uint32_t id) { return id == 1 ? std::string("12@30x40 3n@2x2") : std::string(); };
    c.cacheable = [](std::uint32_t id) { return id == 1; };
    c.measure = [this](const Canvas& canvas) {
      measured.push_back(canvas);
      // A fixed result, shown as 2.5 in the measured column whatever canvas is passed.
      return 2.5e6;
    };
  }
  PerfSummaryContext c;
  std::vector<Canvas> measured;
};

TEST_F(PerfSummaryTest, EveryLineGroupInItsFormat) {
  // The cache-on estimate of this frame is 1.2 + 0.3 + 0.5 = 2.0 million, and 12.34 / 2.0 gives
  // the "6.2x less".
  PerfSample a = sample_of(3, 12.34e6);
  a.update_us = 10;
  a.draw_us = 20;
  a.build_us = 30;
  // Dynamic time is left out of the frame's cpu sum: 10 + 20 + 30 + 5 + 6 = 71.
  a.dynamic_us = 4;
  // Over two frames the mean is 2.5, which prints as 2 because ties go to the even digit.
  a.upload_us = 5;
  a.submit_us = 6;
  a.gpu_us = 100;
  a.gpu_off_us = 300;
  a.ts_on_us = 900;
  a.ts_off_us = 2700;
  a.draws = 50;
  a.instances = 40;
  a.draw_calls = 6;
  a.stats_on.est_slug_visits = 1.2e6;
  a.stats_on.est_cached_px = 0.3e6;
  a.stats_on.est_edge_tests = 0.5e6;
  a.stats_on.hits = 7;
  a.stats_on.pages = 1;
  a.stats_first.rasterized = 2;
  a.stats_first.atlas_texels = 0.25e6;
  a.stats_first.atlas_visits = 3.5e6;
  a.stats_first.deferred = 1;
  a.visits_m = 1.0;
  a.visits_off_m = 11.0;
  a.fetches_m = 0.4;
  a.tests_m = 0.2;
  // This frame has no cache-on estimate. Its ratio divides by 1 instead of 0, hence the 2000000.0x
  // in its block.
  PerfSample b = sample_of(8, 2e6);
  b.update_us = 30;
  b.visits_m = 3.0;
  b.visits_off_m = 1.0;
  PerfKept kept;
  kept.busiest_off = {{1, 4, 8.04e6}, {kDynamicShapesId, 2, 1.5e6}};
  kept.heaviest_frame = 3;
  kept.heaviest_rows = {{2, 9, 1.2e6}};
  kept.heaviest_canvas = Canvas{};
  // 0.125 is an exact tie and prints as 0.12. The double for 0.015 lies slightly below it and
  // prints as 0.01.
  kept.heaviest_pixels = {{1, 0.125e6}, {2, 0.015e6}};
  const PerfSummaryText t = perf_summary({a, b}, kept, c);
  EXPECT_EQ(t.err, "");
  const std::vector<std::string> want = {
      "perf 640x360, 2 frames: mean us update 20 draw 10 build 15 dynamic 2 upload 2 submit 3 gpu 50 (cache off 150)",
      "gpu timestamps: mean 450 us cache on vs 1350 us cache off",
      "curve visits (measured): mean 2.0 M, max 3.0 M per frame with the cache on (+ 0.2 M texel fetches, 0.1 M line "
      "edge tests); 6.0 M, max 11.0 M off",
      "fragment work (estimated, curve visits + texel fetches + line edge tests): mean 1.0 M on, 7.2 M off (7.2x)",
      "heaviest frames (by the cache-off estimate):",
      "  frame 3: cpu 71 us (update 10 draw 20 build 30 upload 5 submit 6); draws 50 instances 40 calls 6; gpu 100 us "
      "on / 300 us off (timestamps 900 / 2700 us)",
      "    estimated: off 12.3 M curves; on 1.2 M curves + 0.30 M fetches = 2.0 M (6.2x less); measured visits 11.0 M "
      "-> 1.0 M (+0.40 M fetches)",
      "    cache: 7 hits, first draw filled 2 entries (0.25 Mpx, ~3.5 M curves), 1 deferred; 1 pages",
      "  frame 8: cpu 30 us (update 30 draw 0 build 0 upload 0 submit 0); draws 0 instances 0 calls 0; gpu 0 us on / 0 "
      "us off",
      "    estimated: off 2.0 M curves; on 0.0 M curves + 0.00 M fetches = 0.0 M (2000000.0x less); measured visits 1.0 "
      "M -> 3.0 M (+0.00 M fetches)",
      "    cache: 0 hits, first draw filled 0 entries (0.00 Mpx, ~0.0 M curves), 0 deferred; 0 pages",
      "busiest frame by sprite with the cache off (curve Mpx, draws):",
      "  sprite1                               8.0    4 cached layers 12@30x40 3n@2x2",
      "  (dynamic shapes)                      1.5    2 slug   layers ",
      "still drawn with Slug at the heaviest frame with the cache on (frame 3; estimated and measured curve visits, M; "
      "draws):",
      "  sprite2                               1.2      2.5    9",
      "most pixels drawn at that frame (estimated Mpx; cached, bitmap or Slug):",
      "  sprite1                              0.12 cached",
      "  sprite2                              0.01 other",
  };
  EXPECT_EQ(lines_of(t.out), want);
  EXPECT_EQ(t.out.back(), '\n');
  // One measurement for the single row in heaviest_rows; the busiest and pixel tables measure
  // nothing.
  ASSERT_EQ(measured.size(), 1u);
}

TEST_F(PerfSummaryTest, CacheOffStopsAfterTheBusiestTable) {
  c.cache_on = false;
  PerfKept kept;
  kept.busiest_off = {{1, 1, 1e6}};
  // Rows are supplied for the later tables as well, so their absence from the output comes from
  // cache_on and not from a lack of data.
  kept.heaviest_rows = {{1, 1, 1e6}};
  kept.heaviest_pixels = {{1, 1e6}};
  const std::vector<std::string> lines = lines_of(perf_summary({sample_of(0, 1e6)}, kept, c).out);
  ASSERT_EQ(lines.size(), 10u);  // 1 to 4, the block title, 3 frame lines, the table title and its row
  // The first label follows cache_on and the second is fixed, so here both read "cache off".
  EXPECT_EQ(lines[1], "gpu timestamps: mean 0 us cache off vs 0 us cache off");
  EXPECT_NE(lines[2].find("per frame with the cache off"), std::string::npos);
  EXPECT_EQ(lines[8], "busiest frame by sprite with the cache off (curve Mpx, draws):");
  EXPECT_TRUE(measured.empty());
}

TEST_F(PerfSummaryTest, WithoutTimestamps) {
  c.has_timer = false;
  PerfSample s = sample_of(0, 1);
  s.ts_off_us = 5;  // the suffix follows the cache-on figure alone
  const std::vector<std::string> lines = lines_of(perf_summary({s}, PerfKept{}, c).out);
  EXPECT_EQ(lines[1], "gpu timestamps: not supported by this adapter");
  // Index 5 is the first frame line, after the four headlines and the block title.
  EXPECT_EQ(lines[5].find("timestamps"), std::string::npos) << lines[5];
}

TEST_F(PerfSummaryTest, FiveHeaviestFramesInStableOrder) {
  std::vector<PerfSample> samples;
  // Sorted by value these are 9, 5, 5, 4, 3, at indexes 5, 1, 3, 7, 2. The two fives keep their
  // sample order, so frame 10 comes before frame 30, and the values 2, 1 and 0 fall outside the
  // five.
  const double off[] = {1, 5, 3, 5, 2, 9, 0, 4};
  for (std::uint32_t i = 0; i < 8; ++i) samples.push_back(sample_of(i * 10, off[i] * 1e6));
  std::vector<std::string> frames;
  for (const std::string& line : lines_of(perf_summary(samples, PerfKept{}, c).out))
    if (line.rfind("  frame ", 0) == 0) frames.push_back(line.substr(0, line.find(':')));
  EXPECT_EQ(frames, (std::vector<std::string>{"  frame 50", "  frame 10", "  frame 30", "  frame 70", "  frame 20"}));
  // Three samples, three blocks of three lines.
  samples.resize(3);
  const std::vector<std::string> three = lines_of(perf_summary(samples, PerfKept{}, c).out);
  EXPECT_EQ(std::count_if(three.begin(), three.end(), [](const std::string& l) { return l.rfind("  frame ", 0) == 0; }),
            3);
  EXPECT_EQ(three[5 + 9], "busiest frame by sprite with the cache off (curve Mpx, draws):");
}

TEST_F(PerfSummaryTest, NoSamplesPrintsZerosAndTitles) {
  // Without samples the means and the ratio must come out as zero instead of dividing by a count
  // of zero. Tables without rows still print their titles.
  const std::vector<std::string> lines = lines_of(perf_summary({}, PerfKept{}, c).out);
  const std::vector<std::string> want = {
      "perf 640x360, 0 frames: mean us update 0 draw 0 build 0 dynamic 0 upload 0 submit 0 gpu 0 (cache off 0)",
      "gpu timestamps: mean 0 us cache on vs 0 us cache off",
      "curve visits (measured): mean 0.0 M, max 0.0 M per frame with the cache on (+ 0.0 M texel fetches, 0.0 M line "
      "edge tests); 0.0 M, max 0.0 M off",
      "fragment work (estimated, curve visits + texel fetches + line edge tests): mean 0.0 M on, 0.0 M off (0.0x)",
      "heaviest frames (by the cache-off estimate):",
      "busiest frame by sprite with the cache off (curve Mpx, draws):",
      "still drawn with Slug at the heaviest frame with the cache on (frame 0; estimated and measured curve visits, M; "
      "draws):",
      "most pixels drawn at that frame (estimated Mpx; cached, bitmap or Slug):",
  };
  EXPECT_EQ(lines, want);
}

TEST_F(PerfSummaryTest, TablesAreCutAndLongNamesPushTheRow) {
  PerfKept kept;
  for (std::uint32_t i = 0; i < 20; ++i) {
    kept.busiest_off.push_back({100 + i, 1, 1e6});
    kept.heaviest_rows.push_back({100 + i, 1, 1e6});
    kept.heaviest_pixels.push_back({100 + i, 1e6});
  }
  kept.busiest_off[0].id = 7;
  c.name = [](std::uint32_t id) { return id == 7 ? std::string(40, 'n') : "s" + std::to_string(id); };
  const std::vector<std::string> lines = lines_of(perf_summary({}, kept, c).out);
  // Eight fixed lines, then at most 12 busiest, 8 Slug and 10 pixel rows out of the 20 offered to
  // each table.
  ASSERT_EQ(lines.size(), 8u + 12 + 8 + 10);
  // A name wider than its column is printed whole and moves the figures to the right.
  EXPECT_EQ(lines[6], "  " + std::string(40, 'n') + "      1.0    1 slug   layers ");
  // Rows cut from the table are not measured either.
  EXPECT_EQ(measured.size(), 8u);
}

TEST_F(PerfSummaryTest, RowCanvasesAndTheShapeDump) {
  Canvas canvas;
  canvas.clear();
  // Set to a nonzero value so that the check below can tell that a row's canvas does not inherit
  // the fade.
  canvas.fade_color = 0xFF102030;
  // Ten points against a dump that lists eight: the count still says 10, and the last two points
  // do not appear.
  const Vec2 pts[10] = {{0, 0}, {1, 0.5f}, {2, 0}, {3, 1}, {4, 0}, {5, 1}, {6, 0}, {7, 1}, {8, 0}, {9, 1e-5f}};
  Transform t = Transform::identity();
  // This element is the horizontal shift; the dump prints the matrix in threes, so it opens the
  // third group, [12.5, 0.0, 1.0].
  t.m[6] = 12.5f;
  canvas.push_sprite(4, t, 0xFFFFFFFF, BlendMode::Normal);
  canvas.push_shape(Topology::LineStrip, t, std::span(pts, 10), 0x80ff0000, BlendMode::Additive);
  canvas.push_shape(Topology::TriangleList, Transform::identity(), std::span(pts, 3), 0xFF00FF00, BlendMode::Normal);
  canvas.push_sprite(4, t, 0xFFFFFFFF, BlendMode::Normal);

  struct Case {
    std::uint32_t id;
    bool analytic;
    std::size_t items;
  };
  // With analytic shapes on, the line strip belongs to kLineShapesId and the triangles to
  // kDynamicShapesId. With them off, both go to kDynamicShapesId and the line row is empty. Sprite
  // 4 matches its two items, and the unknown id 5 none.
  for (const Case k : {Case{4, true, 2}, Case{kLineShapesId, true, 1}, Case{kDynamicShapesId, true, 1},
                       Case{kDynamicShapesId, false, 2}, Case{kLineShapesId, false, 0}, Case{5, true, 0}}) {
    const Canvas only = canvas_of_row(canvas, k.id, k.analytic);
    EXPECT_EQ(only.items.size(), k.items) << k.id << " " << k.analytic;
    EXPECT_EQ(only.fade_color, 0u);
  }

  PerfKept kept;
  kept.heaviest_canvas = canvas;
  kept.heaviest_rows = {{4, 2, 1e6}, {kDynamicShapesId, 2, 1e5}};
  c.analytic_on = false;
  // A dynamic shapes row alone writes nothing to err; dump_shapes must be set as well.
  EXPECT_EQ(perf_summary({}, kept, c).err, "");
  c.dump_shapes = true;
  // The call above has already recorded two canvases, which would spoil the count checked below.
  measured.clear();
  const PerfSummaryText dumped = perf_summary({}, kept, c);
  EXPECT_EQ(dumped.err,
            "shape LineStrip 10 pts color 80ff0000 Additive m [[1.0, 0.0, 0.0], [0.0, 1.0, 0.0], [12.5, 0.0, 1.0]] pts "
            "[[0.0, 0.0], [1.0, 0.5], [2.0, 0.0], [3.0, 1.0], [4.0, 0.0], [5.0, 1.0], [6.0, 0.0], [7.0, 1.0]]\n"
            "shape TriangleList 3 pts color ff00ff00 Normal m [[1.0, 0.0, 0.0], [0.0, 1.0, 0.0], [0.0, 0.0, 1.0]] pts "
            "[[0.0, 0.0], [1.0, 0.5], [2.0, 0.0]]\n");
  ASSERT_EQ(measured.size(), 2u);
  EXPECT_EQ(measured[0].items.size(), 2u);  // the two sprite items
  EXPECT_EQ(measured[1].items.size(), 2u);  // both shapes, analytic shapes being off
  // No dynamic shapes among the rows: nothing on the error stream.
  kept.heaviest_rows = {{4, 2, 1e6}};
  EXPECT_EQ(perf_summary({}, kept, c).err, "");
}

}  // namespace
}  // namespace qn
