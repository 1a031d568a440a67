#pragma once
// The draw list that every drawer fills each step and the renderer draws in
// push order. Plain data in logical canvas units; no GPU objects. The push
// operations bake the current drawing context (scale, offset, clip, group)
// into each item so the renderer never sees it.
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "engine/gfx/canvas/transform.h"
#include "engine/gfx/canvas/vec2.h"
#include "vector_art/shape/topology.h"

namespace qn {

enum class BlendMode : std::uint8_t { Normal = 0, Additive = 1 };

// Topology (TriangleStrip 0, TriangleFan 1, TriangleList 2, LineStrip 3,
// LineList 4) is shared with the shape converters, which define it.

// Variant names, for diagnostic text.
const char* to_string(BlendMode mode);
const char* to_string(Topology topology);

// Sprite-local clip rectangle, x0 < x1 and y0 < y1.
struct ClipRect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  friend bool operator==(const ClipRect&, const ClipRect&) = default;
};

// What every item carries, whatever its kind.
struct ItemCommon {
  Transform transform;  // local units to canvas units, scale and offset applied
  std::uint32_t color = 0;  // ARGB; alpha never 0
  BlendMode blend = BlendMode::Normal;
  std::uint8_t clip = 1;  // 0 and 2: may cover the whole target; 1: scissored to the view
  std::uint32_t item_id = 0;  // identity for matching across steps; 0 = none
};

// Tag 0: an art-pack sprite.
struct SpriteItem : ItemCommon {
  std::uint32_t sprite = 0;  // index into the name-sorted sprite table
  std::optional<ClipRect> clip_rect;  // untouched by scale and offset
};

// Tag 1: a run-time point list.
struct ShapeItem : ItemCommon {
  Topology topology = Topology::TriangleList;
  std::vector<Vec2> points;  // shape-local units, owned
};

using DrawItem = std::variant<SpriteItem, ShapeItem>;

inline ItemCommon& common(DrawItem& item) {
  return std::visit([](auto& v) -> ItemCommon& { return v; }, item);
}
inline const ItemCommon& common(const DrawItem& item) {
  return std::visit([](const auto& v) -> const ItemCommon& { return v; }, item);
}

class Canvas {
 public:
  // A new canvas: 640x480, scale 0 (no scaling, like 1), clip 1, black clear.
  Canvas() = default;

  // Drops the items (storage kept) and resets the drawing context; `size`
  // stays.
  void clear();

  void push_sprite(std::uint32_t sprite, const Transform& t, std::uint32_t color, BlendMode blend);
  // Nothing unless x0 < x1 and y0 < y1.
  void push_sprite_clipped(std::uint32_t sprite, const Transform& t, ClipRect rect,
                           std::uint32_t color, BlendMode blend);
  void push_shape(Topology topology, const Transform& t, std::span<const Vec2> points,
                  std::uint32_t color, BlendMode blend);

  // A deep copy of the items (each shape its own point list). Copying the
  // whole Canvas copies every field the same way.
  std::vector<DrawItem> clone_items() const { return items; }

  // Read and written directly by drawers. A drawer that changes offset,
  // scale, clip or group puts them back to (0, 0), 1, 1 and 0 (counter 0).
  std::vector<DrawItem> items;
  Vec2 size{640.0f, 480.0f};
  Vec2 offset{0.0f, 0.0f};
  std::uint32_t clear_color = 0xFF000000u;
  std::uint32_t group = 0;    // identity of the object being drawn; 0 none
  std::uint32_t counter = 0;  // items pushed since group was set (only while group != 0)
  float scale = 0.0f;         // 0 and 1 both mean no scaling
  std::uint32_t fade_color = 0;  // ARGB laid over everything; alpha 0 none
  std::uint8_t full_window = 0;  // view is the whole target; the game step sets it from fixed_view
  std::uint8_t clip = 1;

 private:
  // Steps 2 and 3 of every push: fills item_id and the adjusted transform.
  void fill_common(ItemCommon& c, const Transform& t, std::uint32_t color, BlendMode blend);
};

}  // namespace qn
