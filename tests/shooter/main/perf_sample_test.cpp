/*
 * Pins the text and ordering rules of the performance report's building blocks. One group feeds
 * hand-made samples through perf_csv_row and fixed_text and compares exact strings, with inputs
 * picked so that rounding and the choice of render show in the result. The other group checks how
 * sprite rows are sorted and how they are built from a renderer's maps. The column positions used
 * here are counted from zero, and header and row must both split into 36 fields.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "shooter/main/perf_sample.h"

namespace qn {
namespace {

// getline yields no field after a final comma, so line.back() decides whether an empty one is
// added: "a,b," gives three fields, while an empty line gives none.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream in(line);
  std::string f;
  while (std::getline(in, f, ',')) out.push_back(f);
  if (!line.empty() && line.back() == ',') out.push_back("");
  return out;
}

TEST(PerfCsv, HeaderNamesThe36Columns) {
  const std::string header(kPerfCsvHeader);
  ASSERT_EQ(header.back(), '\n');
  // The newline is cut off before splitting, or the last name would carry it and not equal
  // "top_slug".
  const std::vector<std::string> names = fields(header.substr(0, header.size() - 1));
  ASSERT_EQ(names.size(), 36u);
  EXPECT_EQ(names.front(), "visits_m");
  EXPECT_EQ(names[8], "gpu_us");
  EXPECT_EQ(names[24], "atlas_mpx");
  EXPECT_EQ(names.back(), "top_slug");
}

TEST(PerfCsv, RowTakesEachColumnFromItsRender) {
  PerfSample s;
  s.visits_m = 1.234;
  s.frame = 42;
  s.update_us = 10.04;
  // The stored double lies just above 20.05, so it prints as 20.1, whereas gpu_off_us below is
  // exactly 100.25 and goes to the even digit, 100.2.
  s.draw_us = 20.05;
  s.build_us = 30.5;
  s.dynamic_us = 4.44;
  s.upload_us = 5.56;
  s.submit_us = 6;
  s.gpu_us = -0.26;
  s.draws = 7;
  s.instances = 8;
  s.draw_calls = 9;
  s.pipelines = 10;
  s.dynamic_rebuilt = 11;
  s.upload_bytes = 123456789012ull;
  s.stats_on.est_quad_px = 1.5e6;
  s.stats_on.est_layer_px = 2.25e6;
  s.stats_on.est_slug_visits = 3.04e6;
  s.stats_on.est_noise_px = 12345;
  s.stats_on.est_cached_px = 0.5e6;
  // Closes the sum in column 20: 3.04 + 0.5 + 0.46 = 4.0 million. The analytic pixels stay out of
  // it, since 0.126 more would print 4.1.
  s.stats_on.est_edge_tests = 0.46e6;
  s.stats_on.est_analytic_px = 0.126e6;
  s.stats_on.hits = 12;
  s.stats_on.pages = 2;
  s.stats_on.rasterized = 99;   // the first render's figure counts
  // Another decoy: atlas_mpx must come from stats_first, whose 41600 texels print as 0.042.
  s.stats_on.atlas_texels = 9e9;
  s.stats_off.est_slug_visits = 17.26e6;
  s.stats_first.atlas_texels = 0.0416e6;
  s.stats_first.atlas_visits = 1.55e6;
  s.stats_first.rasterized = 3;
  s.stats_first.deferred = 4;
  s.visits_off_m = 9.876;
  s.fetches_m = 0.005;
  s.gpu_off_us = 100.25;
  s.ts_on_us = 1000.06;
  s.ts_off_us = 0;
  s.tests_m = 0.333;
  const std::string row = perf_csv_row(s, "a 1.0M/2; b 0.5M/1");
  EXPECT_EQ(row,
            "1.23,42,10.0,20.1,30.5,4.4,5.6,6.0,-0.3,7,8,9,10,11,123456789012,1.50,2.25,3.0,0.0123,0.500,4.0,17.3,9.88,"
            "0.01,0.042,1.6,100.2,1000.1,0.0,12,3,4,2,0.13,0.33,a 1.0M/2; b 0.5M/1\n");
  EXPECT_EQ(fields(row.substr(0, row.size() - 1)).size(), 36u);
  // No sprite with curves: the row ends with the comma.
  const std::string empty = perf_csv_row(PerfSample{}, "");
  EXPECT_EQ(empty.substr(empty.size() - 2), ",\n");
  EXPECT_EQ(fields(empty.substr(0, empty.size() - 1)).size(), 36u);
}

TEST(PerfCsv, NumbersNeverUseExponents) {
  EXPECT_EQ(fixed_text(1e20, 1), "100000000000000000000.0");
  EXPECT_EQ(fixed_text(1e-9, 2), "0.00");
  EXPECT_EQ(fixed_text(2.5, 0), "2");  // ties to even, as the binary value lies
  EXPECT_EQ(fixed_text(0.125, 2), "0.12");
  EXPECT_EQ(fixed_text(std::numeric_limits<double>::quiet_NaN(), 1), "NaN");
}

TEST(PerfCsv, TopSlugNamesTheFirstThree) {
  // The rows are taken in the order given, without sorting, and the fourth is dropped. Each entry
  // is name, millions of visits and draws, so 0.04e6 visits in 3 draws read "0.0M/3".
  const std::vector<SpriteCostRow> rows = {{5, 2, 2.45e6}, {kDynamicShapesId, 1, 1e6}, {7, 3, 0.04e6}, {9, 1, 1}};
  const auto name = [](std::uint32_t id) { return id == kDynamicShapesId ? std::string("(dyn)") : "s" + std::to_string(id); };
  EXPECT_EQ(top_slug_text(rows, name), "s5 2.5M/2; (dyn) 1.0M/1; s7 0.0M/3");
  EXPECT_EQ(top_slug_text({}, name), "");
}

TEST(PerfRows, SortsAreStableAndDescendingWithNaNOnTop) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<SpriteCostRow> rows = {{1, 0, 5}, {2, 0, inf}, {3, 0, 5}, {4, 0, nan}, {5, 0, 0}, {6, 0, 7}};
  sort_by_visits(rows);
  std::vector<std::uint32_t> ids;
  for (const SpriteCostRow& r : rows) ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{4, 2, 6, 1, 3, 5}));
  std::vector<SpritePixelRow> px = {{1, 1}, {2, 3}, {3, 1}, {4, nan}};
  sort_by_pixels(px);
  EXPECT_EQ(px[0].id, 4u);
  EXPECT_EQ(px[1].id, 2u);
  EXPECT_EQ(px[2].id, 1u);
  EXPECT_EQ(px[3].id, 3u);
  EXPECT_TRUE(total_greater(0.0, -0.0));
  // A value must not rank above itself, NaN included, or the comparison would be no valid order
  // for a sort.
  EXPECT_FALSE(total_greater(nan, nan));
}

TEST(PerfRows, FromTheRenderersMapsWithThePseudoIds) {
  Renderer r;
  // Keys -1 and -2 come out as kDynamicShapesId and kLineShapesId, behind the real sprite. The
  // visits then run 4, 0, 10, so the rows are not yet sorted by cost.
  r.draw_stats[-1] = {2, 10.0};
  r.draw_stats[-2] = {3, 0.0};
  r.draw_stats[7] = {1, 4.0};
  r.draw_pixels[7] = 12.5;
  r.draw_pixels[-1] = 3;
  const std::vector<SpriteCostRow> rows = sprite_cost_rows(r);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].id, 7u);
  EXPECT_EQ(rows[1].id, kLineShapesId);
  EXPECT_EQ(rows[1].draws, 3u);
  EXPECT_EQ(rows[2].id, kDynamicShapesId);
  EXPECT_EQ(rows[2].visits, 10.0);
  const std::vector<SpritePixelRow> px = sprite_pixel_rows(r);
  ASSERT_EQ(px.size(), 2u);
  EXPECT_EQ(px[1].id, kDynamicShapesId);
}

}  // namespace
}  // namespace qn
