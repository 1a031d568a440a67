/*
 * Forwards the loop's virtual calls to free functions in qn, or straight to fields of Display, so
 * that the loop needs no knowledge of either. Both adapters hold plain references and own neither
 * object: the Platform and the Display must outlive them. The only state added here is
 * PlatformWindow's poll count and its callback.
 */
#pragma once
// The run loop's two interfaces over the real platform and GPU display.
#include <functional>

#include "engine/display/display.h"
#include "engine/platform/sdl/platform.h"
#include "shooter/main/run_loop.h"

namespace qn {

// `after_first_frame` runs once, at the second poll: the loop has been round
// once, so the first frame is on screen before it.
class PlatformWindow final : public LoopWindow {
 public:
  // Without a callback the default is an empty function, which poll_events tests for before
  // calling.
  explicit PlatformWindow(Platform& platform, std::function<void()> after_first_frame = {})
      : p_(platform), after_first_frame_(std::move(after_first_frame)) {}
  std::vector<PlatformEvent> poll_events() override;
  // The qn:: prefix is needed here and below: inside the class the bare name finds the member
  // first, which hides the free function of the same name.
  PlatformInput read_input() override { return qn::read_input(p_); }
  void apply_window_mode(DisplayMode mode, std::optional<PixelSize> size) override {
    qn::apply_window_mode(p_, mode, size);
  }
  void set_window_size(std::uint32_t w, std::uint32_t h) override { qn::set_window_size(p_, w, h); }
  void set_window_title(std::string_view title) override { qn::set_window_title(p_, title); }
  const std::string& title() const override { return p_.title(); }
  void set_audio_paused(bool paused) override { qn::set_audio_paused(p_, paused); }
  void open_file_dialog(std::string_view name, std::string_view patterns) override {
    qn::open_file_dialog(p_, name, patterns);
  }
  std::vector<std::filesystem::path> take_chosen_files() override { return qn::take_chosen_files(p_); }

 private:
  Platform& p_;
  std::function<void()> after_first_frame_;
  int polls_ = 0;
};

class DisplayFrames final : public LoopDisplay {
 public:
  explicit DisplayFrames(Display& display) : d_(display) {}
  // Only stores the value; nothing is resized or redrawn by this call.
  void set_render_scale(float scale) override { d_.render_scale = scale; }
  void resize_surface(std::int32_t w, std::int32_t h) override;
  void drop_surface() override { qn::drop_surface(d_); }
  void leave_background() override { qn::leave_background(d_); }
  bool in_background() const override { return d_.background; }
  PixelSize drawable_size() const override { return qn::drawable_size(d_); }
  // The time stays in the renderer until the next call, so it has to be set before the present
  // that should show it.
  void set_time(float seconds) override { d_.renderer.time = seconds; }
  void present(const Canvas& canvas) override { qn::present(d_, canvas); }
  void set_present_mode(const FpsCap& cap) override;
  std::optional<float> gpu_ms() const override;
  std::vector<std::uint8_t> read_back(const Canvas& canvas, std::uint32_t w, std::uint32_t h) override;
  std::optional<std::string> take_gpu_error() override;
  std::string last_present_parts() const override;

 private:
  Display& d_;
};

}  // namespace qn
