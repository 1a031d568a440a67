#pragma once
// The background grid: a large grid of thin lines that drifts in the
// direction it faces. The component is shared with the data-missing screen;
// BgGridTask runs it in task list 0 for the battle and the menus.
#include <array>
#include <cstdint>

#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/canvas/vec2.h"
#include "shooter/game/task/task.h"

namespace qn {

struct BgGrid {
  std::array<Vec2, 4> corners{{{-480.0f, -480.0f}, {480.0f, -480.0f}, {-480.0f, 480.0f},
                               {480.0f, 480.0f}}};
  float speed = 8.0f;
  std::uint32_t color = 0xFF004030u;
  Vec2 offset;  // kept within -480..480
  std::uint16_t angle = 0;  // 1024 units a turn
};

inline constexpr float kGridSpeed = 8.0f;
inline constexpr std::uint32_t kGridColor = 0xFF004030u;

// Moves the offset by speed along the angle, wrapping into -480..480.
void scroll_bg_grid(BgGrid& grid);
// Pushes the four 10x10-line copies that tile 1920x1920 around
// (centre_x, 240), with clip 0 so the grid covers the whole target.
void draw_bg_grid(const BgGrid& grid, Canvas& canvas, std::uint32_t sprite_id, float centre_x);

inline constexpr TaskTypeId kBgGridTaskType{0x7167726964000000ull, 0x0000000000000001ull};

class BgGridTask final : public Task {
 public:
  explicit BgGridTask(float speed = kGridSpeed, std::uint32_t color = kGridColor,
                      Vec2 offset = {});

  TaskTypeId type_id() const override { return kBgGridTaskType; }
  bool enter(GameState& state) override;
  void leave(GameState& state) override;
  bool step(GameState& state) override;
  void draw(GameState& state) override;
  bool visible() const override { return true; }

  const BgGrid& grid() const { return grid_; }
  BgGrid& grid() { return grid_; }

 private:
  BgGrid grid_;
};

}  // namespace qn
