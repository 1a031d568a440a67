#pragma once
// The headless performance report: the game steps from the script, and
// every sampled step's canvas is drawn offscreen with the sprite cache and
// analytic shapes off, then as configured, timed, and its fragment work
// counted by a second renderer in counting mode. One CSV row a sample,
// written whole at the end, then the summary on the standard output.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/input_mapper.h"
#include "engine/core/result.h"
#include "engine/gfx/gpu/gpu.h"
#include "engine/gfx/renderer/renderer.h"
#include "shooter/main/game_app.h"
#include "shooter/main/launch_options.h"
#include "shooter/main/perf_sample.h"
#include "shooter/main/perf_summary.h"

namespace qn {

// Renders of the cache warm-up, and repeats of the cache-on count, at most.
inline constexpr std::uint32_t kPerfWarmLimit = 64;

// The measurements of the sampled steps, on the main renderer and the
// counting one. Switches the main renderer's cost estimate on.
class PerfRecorder {
 public:
  PerfRecorder(Renderer& main, Renderer& counting, std::uint32_t width, std::uint32_t height, bool warm);

  // Both renders and both counts of one step's canvas; appends its CSV row
  // and its sample and updates the kept tables.
  void sample(const Canvas& canvas, float time, std::uint32_t frame, double update_us, double draw_us);

  std::string csv;  // the header, then one row a sample
  std::vector<PerfSample> samples;
  PerfKept kept;
  bool cache_on = true;     // as configured when the recorder was made
  bool analytic_on = true;

  std::string name_of(std::uint32_t id) const;
  std::string layer_labels(std::uint32_t id) const;
  bool cacheable(std::uint32_t id) const;
  PerfSummaryContext summary_context(bool dump_shapes);

 private:
  struct Render {
    double us = 0;     // the render call alone
    double ts_us = 0;  // GPU timestamps, 0 when none
  };
  Render render(const Canvas& canvas);
  void set_switches(bool cache, bool analytic);

  Renderer& main_;
  Renderer& counting_;
  std::uint32_t width_, height_;
  bool warm_;
};

// The perf road of the headless game. The second device comes from the
// main device's GPU instance (this layer has one GL context a thread).
Status perf_report(const LaunchOptions& options, GameApp& app, Renderer& renderer, InputMapper& mapper,
                   std::uint32_t width, std::uint32_t height, const std::filesystem::path& csv_path,
                   const gpu::Instance& instance);

}  // namespace qn
