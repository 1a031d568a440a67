/*
 * Turns the renderer's per-draw cost maps into sorted rows, and one sample into a line of CSV.
 * Rows are first put in ascending id order and may then be sorted by cost; as those sorts are
 * stable, equal costs stay in id order and the output does not depend on the order of the maps.
 * The number formatting here is shared with the summary.
 */
#include "shooter/main/perf_sample.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

namespace qn {

namespace {

// Negative keys wrap to the top of the range: -1 becomes kDynamicShapesId and -2 becomes
// kLineShapesId, which is why they sort after the sprites.
std::uint32_t row_id(std::int32_t key) { return static_cast<std::uint32_t>(key); }

// The bits of a double reordered so that signed comparison is the total order.
std::int64_t total_key(double v) {
  std::int64_t b = std::bit_cast<std::int64_t>(v);
  // For a negative number the shifts give a mask of 63 ones, which flips all but the sign bit and
  // so reverses the order of magnitudes: -2.0 comes below -1.0. Positive numbers get a zero mask
  // and stay as they are. -0.0 ends at key -1, just below +0.0 at 0.
  b ^= static_cast<std::int64_t>(static_cast<std::uint64_t>(b >> 63) >> 1);
  return b;
}

}  // namespace

// A plain > on doubles is false both ways for NaN, which would break the strict weak ordering the
// sorts require.
bool total_greater(double a, double b) { return total_key(a) > total_key(b); }

std::vector<SpriteCostRow> sprite_cost_rows(const Renderer& r) {
  std::vector<SpriteCostRow> rows;
  rows.reserve(r.draw_stats.size());
  for (const auto& [key, v] : r.draw_stats) rows.push_back({row_id(key), v.first, v.second});
  std::stable_sort(rows.begin(), rows.end(), [](const SpriteCostRow& a, const SpriteCostRow& b) { return a.id < b.id; });
  return rows;
}

std::vector<SpritePixelRow> sprite_pixel_rows(const Renderer& r) {
  std::vector<SpritePixelRow> rows;
  rows.reserve(r.draw_pixels.size());
  for (const auto& [key, v] : r.draw_pixels) rows.push_back({row_id(key), v});
  std::stable_sort(rows.begin(), rows.end(), [](const SpritePixelRow& a, const SpritePixelRow& b) { return a.id < b.id; });
  return rows;
}

void sort_by_visits(std::vector<SpriteCostRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const SpriteCostRow& a, const SpriteCostRow& b) { return total_greater(a.visits, b.visits); });
}

void sort_by_pixels(std::vector<SpritePixelRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const SpritePixelRow& a, const SpritePixelRow& b) { return total_greater(a.pixels, b.pixels); });
}

double estimate_on(const FrameStats& s) { return s.est_slug_visits + s.est_cached_px + s.est_edge_tests; }

const std::string_view kPerfCsvHeader =
    "visits_m,frame,update_us,draw_us,build_us,dynamic_us,upload_us,submit_us,gpu_us,draws,instances,draw_calls,"
    "pipelines,dynamic_rebuilt,upload_bytes,quad_mpx,layer_mpx,curve_mpx,noise_mpx,cached_mpx,est_on_m,est_off_m,"
    "visits_off_m,fetches_m,atlas_mpx,atlas_curve_m,gpu_off_us,ts_on_us,ts_off_us,hits,rasterized,deferred,pages,"
    "analytic_mpx,tests_m,top_slug\n";

std::string fixed_text(double value, int decimals) {
  if (std::isnan(value)) return "NaN";
  // The largest double has 309 digits before the point, so the buffer holds any value with the few
  // decimals used in the report.
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

std::string top_slug_text(const std::vector<SpriteCostRow>& rows,
                          const std::function<std::string(std::uint32_t)>& name_of) {
  std::string out;
  const std::size_t n = std::min<std::size_t>(rows.size(), 3);
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) out += "; ";
    // 2340000 visits in 3 draws of "tree" read "tree 2.3M/3".
    out += name_of(rows[i].id) + " " + fixed_text(rows[i].visits / 1e6, 1) + "M/" + std::to_string(rows[i].draws);
  }
  return out;
}

std::string perf_csv_row(const PerfSample& s, std::string_view top_slug) {
  constexpr double M = 1e6;
  const FrameStats& on = s.stats_on;
  const FrameStats& first = s.stats_first;
  std::string row;
  // Both helpers end their field with a comma, so the calls below must keep the order and number
  // of the names in kPerfCsvHeader; only the last column is added by hand.
  const auto num = [&](double v, int decimals) { row += fixed_text(v, decimals) + ","; };
  const auto whole = [&](std::uint64_t v) { row += std::to_string(v) + ","; };
  num(s.visits_m, 2);
  whole(s.frame);
  for (double t : {s.update_us, s.draw_us, s.build_us, s.dynamic_us, s.upload_us, s.submit_us, s.gpu_us}) num(t, 1);
  for (std::uint32_t v : {s.draws, s.instances, s.draw_calls, s.pipelines, s.dynamic_rebuilt}) whole(v);
  whole(s.upload_bytes);
  num(on.est_quad_px / M, 2);
  num(on.est_layer_px / M, 2);
  num(on.est_slug_visits / M, 1);
  num(on.est_noise_px / M, 4);
  num(on.est_cached_px / M, 3);
  num(estimate_on(on) / M, 1);
  num(s.stats_off.est_slug_visits / M, 1);
  num(s.visits_off_m, 2);
  num(s.fetches_m, 2);
  // The atlas columns, rasterized and deferred come from the first cache-on render: a warm-up that
  // finished leaves a last render with nothing rasterized.
  num(first.atlas_texels / M, 3);
  num(first.atlas_visits / M, 1);
  num(s.gpu_off_us, 1);
  num(s.ts_on_us, 1);
  num(s.ts_off_us, 1);
  whole(on.hits);
  whole(first.rasterized);
  whole(first.deferred);
  whole(on.pages);
  num(on.est_analytic_px / M, 2);
  num(s.tests_m, 2);
  row += top_slug;
  row += '\n';
  return row;
}

}  // namespace qn
