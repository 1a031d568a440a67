#pragma once
// The art pack blob ("QNA1", version 3): header, five texel images, the
// name-sorted sprite table and the names area. The ArtPack view copies nothing.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/check.h"

namespace qn {

// Image widths in texels (the shader uses the same constants).
inline constexpr uint32_t CURVE_W = 4096;
inline constexpr uint32_t BAND_W = 4096;
inline constexpr uint32_t LAYER_W = 1024;
inline constexpr uint32_t LAYER_TEXELS = 8;
inline constexpr uint32_t LAYERS_PER_ROW = LAYER_W / LAYER_TEXELS;  // 128
inline constexpr uint32_t RAMP_W = 256;
inline constexpr uint32_t BITMAP_W = 256;

// Bytes a row of each image.
inline constexpr uint32_t CURVE_ROW_BYTES = CURVE_W * 16;
inline constexpr uint32_t BAND_ROW_BYTES = BAND_W * 8;
inline constexpr uint32_t LAYER_ROW_BYTES = LAYER_W * 16;
inline constexpr uint32_t RAMP_ROW_BYTES = RAMP_W * 4;
inline constexpr uint32_t BITMAP_ROW_BYTES = BITMAP_W * 4;

inline constexpr uint32_t ART_PACK_VERSION = 3;
inline constexpr size_t ART_PACK_HEADER_BYTES = 112;

// LayerRecord kind_flags: kind in bits 0-7, flags in bits 8-15.
inline constexpr uint32_t PAINT_SOLID = 0;
inline constexpr uint32_t PAINT_LINEAR = 1;
inline constexpr uint32_t PAINT_RADIAL = 2;
inline constexpr uint32_t FLAG_COMBINE = 0x100;
inline constexpr uint32_t FLAG_NOISE = 0x200;
inline constexpr uint32_t FLAG_STROKE = 0x400;

// SpriteRecord compose and flags.
inline constexpr uint32_t COMPOSE_OVER = 0;
inline constexpr uint32_t COMPOSE_MAX = 1;
inline constexpr uint32_t SPRITE_FLAG_MARK = 1;    // carried, read by nobody
inline constexpr uint32_t SPRITE_FLAG_BITMAP = 4;

// Curve image texel: four f32 (Part of the slug format, see slug/bands.h).
struct CurveTexel {
  float x = 0, y = 0, z = 0, w = 0;
};
static_assert(sizeof(CurveTexel) == 16);

// Band image texel: two u32. Header (count, first) or list entry (ci, 0).
struct BandTexel {
  uint32_t x = 0, y = 0;
};
static_assert(sizeof(BandTexel) == 8);

// Layer image texel: four u32 (f32 fields stored as bit patterns).
struct LayerTexel {
  uint32_t x = 0, y = 0, z = 0, w = 0;
};
static_assert(sizeof(LayerTexel) == 16);

// Ramp and bitmap texel: RGBA, 8 bits a channel (ramps straight alpha,
// bitmaps premultiplied).
struct Rgba8 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
};
static_assert(sizeof(Rgba8) == 4);

// One colour ramp row of 256 texels.
struct RampRow {
  Rgba8 texels[RAMP_W];
};

// 8 texels of the layer image; f32 fields are stored as their bit patterns,
// which is what a float member is on this platform.
struct LayerRecord {
  float bbox[4] = {0, 0, 0, 0};              // texel 0: min x, min y, max x, max y
  uint32_t band_base = 0;                     // texel 1
  uint32_t hbands = 0;
  uint32_t vbands = 0;
  uint32_t kind_flags = 0;
  float color[4] = {0, 0, 0, 0};             // texel 2: straight RGBA 0..1
  float geom[4] = {0, 0, 0, 0};              // texel 3
  float geom2[4] = {0, 0, 0, 0};             // texel 4
  uint32_t ramp_row = 0;                      // texel 5
  uint32_t stripe_row = 0;
  uint32_t reserved5 = 0;
  uint32_t lattice_base = 0;
  float noise[4] = {0, 0, 0, 0};             // texel 6: base frequency, octaves, seed, amplitude
  float band_scale[2] = {0, 0};              // texel 7
  float noise_origin[2] = {0, 0};
};
static_assert(sizeof(LayerRecord) == 128);

struct ImageDesc {
  uint32_t offset = 0;
  uint32_t length = 0;
  uint32_t rows = 0;
  uint32_t reserved = 0;
};
static_assert(sizeof(ImageDesc) == 16);

struct SpriteRecord {
  uint32_t name_off = 0;
  uint32_t name_len = 0;
  uint32_t first_layer = 0;
  uint32_t layer_count = 0;
  float bounds[4] = {0, 0, 0, 0};   // min x, min y, max x, max y
  float cell[2] = {0, 0};
  float anchor[2] = {0, 0};
  uint32_t compose = 0;
  uint32_t flags = 0;
  uint16_t bitmap_pos[2] = {0, 0};   // x, y in atlas texels
  uint16_t bitmap_size[2] = {0, 0};  // width, height in texels
};
static_assert(sizeof(SpriteRecord) == 64);

// One of the five images, as the renderer uploads it.
struct ImageView {
  const uint8_t* data = nullptr;
  size_t bytes = 0;
  uint32_t width = 0;        // texels a row
  uint32_t rows = 0;
  uint32_t texel_bytes = 0;
};

// The validated view over a blob; must not outlive it.
struct ArtPack {
  const SpriteRecord* sprites = nullptr;
  uint32_t sprite_count = 0;
  const LayerRecord* layers = nullptr;  // the layer image as records
  uint32_t layer_slots = 0;
  const uint8_t* names = nullptr;
  uint32_t names_len = 0;
  ImageView curves;
  ImageView bands;
  ImageView layer_image;
  ImageView ramps;
  ImageView bitmaps;

  const SpriteRecord& sprite(uint32_t id) const {
    QN_CHECK_INDEX(id, sprite_count);
    return sprites[id];
  }
};

// Why a blob is not a pack: one of nine static reason texts.
struct FormatError {
  const char* reason = "";
  std::string display() const { return std::string("bad art pack: ") + reason; }
  std::string debug() const { return std::string("FormatError(\"") + reason + "\")"; }
};

class ParsedArtPack {
 public:
  ParsedArtPack(ArtPack pack) : pack_(pack), ok_(true) {}
  ParsedArtPack(FormatError error) : error_(error), ok_(false) {}
  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const ArtPack& value() const {
    QN_CHECK(ok_, "ParsedArtPack::value on an error");
    return pack_;
  }
  const FormatError& error() const {
    QN_CHECK(!ok_, "ParsedArtPack::error on a pack");
    return error_;
  }

 private:
  ArtPack pack_{};
  FormatError error_{};
  bool ok_;
};

// Validates the header of a blob (pure; reads no record contents).
ParsedArtPack parse_art_pack(std::span<const uint8_t> blob);

struct SpriteLookup {
  bool found = false;
  uint32_t index = 0;  // the sprite id when found, else the insertion point
};
SpriteLookup find_sprite(const ArtPack& pack, std::string_view name);

// The record's name; empty when its bytes are not valid UTF-8. A name range
// outside the names area is a failed internal check.
std::string_view sprite_name(const ArtPack& pack, const SpriteRecord& record);
std::string_view sprite_name(const ArtPack& pack, uint32_t sprite_id);

bool valid_utf8(std::string_view text);

// A sprite handed to the writer: its name and record (the writer fills the
// name fields).
struct NamedSprite {
  std::string name;
  SpriteRecord record;
};

// Lays out a blob from finished images and sprites. The layer image comes as
// records (a noise lattice fills 32 of them); layer_slots is layers.size().
std::vector<uint8_t> build_art_pack(std::span<const CurveTexel> curves, std::span<const BandTexel> bands,
                                    std::span<const LayerRecord> layers, std::span<const RampRow> ramps,
                                    std::span<const Rgba8> bitmap_texels, std::span<const NamedSprite> sprites);

}  // namespace qn
