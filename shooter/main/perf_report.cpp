/*
 * Steps the game through a script and measures chosen frames with two renderers: the main one
 * gives times and estimates, the counting one gives counts of fragment work. perf_report reserves
 * the output file, builds the counting renderer and drives the loop; PerfRecorder::sample does the
 * measuring and collects the CSV text, the samples and the tables of the most costly frames. Both
 * renderers are shared state whose switches and last-frame figures change with each render, so
 * results are copied out before the next one. The summary comes last and still uses the counting
 * renderer.
 */
#include "shooter/main/perf_report.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "engine/gfx/renderer/analytic_sink.h"
#include "engine/gfx/renderer/bring_up.h"
#include "engine/gfx/scale/viewport.h"
#include "shooter/art/art.h"
#include "shooter/main/perf_output.h"
#include "shooter/main/perf_settings.h"
#include "shooter/main/run_loop.h"

namespace qn {

namespace {

constexpr double kM = 1e6;

void write_all(std::FILE* stream, const std::string& text) {
  if (text.empty()) return;
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

// The configured switches are read here, before sample starts to flip them; main has to be set up
// before the recorder is made.
PerfRecorder::PerfRecorder(Renderer& main, Renderer& counting, std::uint32_t width, std::uint32_t height, bool warm)
    : csv(kPerfCsvHeader),
      cache_on(main.sprite_cache.enabled),
      analytic_on(main.analytic_shapes),
      main_(main),
      counting_(counting),
      width_(width),
      height_(height),
      warm_(warm) {
  main_.perf_estimate = true;
}

// Only the flags: switching the cache off through set_sprite_cache would
// drop its pages and entries, and the cache-on render would start cold.
void PerfRecorder::set_switches(bool cache, bool analytic) {
  main_.sprite_cache.enabled = cache;
  counting_.sprite_cache.enabled = cache;
  main_.analytic_shapes = analytic;
  counting_.analytic_shapes = analytic;
}

PerfRecorder::Render PerfRecorder::render(const Canvas& canvas) {
  // A render the timer could not time must not show an older frame's figure.
  if (main_.timer) main_.timer->last_ms.reset();
  // The clock covers only render_offscreen; wait_idle comes after it is read. The GPU timer is
  // read after that wait, and its milliseconds become microseconds: 1.5 gives 1500. Without a
  // reading ts_us stays 0.
  const auto t0 = std::chrono::steady_clock::now();
  render_offscreen(main_, canvas, width_, height_);
  Render out;
  out.us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
  wait_idle(main_);
  if (main_.timer && main_.timer->last_ms) out.ts_us = static_cast<double>(*main_.timer->last_ms) * 1000.0;
  return out;
}

void PerfRecorder::sample(const Canvas& canvas, float time, std::uint32_t frame, double update_us, double draw_us) {
  // Both renderers get the same time, so the drawing and the count are of the same moment.
  main_.time = time;
  counting_.time = time;
  PerfSample s;
  s.frame = frame;
  s.update_us = update_us;
  s.draw_us = draw_us;

  // Everything with Slug: the cache and the analytic shapes off.
  set_switches(false, false);
  const Render off = render(canvas);
  s.stats_off = main_.stats;
  s.ts_off_us = off.ts_us;
  s.visits_off_m = measure_visits(counting_, canvas, width_, height_).curve_visits / kM;
  // The comparison is strict, so the earliest frame wins a tie.
  if (s.stats_off.est_slug_visits > kept.busiest_off_visits) {
    kept.busiest_off_visits = s.stats_off.est_slug_visits;
    // The cost rows describe the main renderer's latest frame and must be taken before the
    // cache-on render replaces them.
    kept.busiest_off = sprite_cost_rows(main_);
    sort_by_visits(kept.busiest_off);
  }

  // As configured, after the warm-up of the sprite cache.
  set_switches(cache_on, analytic_on);
  Render on = render(canvas);
  // Saved before the warm-up, because this render is the one that shows what filling the cache
  // cost.
  s.stats_first = main_.stats;
  // Repeats until a render rasterizes nothing new, at most 64 times after the first. With warm_
  // off the first render also serves as the final one, and stats_first equals stats_on.
  for (std::uint32_t extra = 0; warm_ && main_.stats.rasterized != 0 && extra < kPerfWarmLimit; ++extra)
    on = render(canvas);
  s.stats_on = main_.stats;
  s.ts_on_us = on.ts_us;
  std::vector<SpriteCostRow> slug = sprite_cost_rows(main_);
  // Written as a negation so that NaN goes too; a test for visits <= 0 would keep it.
  std::erase_if(slug, [](const SpriteCostRow& row) { return !(row.visits > 0); });
  sort_by_visits(slug);
  const std::string top = top_slug_text(slug, [this](std::uint32_t id) { return name_of(id); });
  if (s.stats_on.est_slug_visits > kept.heaviest_on_visits) {
    kept.heaviest_on_visits = s.stats_on.est_slug_visits;
    kept.heaviest_frame = frame;
    kept.heaviest_rows = slug;
    // A copy of the canvas is kept because the summary draws parts of it again after the game has
    // moved on.
    kept.heaviest_canvas = canvas;
    kept.heaviest_pixels = sprite_pixel_rows(main_);
    sort_by_pixels(kept.heaviest_pixels);
  }
  VisitCounts v = measure_visits(counting_, canvas, width_, height_);
  // The counting renderer has its own sprite cache and needs its own warm-up, or the count would
  // include the work of filling it.
  for (std::uint32_t extra = 0; warm_ && counting_.stats.rasterized != 0 && extra < kPerfWarmLimit; ++extra)
    v = measure_visits(counting_, canvas, width_, height_);
  s.visits_m = v.curve_visits / kM;
  s.fetches_m = v.texel_fetches / kM;
  s.tests_m = v.edge_tests / kM;

  const FrameStats& st = s.stats_on;
  s.build_us = st.build_us;
  s.dynamic_us = st.dynamic_us;
  s.upload_us = st.upload_us;
  s.submit_us = st.submit_us;
  s.upload_bytes = st.upload_bytes;
  // What remains of the render call after its CPU stages: 5000 us with build 1000, upload 500 and
  // submit 300 leaves 3200. dynamic_us is reported but not subtracted.
  s.gpu_us = on.us - st.build_us - st.upload_us - st.submit_us;
  s.gpu_off_us = off.us - s.stats_off.build_us - s.stats_off.upload_us - s.stats_off.submit_us;
  s.draws = st.draws;
  s.instances = st.instances;
  s.draw_calls = st.draw_calls;
  s.pipelines = st.pipelines;
  s.dynamic_rebuilt = st.dynamic_rebuilt;
  csv += perf_csv_row(s, top);
  samples.push_back(std::move(s));
}

std::string PerfRecorder::name_of(std::uint32_t id) const {
  if (id == kDynamicShapesId) return "(dynamic shapes)";
  if (id == kLineShapesId) return "(line shapes)";
  // An id past the name table gives an empty name instead of reading out of bounds.
  return id < main_.sprite_names.size() ? main_.sprite_names[id] : std::string();
}

std::string PerfRecorder::layer_labels(std::uint32_t id) const {
  std::string out;
  if (id == kDynamicShapesId || id == kLineShapesId) return out;
  for (const LayerCost& layer : sprite_layers(main_, id)) {
    // A noisy layer of cost 12 with a 40 by 30 box reads "12n@40x30"; layers are parted by blanks.
    if (!out.empty()) out += ' ';
    out += fixed_text(layer.cost, 0) + (layer.noise ? "n" : "") + "@" + fixed_text(layer.bbox[2] - layer.bbox[0], 0) +
           "x" + fixed_text(layer.bbox[3] - layer.bbox[1], 0);
  }
  return out;
}

// The two pseudo ids lie at the top of the 32-bit range, so the bounds test answers false for
// them.
bool PerfRecorder::cacheable(std::uint32_t id) const { return id < main_.sprites.size() && main_.sprites[id].cacheable; }

// The callbacks capture this, so the context must not be used after the recorder is gone.
PerfSummaryContext PerfRecorder::summary_context(bool dump_shapes) {
  PerfSummaryContext c;
  c.width = width_;
  c.height = height_;
  c.cache_on = cache_on;
  c.analytic_on = analytic_on;
  c.has_timer = main_.timer.has_value();
  c.dump_shapes = dump_shapes;
  c.name = [this](std::uint32_t id) { return name_of(id); };
  c.layer_labels = [this](std::uint32_t id) { return layer_labels(id); };
  c.cacheable = [this](std::uint32_t id) { return cacheable(id); };
  // The rows measured are the draws left to Slug, so they are measured
  // with the counting renderer's cache off: its own rule may cache them.
  c.measure = [this](const Canvas& canvas) {
    // The switch is put back after the count, so a call leaves the renderer configured as it was.
    const bool was = counting_.sprite_cache.enabled;
    counting_.sprite_cache.enabled = false;
    const double visits = measure_visits(counting_, canvas, width_, height_).curve_visits;
    counting_.sprite_cache.enabled = was;
    return visits;
  };
  return c;
}

Status perf_report(const LaunchOptions& options, GameApp& app, Renderer& renderer, InputMapper& mapper,
                   std::uint32_t width, std::uint32_t height, const std::filesystem::path& csv_path,
                   const gpu::Instance& instance) {
  // An unwritable path fails now, not after minutes of rendering.
  auto output = PerfOutput::open(csv_path);
  if (!output.ok()) return make_error(output.error());
  auto second = create_gpu(instance);
  if (!second.ok()) return make_error(second.error());
  const ArtPack& pack = app.state->art.pack;
  // Declared after second and therefore destroyed before it, while the device it was created on
  // still exists.
  Renderer counting = Renderer::create_counting(second->device, second->queue, pack);
  register_analytic_shapes(pack, analytic_shape_sink(counting));
  register_fill_shapes(pack, analytic_shape_sink(counting));

  const PerfSettings settings = perf_settings_from_environment();
  PerfRecorder recorder(renderer, counting, width, height, settings.warm);
  for (std::uint32_t i = 0; i < options.frames; ++i) {
    app.sync_input(mapper.input_settings);
    // Fitted anew at each step from the current canvas size, and before the update, because the
    // scripted input is mapped through this view.
    const Viewport view = fit_view(app.canvas().size, width, height);
    const InputState input = map_input(mapper, scripted_snapshot(options.script, i), logical_view(view));
    const bool drew = app.update(input);
    // With from 100 and every 30, steps 100, 130 and 160 are sampled. The first test also keeps
    // the unsigned subtraction from wrapping, and a step that drew nothing is passed over even
    // when its turn has come.
    if (drew && i >= settings.from && (i - settings.from) % settings.every == 0) {
      recorder.sample(app.canvas(), app.time(), i, static_cast<double>(app.state->update_us),
                      static_cast<double>(app.state->draw_us));
    }
    if (!app.running()) break;
  }

  // The CSV is put in place before the summary is worked out; if that fails, the error is returned
  // and no summary is printed. Earlier returns leave the temporary to the destructor of output.
  const Status written = output->commit(recorder.csv);
  if (!written.ok()) return written;
  const PerfSummaryText summary = perf_summary(recorder.samples, recorder.kept, recorder.summary_context(settings.shapes));
  write_all(stderr, summary.err);
  write_all(stdout, summary.out);
  return {};
}

}  // namespace qn
