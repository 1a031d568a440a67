#pragma once
// Old sheet patterns bound to art-pack sprites, built once with the game state.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "shooter/game/assets/pat.h"

namespace qn {

struct ArtPack;

// A sprite reference of the older data: sheet row and pattern number.
struct PatId {
  std::uint8_t sheet = 0;
  std::uint16_t id = 0;
  bool operator==(const PatId&) const = default;
};

struct PatSprite {
  std::int32_t found = -1;  // 1 sprite exists, 0 no such sprite, -1 no such pattern
  std::uint32_t sprite = 0;
  std::uint32_t special = 0;  // draw only sub_rect of the sprite
  std::array<float, 4> sub_rect{};  // left, top, right, bottom
  std::uint32_t overlay_found = 0;
  std::uint32_t overlay = 0;
  std::uint16_t half_w = 0;
  std::uint16_t half_h = 0;
  std::uint8_t empty = 0;  // no picture; the hit box still counts
};

inline constexpr std::size_t kPatSheetRows = 6;

struct PatSprites {
  std::vector<std::vector<PatSprite>> rows;  // row r = sheet r: sys0 enm0 add0 etc0 etc1 etc2
};

// The entry when the PatId names an existing pattern, else null.
const PatSprite* find_pat(const PatSprites& sprites, std::uint8_t sheet, std::uint16_t id);
inline const PatSprite* find_pat(const PatSprites& sprites, PatId pat) { return find_pat(sprites, pat.sheet, pat.id); }

// Looks an art sprite up by name: its id, or none.
using SpriteFinder = std::function<std::optional<std::uint32_t>(std::string_view)>;

PatSprites map_sheet_sprites(const std::vector<PatTable>& sheets, const SpriteFinder& find_sprite);
PatSprites map_sheet_sprites(const std::vector<PatTable>& sheets, const ArtPack& pack);

// "<sheet>_<pattern, at least three digits>".
std::string pattern_sprite_name(std::string_view sheet, std::uint32_t pattern);

}  // namespace qn
