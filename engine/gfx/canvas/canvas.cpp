/*
 * Appends sprites and shapes to one list in call order, each with the drawing context of that
 * moment baked in. A push first drops invisible input and only then calls fill_common(), so a
 * dropped push uses up no item number. Later context changes leave earlier items as they are.
 */
#include "engine/gfx/canvas/canvas.h"

#include <algorithm>

namespace qn {

const char* to_string(BlendMode mode) {
  switch (mode) {
    case BlendMode::Normal: return "Normal";
    case BlendMode::Additive: return "Additive";
  }
  return "BlendMode(?)";
}

const char* to_string(Topology topology) {
  switch (topology) {
    case Topology::TriangleStrip: return "TriangleStrip";
    case Topology::TriangleFan: return "TriangleFan";
    case Topology::TriangleList: return "TriangleList";
    case Topology::LineStrip: return "LineStrip";
    case Topology::LineList: return "LineList";
  }
  return "Topology(?)";
}

void Canvas::clear() {
  items.clear();  // frees the shapes' point lists, keeps the item storage
  clear_color = 0xFF000000u;
  group = 0;
  counter = 0;
  offset = {0.0f, 0.0f};
  scale = 1.0f;
  fade_color = 0;
  full_window = 0;
  clip = 1;
}

void Canvas::fill_common(ItemCommon& c, const Transform& t, std::uint32_t color, BlendMode blend) {
  if (group != 0) {
    // The low 6 bits number the item and the rest hold the group: group 5 with counter 2 gives
    // 322. Numbers stop at 63 so they can't spill into the group bits; from the 64th item on, a
    // group's items share one id.
    c.item_id = std::min<std::uint32_t>(counter, 63u) | (group << 6);
    counter += 1;
  } else {
    c.item_id = 0;
  }
  c.transform = t;
  if (scale != 0.0f && scale != 1.0f) {
    // Columns 0 and 1 of every row; column 2 rides along.
    for (int row = 0; row < 3; ++row) {
      c.transform.at(row, 0) *= scale;
      c.transform.at(row, 1) *= scale;
    }
  }
  // Added after scaling, so the offset itself is not scaled: translation (10, 20) with scale 2 and
  // offset (5, 0) ends at (25, 40).
  if (offset.x != 0.0f || offset.y != 0.0f) {
    c.transform.m[6] += offset.x;
    c.transform.m[7] += offset.y;
  }
  c.color = color;
  c.blend = blend;
  c.clip = clip;
}

void Canvas::push_sprite(std::uint32_t sprite, const Transform& t, std::uint32_t color,
                         BlendMode blend) {
  // Below this value the alpha byte is 0.
  if (color < 0x01000000u) return;
  SpriteItem item;
  fill_common(item, t, color, blend);
  item.sprite = sprite;
  items.emplace_back(std::move(item));
}

void Canvas::push_sprite_clipped(std::uint32_t sprite, const Transform& t, ClipRect rect,
                                 std::uint32_t color, BlendMode blend) {
  if (color < 0x01000000u) return;
  // Also refuses NaN edges: the comparisons fail.
  if (!(rect.x0 < rect.x1 && rect.y0 < rect.y1)) return;
  SpriteItem item;
  fill_common(item, t, color, blend);
  item.sprite = sprite;
  item.clip_rect = rect;
  items.emplace_back(std::move(item));
}

void Canvas::push_shape(Topology topology, const Transform& t, std::span<const Vec2> points,
                        std::uint32_t color, BlendMode blend) {
  if (color < 0x01000000u) return;
  ShapeItem item;
  fill_common(item, t, color, blend);
  item.topology = topology;
  // The points are copied, so the caller's span need only last for this call.
  item.points.assign(points.begin(), points.end());
  items.emplace_back(std::move(item));
}

}  // namespace qn
