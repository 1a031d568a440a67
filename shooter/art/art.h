#pragma once
// The game's art: the built-in pack (validated once at start-up) and the
// sprite ids of the ten built-in shapes.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "shooter/art/shapes.h"
#include "vector_art/lib/art_pack.h"

namespace qn {

struct Art {
  ArtPack pack;
  uint32_t hexagon = 0;
  uint32_t menu_cursor = 0;
  uint32_t title_line = 0;
  uint32_t weapon_bar = 0;
  uint32_t backdrop = 0;
  uint32_t name_cursor = 0;
  uint32_t char_cursor = 0;
  uint32_t shockwave = 0;
  uint32_t grid_line = 0;
  uint32_t screen = 0;
};

// The cooked pack compiled into the program (16-byte aligned, read-only).
std::span<const uint8_t> builtin_art_blob();

// Validates the built-in pack and resolves the shapes; a failure ends the
// program ("the built-in art pack is valid", "cooked shape").
Art load_art();
// The same over any blob (the tests feed broken packs through it).
Art load_art_from(std::span<const uint8_t> blob);

// The id of "shape/" + name; ends the program with "cooked shape" when missing.
uint32_t shape_sprite(const ArtPack& pack, std::string_view shape_name);

// The sprite of an old sheet pattern: sheet name, '_', pattern number with at
// least three digits ("add0_001"); nothing when the pack has no such sprite.
std::optional<uint32_t> pattern_sprite(const ArtPack& pack, std::string_view sheet, uint32_t pattern);

// A sprite's name by id; an id outside the table is an internal error.
std::string_view sprite_name_of(const ArtPack& pack, uint32_t sprite_id);

// What receives the line shapes (the renderer's register_analytic_shape).
using AnalyticShapeSink =
    std::function<void(uint32_t sprite_id, Topology topology, std::span<const OutlinePoint> points)>;

// Hands every line shape that the pack holds to the sink, in table order;
// fill shapes and missing sprites are skipped. Never fails.
void register_analytic_shapes(const ArtPack& pack, const AnalyticShapeSink& sink);

// The same for the triangle shapes, which a software rasteriser draws with
// the fill shader rather than from their cooked sprites.
void register_fill_shapes(const ArtPack& pack, const AnalyticShapeSink& sink);

}  // namespace qn
