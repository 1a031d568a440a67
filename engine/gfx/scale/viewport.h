#pragma once
// The letterbox: how a logical canvas area fits a target of any pixel size.
#include <cstdint>

#include "engine/gfx/canvas/transform.h"
#include "engine/gfx/canvas/vec2.h"

namespace qn {

struct Viewport {
  Vec2 origin;  // logical point at the target's top-left pixel corner
  Vec2 extent;  // logical size of the whole target
  uint32_t x0 = 0, y0 = 0, width = 0, height = 0;  // view rectangle, target pixels
  float scale = 1;  // target pixels per logical unit

  // (T(p) - origin) * scale, and back.
  Vec2 to_pixels(const Transform& t, Vec2 p) const;
  Vec2 to_logical(Vec2 q) const;
};

Viewport fit_view(Vec2 logical_size, uint32_t width, uint32_t height);
Viewport refit_view(const Viewport& v, uint32_t old_width, uint32_t old_height, uint32_t new_width,
                    uint32_t new_height);

// Largest texture side the program makes: 8192 until a Blit lowers it to the
// device's limit.
uint32_t texture_limit();
void set_texture_limit(uint32_t limit);

struct Size2 {
  uint32_t width = 0, height = 0;
  friend bool operator==(const Size2&, const Size2&) = default;
};
Size2 scaled_size(uint32_t width, uint32_t height, float render_scale);

// Rounds half away from zero and saturates into u32 (negative and NaN to 0).
uint32_t round_u32(double x);
uint32_t floor_u32(double x);

}  // namespace qn
