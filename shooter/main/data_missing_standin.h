#pragma once
// STAND-IN for the data-missing screen's application (ImportApp), which the
// screens work brings with its texts, menu and download link. Until then
// this App keeps road C honest: it says in the log what the user can do,
// accepts a dropped qn108.zip or data.bin (installed into the home folder as
// the real screen does), opens the file dialog on Z, Enter or a click,
// looks again in the search folders about once a second, and quits on Esc
// or the window's close. Its picture is a plain drop target without text.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "engine/app/app.h"
#include "engine/gfx/canvas/canvas.h"
#include "shooter/art/art.h"
#include "shooter/game/settings/display_settings.h"
#include "shooter/main/launch_options.h"

namespace qn {

// Tells the user in the log (warn level, shown by default) what the
// stand-in window takes and where the data comes from.
void announce_data_missing_standin();

class DataMissingStandIn final : public App {
 public:
  DataMissingStandIn(const Art& art, std::filesystem::path destination, std::vector<std::filesystem::path> folders,
                     bool touch_layout);

  // What the screen accepted: none while it runs and after a quit without data.
  const std::optional<DataSource>& accepted() const { return accepted_; }

  bool update(const InputState& input) override;
  const Canvas& canvas() const override { return canvas_; }
  bool running() const override { return !accepted_ && !quit_; }
  void request_quit() override { quit_ = true; }
  void focus_changed(bool) override {}
  bool wants_input() const override { return true; }
  float time() const override { return static_cast<float>(steps_) / 60.0f; }
  void set_logical_width(float, float) override {}
  void set_window_pixels(std::uint32_t, std::uint32_t) override {}
  void sync_input(InputSettings&) override {}
  std::optional<DisplaySettings> take_display_change() override { return std::nullopt; }
  void set_fps(float) override {}
  void set_frame_stats(std::optional<float>, float) override {}
  void file_chosen(const std::filesystem::path& path) override;
  bool wants_file_dialog() override;
  bool draws_border() const override { return false; }
  void set_background(bool) override {}

 private:
  void draw();

  Canvas canvas_;
  std::filesystem::path destination_;
  std::vector<std::filesystem::path> folders_;
  std::optional<DataSource> accepted_;
  std::uint32_t hexagon_ = 0;
  std::uint32_t steps_ = 0;
  std::uint32_t prev_held_ = 0;
  std::uint32_t prev_mouse_ = 0;
  bool has_error_ = false;
  bool dialog_requested_ = false;
  bool quit_ = false;
  bool touch_layout_ = false;
};

}  // namespace qn
