#pragma once
// Rectangles of the older game's sprite sheets rebuilt from art sprites that
// repeat along x: bars, bands and frames of the HUD and the options screen.
#include <array>
#include <cstdint>
#include <string_view>

#include "engine/gfx/canvas/canvas.h"

namespace qn {

struct ArtPack;

struct SheetStrip {
  std::string_view sprite;
  float origin_x = 0;  // where the sprite's origin lies in sheet coordinates
  float origin_y = 0;
  float top = 0;  // the band of sheet rows the sprite covers
  float bottom = 0;
  float period = 0;  // the sprite repeats every `period` units along x
};

inline constexpr SheetStrip kStripWarning{"etc0_extra00", 0, 210, 208, 256, 256};
inline constexpr SheetStrip kStripWeaponIcons{"etc2_extra00", 96, 129, 128, 248, 256};
inline constexpr SheetStrip kStripResultBand{"font/strip/000", 0, 0, 0, 16, 128};
inline constexpr SheetStrip kStripNameBand{"font/strip/002", 0, 32, 32, 48, 128};

// Corners of a quad; only corners 0 and 3 (the diagonal) are used.
using SheetQuad = std::array<std::array<std::int16_t, 2>, 4>;
using CanvasQuad = std::array<Vec2, 4>;

inline constexpr SheetQuad sheet_rect(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1) {
  return {{{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}}};
}
inline constexpr CanvasQuad canvas_rect(float x0, float y0, float x1, float y1) {
  return {{{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}}};
}

// Draws the sheet rectangle `src` into `dst`, then through `transform`, one
// clipped sprite item per period the span touches. A missing sprite or an
// empty source rectangle draws nothing.
void draw_strip(Canvas& canvas, const ArtPack& pack, const SheetStrip& strip, const Transform& transform,
                const CanvasQuad& dst, const SheetQuad& src, std::uint32_t color);

}  // namespace qn
