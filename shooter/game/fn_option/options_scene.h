#pragma once
// The options screen: one tab of the option rows at a time, moved through by
// keys, pad, wheel, clicks and touch; binding rows capture a key or pad
// button; everything is applied and written back when the screen is left.
// Drawn in the fixed 640-wide view.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "shooter/game/fn_option/option_values.h"
#include "shooter/game/task/game_state.h"
#include "shooter/game/task/task.h"

namespace qn {

struct GameState;

// Bits of OptionsScene::flags.
inline constexpr std::uint32_t kOptionsLeaving = 0x1;
inline constexpr std::uint32_t kOptionsLatch = 0x2;
inline constexpr std::uint32_t kOptionsPreview = 0x4;

// The tab bar: where tab i starts, for the names of the tabs shown.
std::vector<float> option_tab_x(const OptionModel& model);
// The tab under a layout point, if any.
std::optional<std::size_t> option_tab_at(const OptionModel& model, float x, float y);
// The row position of the current tab under a layout point, if any.
std::optional<std::size_t> option_row_at(const OptionModel& model, float x, float y);

struct OptionsView {
  float width = 640;   // the logical view width
  float height = 480;  // 500 with the guide band
  float offset = 0;    // canvas units from the canvas's layout to the 640 layout
};
OptionsView options_view(const GameState& s);

class OptionsScene final : public Scene {
 public:
  bool enter(GameState& s) override;
  void leave(GameState& s) override;
  void step(GameState& s) override;
  void draw(GameState& s) override;
  bool fixed_view(GameState&) override { return true; }

  // What the display rows read; tests set their own.
  DisplayFacts facts;
  bool facts_fixed = false;

  std::optional<std::uint64_t> bg_task;
  OptionTexts texts;
  bool size_known = false;
  WindowPixels window_pixels;
  std::uint32_t flags = 0;
  float slide_dir = 1.0f;
  std::uint16_t cursor_alpha = 0;
  std::int16_t slide_steps = 0;
  std::uint8_t pad_style_seen = 1;
  std::uint8_t detected_style_seen = 1;

 private:
  void start_exit(GameState& s);
  void tab_changed(GameState& s, float dir);
  bool change_value(GameState& s, std::size_t row, int dir);
  void capture(GameState& s, std::size_t row);
};

std::unique_ptr<Scene> new_options_scene();

}  // namespace qn
