#pragma once
// The run loops: the windowed loop (events, display changes, fixed 17 ms
// steps, interpolated drawing, frame rate, pacing), its capture variant for
// the game's window screenshot, the headless loop over scripted keys and the
// benchmark. They reach the platform and the display only through the two
// small interfaces below, and time only through the Clock they are handed,
// so tests drive them with fakes.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/app/app.h"
#include "engine/app/input_mapper.h"
#include "engine/core/result.h"
#include "engine/display/frame_snapshots.h"
#include "engine/platform/sdl/platform.h"
#include "engine/time/clock.h"
#include "shooter/game/settings/display_settings.h"
#include "shooter/main/launch_options.h"

namespace qn {

// The platform as the loop uses it.
class LoopWindow {
 public:
  virtual ~LoopWindow();
  virtual std::vector<PlatformEvent> poll_events() = 0;
  virtual PlatformInput read_input() = 0;
  virtual void apply_window_mode(DisplayMode mode, std::optional<PixelSize> fullscreen_size) = 0;
  virtual void set_window_size(std::uint32_t width, std::uint32_t height) = 0;
  virtual void set_window_title(std::string_view title) = 0;
  virtual const std::string& title() const = 0;
  virtual void set_audio_paused(bool paused) = 0;
  virtual void open_file_dialog(std::string_view filter_name, std::string_view patterns) = 0;
  virtual std::vector<std::filesystem::path> take_chosen_files() = 0;
};

// The GPU display as the loop uses it.
class LoopDisplay {
 public:
  virtual ~LoopDisplay();
  virtual void set_render_scale(float scale) = 0;
  virtual void resize_surface(std::int32_t width, std::int32_t height) = 0;
  virtual void drop_surface() = 0;
  virtual void leave_background() = 0;
  virtual bool in_background() const = 0;
  virtual PixelSize drawable_size() const = 0;
  virtual void set_time(float seconds) = 0;
  virtual void present(const Canvas& canvas) = 0;
  virtual void set_present_mode(const FpsCap& cap) = 0;
  // The last measured GPU frame time; none without timestamp queries.
  virtual std::optional<float> gpu_ms() const = 0;
  // The canvas rendered offscreen at width x height, RGBA rows from the top.
  virtual std::vector<std::uint8_t> read_back(const Canvas& canvas, std::uint32_t width, std::uint32_t height) = 0;
  // The first GPU error since the last call, if any.
  virtual std::optional<std::string> take_gpu_error() = 0;
  // What the last present spent its time on, for the slowest frames' lines.
  virtual std::string last_present_parts() const { return {}; }
};

// The window screenshot of the game's loop: taken after presented frame
// number `target` (0: right after the first).
struct CaptureContext {
  std::optional<std::filesystem::path> screenshot;
  bool taken = false;
  std::uint32_t presented = 0;
  std::uint32_t target = 60;
};

Status run_windowed_capture(App& app, LoopWindow& window, LoopDisplay& display, DisplaySettings& settings,
                            InputMapper& mapper, CaptureContext& capture, Clock& clock);
Status run_windowed(App& app, LoopWindow& window, LoopDisplay& display, DisplaySettings& settings,
                    InputMapper& mapper, Clock& clock);

// Up to `count` steps mapped from the script; no events, clock or drawing.
void run_headless(App& app, InputMapper& mapper, std::uint32_t count, std::span<const ScriptEntry> script,
                  FrameSnapshots& snapshots);
// The step's device snapshot: the game keys the script holds, nothing else.
PlatformInput scripted_snapshot(std::span<const ScriptEntry> script, std::uint32_t step);

struct BenchResult {
  std::uint32_t ticks = 0;
  double fps = 0;  // 0 when no time was measured
};
// Frames as fast as `render` allows, the game advancing by wall-clock time
// in 17 ms steps, for `seconds` (any value: NaN, zero or less draws nothing).
BenchResult run_bench(App& app, std::uint32_t width, std::uint32_t height, double seconds, InputMapper& mapper,
                      Clock& clock, const std::function<void(const Canvas&, float time)>& render);

// "bench: {} frames/s uncapped at {}x{} ({} ticks in {} s)\n"
std::string bench_line(double fps, std::uint32_t width, std::uint32_t height, std::uint32_t ticks, double seconds);

// The mapper's view of a fitted viewport.
LogicalView logical_view(const Viewport& view);

}  // namespace qn
