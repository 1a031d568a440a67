/*
 * Resolves names in an art pack to sprite ids and passes shape outlines to a sink. load_art_from
 * parses the blob first and then looks up the shapes, and a failure in either goes to a check;
 * pattern_sprite and the register functions accept a missing sprite instead. Line and fill
 * registration share one loop over shape_defs().
 */
#include "shooter/art/art.h"

#include <cstdio>
#include <string>

namespace qn {

uint32_t shape_sprite(const ArtPack& pack, std::string_view shape_name) {
  std::string name = "shape/";
  name += shape_name;
  SpriteLookup l = find_sprite(pack, name);
  QN_CHECK(l.found, "cooked shape");
  return l.index;
}

Art load_art_from(std::span<const uint8_t> blob) {
  ParsedArtPack parsed = parse_art_pack(blob);
  if (!parsed) {
    std::string msg = "the built-in art pack is valid: " + parsed.error().debug();
    check_failed(__FILE__, __LINE__, "parse_art_pack", msg.c_str());
  }
  Art art;
  art.pack = parsed.value();
  // The pointers must stand in the order of shape_defs(), because the loop pairs them by index. A
  // table reordered alone would still find every sprite but store the ids in the wrong fields.
  uint32_t* ids[SHAPE_COUNT] = {&art.hexagon,     &art.menu_cursor, &art.title_line, &art.weapon_bar,
                                &art.backdrop,    &art.name_cursor, &art.char_cursor, &art.shockwave,
                                &art.grid_line,   &art.screen};
  for (size_t i = 0; i < SHAPE_COUNT; ++i) *ids[i] = shape_sprite(art.pack, shape_defs()[i].name);
  return art;
}

Art load_art() { return load_art_from(builtin_art_blob()); }

std::optional<uint32_t> pattern_sprite(const ArtPack& pack, std::string_view sheet, uint32_t pattern) {
  char digits[16];
  // Three is a minimum width: 7 becomes "007" and 1234 stays "1234".
  std::snprintf(digits, sizeof digits, "%03u", pattern);
  std::string name(sheet);
  name += '_';
  name += digits;
  SpriteLookup l = find_sprite(pack, name);
  if (!l.found) return std::nullopt;
  return l.index;
}

std::string_view sprite_name_of(const ArtPack& pack, uint32_t sprite_id) { return sprite_name(pack, sprite_id); }

namespace {
void register_shapes(const ArtPack& pack, const AnalyticShapeSink& sink, bool fills) {
  for (const ShapeDef& def : shape_defs()) {
    // The split rests on Topology's numeric values: those up to 2 go to the fill pass and the rest
    // to the line pass, so renumbering the enum changes which shapes each pass hands over.
    if ((def.topology <= 2) != fills) continue;
    std::string name = "shape/";
    name += def.name;
    SpriteLookup l = find_sprite(pack, name);
    if (!l.found) continue;
    sink(l.index, static_cast<Topology>(def.topology), def.points);
  }
}
}  // namespace

void register_analytic_shapes(const ArtPack& pack, const AnalyticShapeSink& sink) {
  register_shapes(pack, sink, false);
}

void register_fill_shapes(const ArtPack& pack, const AnalyticShapeSink& sink) { register_shapes(pack, sink, true); }

}  // namespace qn
