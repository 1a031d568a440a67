/*
 * Maps a sheet rectangle onto a canvas rectangle by one scale and offset per axis, then pushes the
 * repeating sprite once per period, clipped to the part inside the source.
 */
#include "shooter/game/text/strip.h"

#include <algorithm>
#include <cmath>

#include "vector_art/lib/art_pack.h"

namespace qn {

void draw_strip(Canvas& canvas, const ArtPack& pack, const SheetStrip& strip, const Transform& transform,
                const CanvasQuad& dst, const SheetQuad& src, std::uint32_t color) {
  const SpriteLookup found = find_sprite(pack, strip.sprite);
  if (!found.found || !(strip.period > 0)) return;
  const float x0 = src[0][0], y0 = src[0][1], x1 = src[3][0], y1 = src[3][1];
  const float dx0 = dst[0].x, dy0 = dst[0].y, dx1 = dst[3].x, dy1 = dst[3].y;
  if (x0 == x1 || y0 == y1) return;
  const float sx = (dx1 - dx0) / (x1 - x0);
  const float sy = (dy1 - dy0) / (y1 - y0);
  // Source corners may come in either order; the signed scales keep the mirroring while the clip
  // uses sorted edges.
  const float lo = std::min(x0, x1), hi = std::max(x0, x1);
  const float clip_top = std::max(std::min(y0, y1), strip.top) - strip.origin_y;
  const float clip_bottom = std::min(std::max(y0, y1), strip.bottom) - strip.origin_y;
  // With period 128, a span from 100 to 300 gives first 0 and last 3, so tiles 0, 1 and 2 are
  // drawn.
  const auto first = static_cast<std::int32_t>(std::floor(lo / strip.period));
  const auto last = static_cast<std::int32_t>(std::ceil(hi / strip.period));
  for (std::int32_t i = first; i < last; ++i) {
    const float left = static_cast<float>(i) * strip.period;
    const float a = std::max(lo, left), b = std::min(hi, left + strip.period);
    if (a >= b) continue;
    Transform tile = Transform::scaling(sx, sy);
    tile.m[6] = (strip.origin_x + left - x0) * sx + dx0;
    tile.m[7] = (strip.origin_y - y0) * sy + dy0;
    // The clip is in the sprite's own coordinates, hence the tile start and the origin are
    // subtracted.
    const ClipRect rect{a - left - strip.origin_x, clip_top, b - left - strip.origin_x, clip_bottom};
    canvas.push_sprite_clipped(found.index, compose(transform, tile), rect, color, BlendMode::Normal);
  }
}

}  // namespace qn
