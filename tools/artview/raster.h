#pragma once
// A plain CPU rasteriser of cooked sprites, for checking art and for baking
// the pack's bitmap sprite: exact horizontal span coverage on supersampled
// rows, nonzero winding clamped to 1 (as the Slug coverage is), the layer
// paints of the shader, and over/max composition.
#include <cstdint>
#include <vector>

#include "vector_art/lib/art_pack.h"

namespace qn {

struct RasterImage {
  int width = 0, height = 0;
  std::vector<float> rgba;  // premultiplied, row-major, 4 floats a pixel
};

struct RasterView {
  float x0 = 0, y0 = 0;     // local point at the image's top-left corner
  float scale = 1;          // pixels per local unit
  int width = 0, height = 0;
  float line_width_px = 1;  // stroke layers: line width in pixels
  int subrows = 8;          // supersampled rows a pixel
};

// Renders one sprite of a parsed pack (vector layers or its bitmap).
RasterImage raster_sprite(const ArtPack& pack, uint32_t sprite_id, const RasterView& view);

// The straight RGBA paint of a layer at a local point (the shader's paint).
void paint_layer(const ArtPack& pack, const LayerRecord& layer, float px, float py, float out[4]);

// Draws src over dst at (x, y) (both premultiplied).
void blit_over(RasterImage& dst, const RasterImage& src, int x, int y);

}  // namespace qn
