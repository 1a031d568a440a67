/*
 * Formats the closing text of the performance report from the collected samples and the tables
 * kept for the most costly frames. perf_summary writes numbered sections in a fixed order: means
 * over the samples, the heaviest frames, then tables by sprite. Names, layer labels and new
 * measurements come through callbacks in the context, so nothing here holds a renderer. The report
 * gathers in out, while the optional shape dump goes to err to keep the two apart.
 */
#include "shooter/main/perf_summary.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "shooter/game/actor/debug_text.h"

namespace qn {

namespace {

constexpr double kM = 1e6;

std::string f0(double v) { return fixed_text(v, 0); }
std::string f1(double v) { return fixed_text(v, 1); }
std::string f2(double v) { return fixed_text(v, 2); }

// "{:W.D}": right-aligned in W characters.
std::string right(const std::string& text, std::size_t width) {
  // A text as wide as the column or wider is returned whole, since the subtraction would wrap for
  // a longer one; the row then just grows.
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}
// "{:W}" of a text: left-aligned, never cut.
std::string left(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// Serves first as running sums and then as means. The two max fields are never divided, and the
// measured work is in millions while the estimates are not.
struct Means {
  double update = 0, draw = 0, build = 0, dynamic = 0, upload = 0, submit = 0, gpu = 0, gpu_off = 0;
  double ts_on = 0, ts_off = 0;
  double visits = 0, visits_max = 0, visits_off = 0, visits_off_max = 0, fetches = 0, tests = 0;
  double est_on = 0, est_off = 0;  // plain counts
};

Means means_of(const std::vector<PerfSample>& samples) {
  Means m;
  for (const PerfSample& s : samples) {
    m.update += s.update_us;
    m.draw += s.draw_us;
    m.build += s.build_us;
    m.dynamic += s.dynamic_us;
    m.upload += s.upload_us;
    m.submit += s.submit_us;
    m.gpu += s.gpu_us;
    m.gpu_off += s.gpu_off_us;
    m.ts_on += s.ts_on_us;
    m.ts_off += s.ts_off_us;
    m.visits += s.visits_m;
    m.visits_max = std::max(m.visits_max, s.visits_m);
    m.visits_off += s.visits_off_m;
    m.visits_off_max = std::max(m.visits_off_max, s.visits_off_m);
    m.fetches += s.fetches_m;
    m.tests += s.tests_m;
    m.est_on += estimate_on(s.stats_on);
    m.est_off += s.stats_off.est_slug_visits;
  }
  // With no samples the divisor is 1, so the means come out as 0 and not as NaN.
  const double n = samples.empty() ? 1.0 : static_cast<double>(samples.size());
  // Lists the fields to be divided; a new sum added to Means has to be added here too, or it would
  // be printed as a total.
  for (double* v : {&m.update, &m.draw, &m.build, &m.dynamic, &m.upload, &m.submit, &m.gpu, &m.gpu_off, &m.ts_on,
                    &m.ts_off, &m.visits, &m.visits_off, &m.fetches, &m.tests, &m.est_on, &m.est_off})
    *v /= n;
  return m;
}

void heaviest_frames(std::string& out, const std::vector<PerfSample>& samples) {
  out += "heaviest frames (by the cache-off estimate):\n";
  std::vector<std::size_t> order(samples.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Sorts indices because the samples are const and large. Estimates of 3, 9 and 9 million give
  // the order 1, 2, 0: the earlier frame comes first in a tie.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return total_greater(samples[a].stats_off.est_slug_visits, samples[b].stats_off.est_slug_visits);
  });
  const std::size_t n = std::min<std::size_t>(order.size(), 5);
  for (std::size_t k = 0; k < n; ++k) {
    const PerfSample& s = samples[order[k]];
    const FrameStats& on = s.stats_on;
    const FrameStats& first = s.stats_first;
    // dynamic_us is not part of this sum. Update 200, draw 300, build 1000, upload 100 and submit
    // 50 give 1650 us.
    const double cpu = s.update_us + s.draw_us + s.build_us + s.upload_us + s.submit_us;
    std::string ts;
    // A time of 0 means no timestamp was read, and the whole clause is left out.
    if (s.ts_on_us > 0) ts = " (timestamps " + f0(s.ts_on_us) + " / " + f0(s.ts_off_us) + " us)";
    out += "  frame " + std::to_string(s.frame) + ": cpu " + f0(cpu) + " us (update " + f0(s.update_us) + " draw " +
           f0(s.draw_us) + " build " + f0(s.build_us) + " upload " + f0(s.upload_us) + " submit " +
           f0(s.submit_us) + "); draws " + std::to_string(s.draws) + " instances " + std::to_string(s.instances) +
           " calls " + std::to_string(s.draw_calls) + "; gpu " + f0(s.gpu_us) + " us on / " + f0(s.gpu_off_us) +
           " us off" + ts + "\n";
    const double off = s.stats_off.est_slug_visits;
    const double est = estimate_on(on);
    // The divisor is held at 1 or more, so a frame with no estimated work prints a finite ratio.
    // 50 million curves off against 10 million on reads "5.0x less".
    out += "    estimated: off " + f1(off / kM) + " M curves; on " + f1(on.est_slug_visits / kM) + " M curves + " +
           f2(on.est_cached_px / kM) + " M fetches = " + f1(est / kM) + " M (" + f1(off / std::max(est, 1.0)) +
           "x less); measured visits " + f1(s.visits_off_m) + " M -> " + f1(s.visits_m) + " M (+" +
           f2(s.fetches_m) + " M fetches)\n";
    // Hits and pages belong to the last cache-on render, the filled and deferred entries to the
    // first, before the warm-up.
    out += "    cache: " + std::to_string(on.hits) + " hits, first draw filled " + std::to_string(first.rasterized) +
           " entries (" + f2(first.atlas_texels / kM) + " Mpx, ~" + f1(first.atlas_visits / kM) + " M curves), " +
           std::to_string(first.deferred) + " deferred; " + std::to_string(on.pages) + " pages\n";
  }
}

std::string points_text(const std::vector<Vec2>& points) {
  std::string out = "[";
  // At most 8 points are listed; the dump line prints the full count beside them, so a shortened
  // list can be recognised.
  const std::size_t n = std::min<std::size_t>(points.size(), 8);
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) out += ", ";
    out += "[" + format_debug_f32(points[i].x) + ", " + format_debug_f32(points[i].y) + "]";
  }
  return out + "]";
}

std::string matrix_text(const Transform& t) {
  std::string out = "[";
  for (int row = 0; row < 3; ++row) {
    if (row > 0) out += ", ";
    out += "[";
    for (int col = 0; col < 3; ++col) {
      if (col > 0) out += ", ";
      // The matrix is stored row by row: row 1, column 2 is m[5].
      out += format_debug_f32(t.m[row * 3 + col]);
    }
    out += "]";
  }
  return out + "]";
}

// Has to give the same ids as the cost rows, since canvas_of_row picks a row's items by it. Line
// shapes get a row of their own only while analytic shapes are on; otherwise they count among the
// dynamic shapes.
std::uint32_t item_row_id(const DrawItem& item, bool analytic_on) {
  if (const auto* sprite = std::get_if<SpriteItem>(&item)) return sprite->sprite;
  const Topology t = std::get<ShapeItem>(item).topology;
  const bool line = t == Topology::LineStrip || t == Topology::LineList;
  return analytic_on && line ? kLineShapesId : kDynamicShapesId;
}

}  // namespace

Canvas canvas_of_row(const Canvas& canvas, std::uint32_t id, bool analytic_on) {
  // The caller's canvas stays untouched, fade_color included, so it can be filtered again for the
  // next row.
  Canvas copy = canvas;
  std::erase_if(copy.items, [&](const DrawItem& item) { return item_row_id(item, analytic_on) != id; });
  copy.fade_color = 0;
  return copy;
}

std::string shape_dump_line(const ShapeItem& item) {
  char color[16];
  // Padded with zeros to eight digits, so 0xff00 prints as 0000ff00 and fits the buffer with its
  // terminator.
  std::snprintf(color, sizeof color, "%08x", item.color);
  return std::string("shape ") + to_string(item.topology) + " " + std::to_string(item.points.size()) + " pts color " +
         color + " " + to_string(item.blend) + " m " + matrix_text(item.transform) + " pts " +
         points_text(item.points) + "\n";
}

// Calls c.measure while it builds the text, so the counting renderer behind the context must still
// be alive.
PerfSummaryText perf_summary(const std::vector<PerfSample>& samples, const PerfKept& kept,
                             const PerfSummaryContext& c) {
  PerfSummaryText text;
  std::string& out = text.out;
  const Means m = means_of(samples);
  const std::string cache = c.cache_on ? "on" : "off";

  // 1. Mean times.
  out += "perf " + std::to_string(c.width) + "x" + std::to_string(c.height) + ", " + std::to_string(samples.size()) +
         " frames: mean us update " + f0(m.update) + " draw " + f0(m.draw) + " build " + f0(m.build) + " dynamic " +
         f0(m.dynamic) + " upload " + f0(m.upload) + " submit " + f0(m.submit) + " gpu " + f0(m.gpu) +
         " (cache off " + f0(m.gpu_off) + ")\n";
  // 2. Timestamps.
  if (!c.has_timer) {
    out += "gpu timestamps: not supported by this adapter\n";
  } else {
    out += "gpu timestamps: mean " + f0(m.ts_on) + " us cache " + cache + " vs " + f0(m.ts_off) + " us cache off\n";
  }
  // 3. Measured work.
  out += "curve visits (measured): mean " + f1(m.visits) + " M, max " + f1(m.visits_max) +
         " M per frame with the cache " + cache + " (+ " + f1(m.fetches) + " M texel fetches, " + f1(m.tests) +
         " M line edge tests); " + f1(m.visits_off) + " M, max " + f1(m.visits_off_max) + " M off\n";
  // 4. Estimated work.
  out += "fragment work (estimated, curve visits + texel fetches + line edge tests): mean " + f1(m.est_on / kM) +
         " M on, " + f1(m.est_off / kM) + " M off (" + f1(m.est_off / std::max(m.est_on, 1.0)) + "x)\n";
  // 5. The heaviest frames.
  heaviest_frames(out, samples);
  // 6. The busiest cache-off frame by sprite.
  out += "busiest frame by sprite with the cache off (curve Mpx, draws):\n";
  // The rows arrive sorted by falling visits from PerfRecorder::sample, so the first 12 are the
  // most costly; nothing is sorted again here.
  for (std::size_t i = 0; i < std::min<std::size_t>(kept.busiest_off.size(), 12); ++i) {
    const SpriteCostRow& row = kept.busiest_off[i];
    out += "  " + left(c.name(row.id), 32) + " " + right(f1(row.visits / kM), 8) + " " +
           right(std::to_string(row.draws), 4) + " " + left(c.cacheable(row.id) ? "cached" : "slug", 6) + " layers " +
           c.layer_labels(row.id) + "\n";
  }
  // Both remaining sections describe a frame drawn with the cache on and would have no subject
  // without it.
  if (!c.cache_on) return text;
  // 7. What the cache left to Slug at the heaviest cache-on frame.
  out += "still drawn with Slug at the heaviest frame with the cache on (frame " + std::to_string(kept.heaviest_frame) +
         "; estimated and measured curve visits, M; draws):\n";
  const Canvas empty;
  // With no canvas kept an empty one stands in, so the reference is valid in either case; empty is
  // declared outside the expression to live as long as the reference.
  const Canvas& heaviest = kept.heaviest_canvas ? *kept.heaviest_canvas : empty;
  for (std::size_t i = 0; i < std::min<std::size_t>(kept.heaviest_rows.size(), 8); ++i) {
    const SpriteCostRow& row = kept.heaviest_rows[i];
    // Holds only the items that belong to this row, so its count can be set against the row's own
    // estimate.
    const Canvas only = canvas_of_row(heaviest, row.id, c.analytic_on);
    if (row.id == kDynamicShapesId && c.dump_shapes) {
      for (const DrawItem& item : only.items) {
        // An item is a variant, so the shape has to be taken out by type even though this row
        // holds no sprites.
        if (const auto* shape = std::get_if<ShapeItem>(&item)) text.err += shape_dump_line(*shape);
      }
    }
    // Draws the filtered canvas once more in counting mode, one pass for each of the up to 8 rows.
    // The result is a plain count, divided by a million only for printing: 2500000 reads 2.5.
    const double measured = c.measure(only);
    out += "  " + left(c.name(row.id), 32) + " " + right(f1(row.visits / kM), 8) + " " + right(f1(measured / kM), 8) +
           " " + right(std::to_string(row.draws), 4) + "\n";
  }
  // 8. Pixels at that frame.
  out += "most pixels drawn at that frame (estimated Mpx; cached, bitmap or Slug):\n";
  for (std::size_t i = 0; i < std::min<std::size_t>(kept.heaviest_pixels.size(), 10); ++i) {
    const SpritePixelRow& row = kept.heaviest_pixels[i];
    // The word tells whether the sprite may be cached, not whether this frame took it from the
    // cache; both pseudo ids read "other".
    out += "  " + left(c.name(row.id), 32) + " " + right(f2(row.pixels / kM), 8) + " " +
           (c.cacheable(row.id) ? "cached" : "other") + "\n";
  }
  return text;
}

}  // namespace qn
