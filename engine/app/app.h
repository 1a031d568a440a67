#pragma once
// The interface through which the run loops drive an application. The slot
// order below is the order the loop knows them by; keep it.
#include <cstdint>
#include <filesystem>
#include <optional>

#include "engine/app/input_state.h"
#include "engine/gfx/canvas/canvas.h"

namespace qn {

// Owned by the bindings and display-settings code.
struct InputSettings;
struct DisplaySettings;

class App {
 public:
  virtual ~App();

  // 0: one fixed step of 17 ms; true when a new canvas was drawn.
  virtual bool update(const InputState& input) = 0;
  // 1
  virtual const Canvas& canvas() const = 0;
  // 2: false ends the loop.
  virtual bool running() const = 0;
  // 3: the platform asks the application to quit.
  virtual void request_quit() = 0;
  // 4
  virtual void focus_changed(bool gained) = 0;
  // 5: read and map the devices this step (else a cleared InputState).
  virtual bool wants_input() const = 0;
  // 6: seconds, for the renderer's time value.
  virtual float time() const = 0;
  // 7: the window's size in logical units (height 480).
  virtual void set_logical_width(float width, float height) = 0;
  // 8: the drawable area in pixels.
  virtual void set_window_pixels(std::uint32_t width, std::uint32_t height) = 0;
  // 9: push the application's input choices into the loop's bindings.
  virtual void sync_input(InputSettings& settings) = 0;
  // 10: a display change to apply, at most once per change.
  virtual std::optional<DisplaySettings> take_display_change() = 0;
  // 11
  virtual void set_fps(float fps) = 0;
  // 12: GPU time of a frame when measured, smoothed frame time (ms).
  virtual void set_frame_stats(std::optional<float> gpu_ms, float frame_ms) = 0;
  // 13: a path chosen in the file dialog or dropped on the window.
  virtual void file_chosen(const std::filesystem::path& path) = 0;
  // 14: open the data-file dialog now.
  virtual bool wants_file_dialog() = 0;
  // 15: the loop adds border lines around the logical area.
  virtual bool draws_border() const = 0;
  // 16
  virtual void set_background(bool background) = 0;
};

}  // namespace qn
