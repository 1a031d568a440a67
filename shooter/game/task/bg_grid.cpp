/*
 * Scrolls and draws a repeating background grid of crossing lines. A step may turn the angle by
 * the left and right keys and then moves the offset along it; drawing reads both to place four
 * copies of the same 20 lines. The offset wraps by 960 units, which is ten line gaps of 96, so the
 * jump puts lines where lines already were.
 */
#include "shooter/game/task/bg_grid.h"

#include "engine/gfx/canvas/transform.h"
#include "shooter/game/task/game_state.h"
#include "shooter/game/task/random.h"
#include "shooter/game/task/sine.h"

namespace qn {

namespace {

// Corrects by one period only, enough while a step moves less than 960 units. At angle 0 and speed
// 8, y goes from 0 to -480 in 60 steps; the next gives -488, which becomes 472.
float wrap_480(float v) {
  if (v < -480.0f) return v + 960.0f;
  if (v > 480.0f) return v - 960.0f;
  return v;
}

}  // namespace

void scroll_bg_grid(BgGrid& grid) {
  grid.offset.x += sine(grid.angle) * grid.speed;
  grid.offset.y -= cosine(grid.angle) * grid.speed;
  grid.offset.x = wrap_480(grid.offset.x);
  grid.offset.y = wrap_480(grid.offset.y);
}

void draw_bg_grid(const BgGrid& grid, Canvas& canvas, std::uint32_t sprite_id, float centre_x) {
  canvas.clip = 0;
  const float c = cosine(grid.angle);
  const float s = sine(grid.angle);
  Transform r = Transform::identity();
  r.at(0, 0) = c;
  r.at(1, 1) = c;
  r.at(0, 1) = -s;
  r.at(1, 0) = s;
  const Transform centre = Transform::translation(centre_x, 240.0f);
  for (std::uint32_t k = 0; k < 4; ++k) {
    // Interpolation matches the lines of the same copy across steps.
    canvas.group = 0x7FFF0000u + k;
    canvas.counter = 0;
    const Vec2 corner = grid.corners[k];
    const Transform place =
        Transform::translation(corner.x - grid.offset.x, corner.y - grid.offset.y);
    // place, then the turn, then the centre.
    const Transform base = compose(centre, compose(r, place));
    for (int i = 0; i < 20; ++i) {
      Transform line;
      // Ten lines run from -480 to 384; the place at 480 belongs to the next copy's first line.
      if (i < 10) {
        line = Transform::translation(0.0f, static_cast<float>(-480 + 96 * i));
      } else {
        // A quarter turn: the vertical lines.
        line = Transform{{0, 1, 0, -1, 0, 0, static_cast<float>(-480 + 96 * (i - 10)), 0, 1}};
      }
      canvas.push_sprite(sprite_id, compose(base, line), grid.color, BlendMode::Normal);
    }
  }
  canvas.group = 0;
  canvas.counter = 0;
  canvas.clip = 1;
}

BgGridTask::BgGridTask(float speed, std::uint32_t color, Vec2 offset) {
  grid_.speed = speed;
  grid_.color = color;
  grid_.offset = offset;
}

bool BgGridTask::enter(GameState& state) {
  grid_.corners = BgGrid{}.corners;
  grid_.offset = {0.0f, 0.0f};
  // Uses up one number of the state's seed, so entering this task shifts every later draw from it.
  grid_.angle = static_cast<std::uint16_t>(lcg_rand(state.seed) & 1023u);
  return true;
}

void BgGridTask::leave(GameState&) {}

bool BgGridTask::step(GameState& state) {
  // One unit every fourth step means 4096 steps of a held key for a full turn. Below 0 the angle
  // wraps to 65535, which the sine lookup masks to 1023.
  if ((state.frame_counter & 3u) == 0) {
    std::int32_t turn = 0;
    if (state.keys & key::kRight) turn += 1;
    if (state.keys & key::kLeft) turn -= 1;
    grid_.angle = static_cast<std::uint16_t>(grid_.angle + turn);
  }
  scroll_bg_grid(grid_);
  return true;
}

void BgGridTask::draw(GameState& state) {
  const float centre_x = state.arena.hd ? state.arena.width / 2.0f : 320.0f;
  draw_bg_grid(grid_, state.canvas, state.art.grid_line, centre_x);
}

}  // namespace qn
