#pragma once
// The perf report's text summary: mean times, GPU timestamps, measured and
// estimated fragment work, the heaviest frames and the per-sprite tables.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/gfx/canvas/canvas.h"
#include "shooter/main/perf_sample.h"

namespace qn {

// What the report keeps across the run for the summary.
struct PerfKept {
  double busiest_off_visits = 0;  // the largest cache-off estimate so far
  std::vector<SpriteCostRow> busiest_off;  // that frame's rows, by descending visits
  double heaviest_on_visits = 0;  // the largest cache-on estimate so far
  std::uint32_t heaviest_frame = 0;
  std::vector<SpriteCostRow> heaviest_rows;  // rows with visits, by descending visits
  std::optional<Canvas> heaviest_canvas;
  std::vector<SpritePixelRow> heaviest_pixels;  // by descending pixels
};

// The run's configuration and what the summary asks of the renderers.
struct PerfSummaryContext {
  std::uint32_t width = 0, height = 0;
  bool cache_on = true;     // the sprite cache as configured for the run
  bool analytic_on = true;  // analytic shapes as configured
  bool has_timer = false;   // the main renderer measures GPU time
  bool dump_shapes = false;  // QN_PERF_SHAPES
  std::function<std::string(std::uint32_t)> name;          // sprite names with the pseudo ids
  std::function<std::string(std::uint32_t)> layer_labels;  // "" for ids without layers
  std::function<bool(std::uint32_t)> cacheable;
  // Curve visits of a canvas on the counting renderer.
  std::function<double(const Canvas&)> measure;
};

struct PerfSummaryText {
  std::string out;  // the summary, for the standard output
  std::string err;  // the shape dump, for the standard error stream
};

PerfSummaryText perf_summary(const std::vector<PerfSample>& samples, const PerfKept& kept,
                             const PerfSummaryContext& context);

// The copy of a canvas with only the items that count towards one row's id.
Canvas canvas_of_row(const Canvas& canvas, std::uint32_t id, bool analytic_on);

// "shape LineStrip 4 pts color ffffffff Normal m [[1.0, ...]] pts [[0.0, 1.0], ...]\n"
std::string shape_dump_line(const ShapeItem& item);

}  // namespace qn
