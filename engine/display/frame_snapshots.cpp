/*
 * Keeps the canvases of the last two steps and blends them into the one that is drawn.
 * take_snapshot runs after each step and shifts current into previous; compose_frame then writes
 * the interpolated canvas to output and may add border lines. Its returned reference points into
 * the snapshots, so the next compose_frame overwrites it.
 */
#include "engine/display/frame_snapshots.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/gfx/canvas/interpolate.h"

namespace qn {

namespace {

// The zero size makes add_border_lines return early until a step has drawn.
Canvas empty_canvas() {
  Canvas c;
  c.size = Vec2{0.0f, 0.0f};
  return c;
}

ShapeItem border_line(Vec2 a, Vec2 b) {
  ShapeItem s;
  s.transform = Transform::identity();
  s.color = kBorderColor;
  s.blend = BlendMode::Normal;
  s.clip = 0;
  s.topology = Topology::LineStrip;
  s.points = {a, b};
  return s;
}

}  // namespace

FrameSnapshots::FrameSnapshots() : previous(empty_canvas()), current(empty_canvas()), output(empty_canvas()) {}

void take_snapshot(FrameSnapshots& s, bool drew, const Canvas& app_canvas) {
  if (drew) {
    // Swapping avoids a second deep copy: the oldest canvas lands in current and is overwritten by
    // the next line.
    std::swap(s.previous, s.current);
    s.current = app_canvas;  // every field, shape points duplicated
  } else {
    s.previous = s.current;
  }
}

void add_border_lines(Canvas& c, const Viewport& view) {
  const float W = c.size.x, H = c.size.y;
  // A canvas no step has drawn has no area to border: the frame stays cleared.
  if (!(W > 0.0f && H > 0.0f)) return;
  const float ox = view.origin.x, oy = view.origin.y, ew = view.extent.x, eh = view.extent.y;
  // The half unit absorbs rounding. With W 640, origin.x -80 and extent.x 800, left holds (-80 <
  // -0.5) and right holds (720 > 640.5).
  const bool left = ox < -0.5f, right = ox + ew > W + 0.5f, top = oy < -0.5f, bottom = oy + eh > H + 0.5f;
  if (!left && !right && !top && !bottom) return;
  // The lines go above the unclipped background, below the game view's items.
  const auto first_clipped =
      std::find_if(c.items.begin(), c.items.end(), [](const DrawItem& i) { return common(i).clip == 1; });
  // Items from the first clipped one on are set aside and put back after the lines; with none
  // clipped, the lines simply end the list.
  std::vector<DrawItem> tail(std::make_move_iterator(first_clipped), std::make_move_iterator(c.items.end()));
  c.items.erase(first_clipped, c.items.end());
  c.clip = 0;
  const float l = -0.5f, r = W + 0.5f, t = -0.5f, b = H + 0.5f;
  if (left) c.items.emplace_back(border_line({l, t}, {l, b}));
  if (right) c.items.emplace_back(border_line({r, t}, {r, b}));
  if (top) c.items.emplace_back(border_line({l, t}, {r, t}));
  if (bottom) c.items.emplace_back(border_line({l, b}, {r, b}));
  c.clip = 1;
  c.items.insert(c.items.end(), std::make_move_iterator(tail.begin()), std::make_move_iterator(tail.end()));
}

const Canvas& compose_frame(FrameSnapshots& s, float alpha, const Viewport& view, bool draws_border) {
  interpolate_canvas(s.previous, s.current, alpha, s.output);
  if (draws_border && s.output.full_window == 0) add_border_lines(s.output, view);
  return s.output;
}

std::pair<float, float> logical_size(std::uint32_t width, std::uint32_t height) {
  // 1920x1080 gives 853.33, so 853; 100x1000 gives 48, raised to 270.
  const double w = static_cast<double>(std::max(width, 1u)) / static_cast<double>(std::max(height, 1u)) * 480.0;
  return {static_cast<float>(std::clamp(std::round(w), 270.0, 1920.0)), 480.0f};
}

}  // namespace qn
