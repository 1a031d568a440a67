#pragma once
// The battle's HUD: score, ships, timer and replay information every draw,
// and the three full-screen messages the battle asks for: the boss banner
// (1), the name entry after a game over (2) and the stage result (3).
#include <array>
#include <cstdint>
#include <string>

#include "engine/gfx/canvas/vec2.h"
#include "shooter/game/hud/layout.h"
#include "shooter/game/task/task.h"

namespace qn {

inline constexpr TaskTypeId kHudTaskType{0x716875647461736bull, 0x0000000000000001ull};

// Messages (the game state's hud_state_a in progress, hud_state_b asked for).
inline constexpr std::uint32_t kHudBanner = 1;
inline constexpr std::uint32_t kHudNameEntry = 2;
inline constexpr std::uint32_t kHudStageResult = 3;

// The 51 cells of the name entry's row.
inline constexpr char kNameCells[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 %&+-/!?.,_ <$";
inline constexpr std::int32_t kCellDelete = 49;
inline constexpr std::int32_t kCellEnd = 50;

class HudTask final : public Task {
 public:
  TaskTypeId type_id() const override { return kHudTaskType; }
  bool enter(GameState& state) override;
  void leave(GameState& state) override;
  bool step(GameState& state) override;
  void draw(GameState& state) override;
  bool visible() const override { return true; }

  // The record; read by the tests.
  std::string replay_name;
  std::string replay_date;
  std::string text_a, text_b, text_c, text_d;
  std::int32_t name_x = 0, name_y = 0;
  std::uint64_t summary_count = 0;
  std::array<std::int16_t, 16> targets{};
  std::array<std::int16_t, 16> values{};
  std::array<Vec2, 8> fan{};
  std::uint8_t cursor_shown = 0;
  std::uint8_t skip = 0;
  std::uint8_t replay_shown = 0;
  std::int32_t msg_state = 0;
  std::int32_t msg_steps = 0;
  std::int32_t replay_name_x = 0;
  std::int32_t name_len = 0;
  std::int32_t cursor = 0;
  std::array<char, 4> name{};
  float backdrop_alpha = 0, text_alpha = 0, band_height = 0;
  float result_band = 0, result_alpha = 0;
  std::int32_t result_height = 0;
  float banner_slide = 0, stripe_height = 0, ring_scale = 0;
  float picture_alpha = 0, chart_alpha = 0;
  std::int16_t held_dirs = 0, held_steps = 0;
  std::int16_t typed = 0, type_total = 0;
  std::uint8_t name_font = 0;  // the banner's boss name: title or kana

 private:
  void go(std::int32_t next);
  void chart_points();
  void step_banner(GameState& state);
  void step_result(GameState& state);
  void step_name_entry(GameState& state);
  void name_input(GameState& state);
  void delete_char();
  void end_entry(GameState& state);
  void draw_banner(GameState& state, const HudLayout& l);
  void draw_result(GameState& state, const HudLayout& l);
  void draw_name_entry(GameState& state, const HudLayout& l);
  void draw_hud(GameState& state, const HudLayout& l);

  bool changed_ = false;  // the state changed in this step
};

// Which cells the cursor may stand on with `len` characters entered.
bool name_cell_allowed(std::int32_t cell, std::int32_t len);

}  // namespace qn
