#pragma once
// The art cooker's working model: sprites of painted layers before they are
// cut into bands, and the readers that make them from the art sources.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/result.h"
#include "vector_art/lib/aligned_bytes.h"
#include "vector_art/slug/bands.h"

namespace qn::cook {

struct Stop {
  float offset = 0;
  float rgba[4] = {0, 0, 0, 1};  // straight alpha
};

struct Paint {
  uint32_t kind = PAINT_SOLID;  // PAINT_SOLID, PAINT_LINEAR, PAINT_RADIAL
  float color[4] = {1, 1, 1, 1};
  float geom[4] = {0, 0, 0, 0};
  std::vector<Stop> stops;  // gradients
  bool combine = false;     // gradient combined with a stripe ramp along geom2
  float geom2[4] = {0, 0, 0, 0};
  std::vector<Stop> stripe_stops;
  bool noise = false;
  float noise_params[4] = {0, 0, 0, 0};  // frequency, octaves, seed, amplitude
  float noise_origin[2] = {0, 0};
};

struct Layer {
  Outline outline;
  float half_width = 0;  // stroke layers: banding half width
  Paint paint;
};

struct Sprite {
  std::string name;
  std::vector<Layer> layers;
  float cell[2] = {0, 0};
  float anchor[2] = {0, 0};
  uint32_t compose = COMPOSE_OVER;
  bool mark = false;
  bool bitmap = false;
  float bitmap_rect[4] = {0, 0, 0, 0};  // x, y, width, height in local units = texels
  std::string source;                   // for messages
};

// FreeType faces by key ("sans-bold" ...), opened from a font folder.
class FontSet {
 public:
  FontSet();
  ~FontSet();
  Status add(const std::string& key, const std::string& path);
  // Appends the fill curves of one character: pen at (pen_x, baseline), y
  // down, em size `size`, x scaled by x_scale, bolder by embolden (output
  // units), then mapped by matrix (a b c d e f). Returns the advance, or < 0
  // when the face has no such character.
  float glyph(const std::string& key, char32_t ch, float size, float x_scale, float embolden, float pen_x,
              float baseline, std::vector<QuadCurve>& out, const float matrix[6]);
  bool has(const std::string& key) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Reads one SVG of the documented subset into a sprite.
Result<Sprite> read_svg(const std::string& path, const std::string& sprite_name, FontSet& fonts);

// Glyph sprites of the fonts described by fonts/glyphs.tsv.
Status cook_font_sprites(const std::string& tsv_path, FontSet& fonts, std::vector<Sprite>& out);

// Cubic to quadratics within tol (recursive halving).
void cubic_to_quads(OutlinePoint p0, OutlinePoint c1, OutlinePoint c2, OutlinePoint p3, float tol,
                    std::vector<QuadCurve>& out);

// Builds the pack from sprites; bitmap sprites are rasterised from their own
// layers into the atlas. The bytes can be parsed in place.
Result<AlignedBytes> build_pack(const std::vector<Sprite>& sprites);

}  // namespace qn::cook
