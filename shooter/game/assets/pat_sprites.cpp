/*
 * Binds every pattern of the old sheets to a sprite found by name, keeping its hit box beside it.
 * Rows follow the order of kSheetNames, whatever the order of the tables passed in, and each row
 * has one entry per pattern id, so find_pat reaches an entry by plain indexing. The ArtPack
 * overload only wraps the pack's lookup as a SpriteFinder.
 */
#include "shooter/game/assets/pat_sprites.h"

#include <cstdio>
#include <string>

#include "shooter/game/assets/asset_set.h"
#include "vector_art/lib/art_pack.h"

namespace qn {
namespace {

struct Special {
  std::uint32_t pattern;
  const char* main;
  std::array<float, 4> sub_rect;
  const char* overlay;  // null: none
};

// The opening logo is one sprite split at x = 96 into two patterns.
constexpr Special kSpecials[] = {
    {1, "etc2_logo", {-160.0f, -56.0f, 96.0f, 56.0f}, "etc2_001_character"},
    {2, "etc2_logo", {96.0f, -56.0f, 160.0f, 56.0f}, nullptr},
};

}  // namespace

std::string pattern_sprite_name(std::string_view sheet, std::uint32_t pattern) {
  char digits[16];
  // Three digits are a minimum: 7 on enm0 gives enm0_007, and 1234 gives enm0_1234. The buffer
  // holds the ten digits of the largest 32-bit number.
  std::snprintf(digits, sizeof digits, "%03u", pattern);
  return std::string(sheet) + "_" + digits;
}

const PatSprite* find_pat(const PatSprites& sprites, std::uint8_t sheet, std::uint16_t id) {
  if (sheet >= sprites.rows.size()) return nullptr;
  const auto& row = sprites.rows[sheet];
  // Only an absent pattern gives null. One whose sprite was not found (found is 0) is still
  // returned, with its hit box.
  if (id >= row.size() || row[id].found == -1) return nullptr;
  return &row[id];
}

PatSprites map_sheet_sprites(const std::vector<PatTable>& sheets, const SpriteFinder& find_sprite) {
  PatSprites out;
  out.rows.resize(kPatSheetRows);
  for (std::size_t r = 0; r < kPatSheetRows; ++r) {
    const std::string_view name = kSheetNames[r];
    const PatTable* table = nullptr;
    for (const PatTable& t : sheets)
      if (t.name == name) {
        table = &t;
        break;
      }
    // A sheet without a table keeps an empty row, so every lookup in it gives null.
    if (table == nullptr) continue;
    auto& row = out.rows[r];
    row.reserve(table->entries.size());
    for (std::size_t p = 0; p < table->entries.size(); ++p) {
      const PatEntry& e = table->entries[p];
      PatSprite s;
      if (!e.present) {
        // Absent patterns still take a place, or the later entries would no longer sit at their
        // own id.
        row.push_back(s);
        continue;
      }
      const Special* special = nullptr;
      // Pattern numbers repeat from sheet to sheet, so the special cases must be tied to this one.
      if (name == "etc2")
        for (const Special& sp : kSpecials)
          if (sp.pattern == p) special = &sp;
      const std::string sprite_name =
          special ? std::string(special->main) : pattern_sprite_name(name, static_cast<std::uint32_t>(p));
      const auto main = find_sprite(sprite_name);
      s.found = main ? 1 : 0;
      // 0 can also be a real sprite index, so found has to be checked before this is used.
      s.sprite = main.value_or(0);
      if (special) {
        s.special = 1;
        s.sub_rect = special->sub_rect;
        if (special->overlay) {
          const auto overlay = find_sprite(special->overlay);
          s.overlay_found = overlay ? 1 : 0;
          s.overlay = overlay.value_or(0);
        }
      }
      s.half_w = static_cast<std::uint16_t>(e.half_w);
      s.half_h = static_cast<std::uint16_t>(e.half_h);
      // Both values must be 0; a pattern with just one of them at 0 still counts as having a
      // picture.
      s.empty = e.rect[2] == 0 && e.rect[3] == 0 ? 1 : 0;
      row.push_back(s);
    }
  }
  return out;
}

PatSprites map_sheet_sprites(const std::vector<PatTable>& sheets, const ArtPack& pack) {
  return map_sheet_sprites(sheets, [&pack](std::string_view n) -> std::optional<std::uint32_t> {
    const SpriteLookup l = find_sprite(pack, n);
    if (!l.found) return std::nullopt;
    return l.index;
  });
}

}  // namespace qn
