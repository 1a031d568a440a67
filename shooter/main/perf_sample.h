#pragma once
// One sampled step of the perf report, the per-sprite rows of the renderer's
// cost maps, and the report's CSV text.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gfx/renderer/renderer.h"

namespace qn {

// The cost maps' two ids that are not sprites.
inline constexpr std::uint32_t kDynamicShapesId = 0xFFFFFFFFu;
inline constexpr std::uint32_t kLineShapesId = 0xFFFFFFFEu;

struct SpriteCostRow {
  std::uint32_t id = 0;
  std::uint32_t draws = 0;
  double visits = 0;  // estimated curve visits
};

struct SpritePixelRow {
  std::uint32_t id = 0;
  double pixels = 0;  // estimated pixels drawn
};

// The renderer's last frame, by ascending id (the pseudo ids last).
std::vector<SpriteCostRow> sprite_cost_rows(const Renderer& r);
std::vector<SpritePixelRow> sprite_pixel_rows(const Renderer& r);
// Stable sorts by descending value; NaN sorts above infinity.
void sort_by_visits(std::vector<SpriteCostRow>& rows);
void sort_by_pixels(std::vector<SpritePixelRow>& rows);
// a > b in the total order of doubles (NaN above infinity).
bool total_greater(double a, double b);

struct PerfSample {
  double update_us = 0, draw_us = 0;
  double build_us = 0, dynamic_us = 0, upload_us = 0, submit_us = 0;
  double gpu_us = 0, gpu_off_us = 0;  // a render call's time beyond its CPU stages
  double ts_on_us = 0, ts_off_us = 0;  // GPU timestamps; 0 when none
  std::uint64_t upload_bytes = 0;
  FrameStats stats_on;     // the last cache-on render (after the warm-up)
  FrameStats stats_off;    // the cache-off render
  FrameStats stats_first;  // the first cache-on render
  double visits_m = 0, visits_off_m = 0, fetches_m = 0, tests_m = 0;  // measured, millions
  std::uint32_t frame = 0;
  std::uint32_t draws = 0, instances = 0, draw_calls = 0, pipelines = 0, dynamic_rebuilt = 0;
};

// The report's estimate of fragment work as drawn: curve visits, texel
// fetches and line edge tests.
double estimate_on(const FrameStats& s);

// The header line of the CSV: 36 names and a line feed.
extern const std::string_view kPerfCsvHeader;

// "name 1.2M/3; ..." of up to three rows.
std::string top_slug_text(const std::vector<SpriteCostRow>& rows,
                          const std::function<std::string(std::uint32_t)>& name_of);
std::string perf_csv_row(const PerfSample& sample, std::string_view top_slug);

// A number rounded to `decimals` places, never in exponent form.
std::string fixed_text(double value, int decimals);

}  // namespace qn
