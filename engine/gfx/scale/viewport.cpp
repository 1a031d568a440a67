/*
 * Centres a logical area in a pixel target at one scale for both axes and converts points between
 * the two. fit_view builds a Viewport from scratch, refit_view adapts one to a new target size,
 * and the point conversions read only its origin and scale. Separately, scaled_size picks texture
 * sizes under a process-wide limit, so set_texture_limit affects later calls.
 */
#include "engine/gfx/scale/viewport.h"

#include <algorithm>
#include <cmath>

namespace qn {

namespace {
uint32_t g_texture_limit = 8192;
}

uint32_t round_u32(double x) {
  // The negated test also catches NaN; with the upper check it keeps the cast in range, outside
  // which it is undefined.
  if (!(x > 0)) return 0;
  if (x >= 4294967295.0) return 4294967295u;
  return static_cast<uint32_t>(std::round(x));
}
uint32_t floor_u32(double x) {
  if (!(x > 0)) return 0;
  if (x >= 4294967295.0) return 4294967295u;
  return static_cast<uint32_t>(std::floor(x));
}

Vec2 Viewport::to_pixels(const Transform& t, Vec2 p) const {
  auto q = t.apply(p.x, p.y);
  return {(q[0] - origin.x) * scale, (q[1] - origin.y) * scale};
}

// Undoes only the origin and scale; the Transform given to to_pixels is still in the result.
Vec2 Viewport::to_logical(Vec2 q) const { return {origin.x + q.x / scale, origin.y + q.y / scale}; }

Viewport fit_view(Vec2 logical_size, uint32_t width, uint32_t height) {
  const float W = static_cast<float>(std::max(width, 1u));
  const float H = static_cast<float>(std::max(height, 1u));
  const float w = std::max(logical_size.x, 1.0f);
  const float h = std::max(logical_size.y, 1.0f);
  Viewport v;
  // For 1280x720 in 1920x1200 the factors are 1.5 and 1.67, so the scale is 1.5, the extent
  // 1280x800, the origin (0, -40), and the view is 1920x1080 starting at y0 = 60.
  v.scale = std::max(std::min(W / w, H / h), 0.001f);
  const float s = v.scale;
  v.extent = {W / s, H / s};
  v.origin = {(w - v.extent.x) / 2, (h - v.extent.y) / 2};
  v.x0 = floor_u32((W - w * s) / 2);
  v.y0 = floor_u32((H - h * s) / 2);
  v.width = std::min(round_u32(w * s), static_cast<uint32_t>(W) - std::min(v.x0, static_cast<uint32_t>(W)));
  v.height = std::min(round_u32(h * s), static_cast<uint32_t>(H) - std::min(v.y0, static_cast<uint32_t>(H)));
  return v;
}

Viewport refit_view(const Viewport& v, uint32_t old_width, uint32_t old_height, uint32_t new_width,
                    uint32_t new_height) {
  if (old_width == new_width && old_height == new_height) return v;
  const float kx = static_cast<float>(new_width) / static_cast<float>(std::max(old_width, 1u));
  const float ky = static_cast<float>(new_height) / static_cast<float>(std::max(old_height, 1u));
  Viewport r = v;
  r.x0 = round_u32(v.x0 * kx);
  r.y0 = round_u32(v.y0 * ky);
  const uint32_t x1 = std::min(round_u32((v.x0 + v.width) * kx), new_width);
  const uint32_t y1 = std::min(round_u32((v.y0 + v.height) * ky), new_height);
  // The size is the gap between two separately rounded edges, and 0 where the subtraction would
  // wrap.
  r.width = x1 > r.x0 ? x1 - r.x0 : 0;
  r.height = y1 > r.y0 ? y1 - r.y0 : 0;
  r.scale = std::min(kx, ky) * v.scale;
  return r;
}

uint32_t texture_limit() { return g_texture_limit; }
void set_texture_limit(uint32_t limit) { g_texture_limit = std::max(limit, 1u); }

Size2 scaled_size(uint32_t width, uint32_t height, float render_scale) {
  const float L = static_cast<float>(g_texture_limit);
  // One factor for both sides keeps the proportions: 4000x2000 at 3 under a limit of 8192 takes
  // 2.048 and gives 8192x4096.
  const float g = std::min({render_scale, L / static_cast<float>(std::max(width, 1u)),
                            L / static_cast<float>(std::max(height, 1u))});
  Size2 s{round_u32(static_cast<double>(static_cast<float>(width) * g)),
          round_u32(static_cast<double>(static_cast<float>(height) * g))};
  auto fix = [&](uint32_t v) { return v == 0 ? 1u : std::min(v, g_texture_limit); };
  return {fix(s.width), fix(s.height)};
}

}  // namespace qn
