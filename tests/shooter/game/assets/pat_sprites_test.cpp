/*
 * Checks how pattern tables are joined to named sprites. The tests build small tables by hand,
 * pass them with a name lookup to map_sheet_sprites and read the rows back through find_pat. The
 * lookup is a fake that logs the names it is asked for, so a test can also prove that a name was
 * not requested. Rows come out in a fixed sheet order, whatever the order of the input tables.
 */
#include <gtest/gtest.h>

#include <map>

#include "shooter/game/assets/pat_sprites.h"

namespace qn {
namespace {

// A w and h of 0 make an entry that is present but has no picture, which is what the empty flag is
// tested with.
PatEntry entry(std::uint32_t id, std::int16_t hw, std::int16_t hh, std::int16_t w = 8, std::int16_t h = 8) {
  PatEntry e;
  e.present = 1;
  e.id = id;
  e.rect = {0, 0, w, h};
  e.half_w = hw;
  e.half_h = hh;
  return e;
}

// n is the number of entries, not the highest id, and ids index the vector unchecked, so each must
// be below n. Entries not listed keep their defaults: with n = 3 and ids 1 and 2, entry 0 stays
// absent.
PatTable table(std::string name, std::size_t n, std::vector<PatEntry> present) {
  PatTable t{std::move(name), std::vector<PatEntry>(n)};
  for (const PatEntry& e : present) t.entries[e.id] = e;
  return t;
}

// A stand-in art pack: names to ids, remembering what was asked for.
struct FakeArt {
  std::map<std::string, std::uint32_t, std::less<>> sprites;
  // Mutable because finder() is const, yet its lambda logs through the captured this. The FakeArt
  // must outlive the finder for the same reason.
  mutable std::vector<std::string> asked;
  SpriteFinder finder() const {
    return [this](std::string_view n) -> std::optional<std::uint32_t> {
      asked.emplace_back(n);
      const auto it = sprites.find(n);
      if (it == sprites.end()) return std::nullopt;
      return it->second;
    };
  }
};

TEST(PatternSpriteName, AtLeastThreeDigits) {
  EXPECT_EQ(pattern_sprite_name("enm0", 16), "enm0_016");
  EXPECT_EQ(pattern_sprite_name("sys0", 0), "sys0_000");
  EXPECT_EQ(pattern_sprite_name("add0", 1000), "add0_1000");
  EXPECT_EQ(pattern_sprite_name("add0", 65535), "add0_65535");
}

TEST(MapSheetSprites, BindsPatternsToSprites) {
  FakeArt art;
  // etc2_001 is a decoy: if the logo's left half were looked up by its ordinary name, it would get
  // 99 instead of 30.
  art.sprites = {{"sys0_001", 10}, {"enm0_001", 20}, {"enm0_1000", 21}, {"etc2_logo", 30},
                 {"etc2_001_character", 31}, {"etc0_001", 40}, {"etc2_001", 99}};
  std::vector<PatTable> sheets = {
      table("sys0", 3, {entry(1, -2, 5), entry(2, 4, 4, 0, 0)}),
      table("enm0", 1001, {entry(1, 12, 12), entry(1000, 1, 1)}),
      table("etc0", 2, {entry(1, 0, 0)}),
      table("etc2", 3, {entry(1, 0, 0), entry(2, 0, 0)}),
      table("etc0", 5, {entry(4, 0, 0)}),  // only the first table of a name counts
      table("bogus", 2, {entry(1, 0, 0)}),
  };
  const PatSprites s = map_sheet_sprites(sheets, art.finder());
  ASSERT_EQ(s.rows.size(), 6u);
  EXPECT_EQ(s.rows[0].size(), 3u);
  EXPECT_EQ(s.rows[1].size(), 1001u);
  EXPECT_TRUE(s.rows[2].empty());  // add0 is missing
  // A size of 2 shows that the first etc0 table won; the later one has 5 entries.
  EXPECT_EQ(s.rows[3].size(), 2u);
  EXPECT_TRUE(s.rows[4].empty());

  const PatSprite* ship = find_pat(s, 0, 1);
  ASSERT_NE(ship, nullptr);
  EXPECT_EQ(ship->found, 1);
  EXPECT_EQ(ship->sprite, 10u);
  // In 16 bits -2 is 0xFFFE, or 65534; sign extension would give 0xFFFFFFFE instead.
  EXPECT_EQ(ship->half_w, 0xFFFEu);  // read as unsigned
  EXPECT_EQ(ship->half_h, 5u);
  EXPECT_EQ(ship->empty, 0);
  EXPECT_EQ(ship->special, 0u);

  // Present without a sprite: names a pattern (its box counts), draws nothing.
  const PatSprite* blank = find_pat(s, 0, 2);
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(blank->found, 0);
  EXPECT_EQ(blank->empty, 1);
  EXPECT_EQ(blank->half_w, 4u);

  EXPECT_EQ(find_pat(s, 0, 0), nullptr);  // not present
  EXPECT_EQ(find_pat(s, 0, 3), nullptr);  // past the row
  EXPECT_EQ(find_pat(s, 6, 1), nullptr);  // no such sheet
  EXPECT_EQ(find_pat(s, 2, 1), nullptr);
  // The cast turns -1 into 65535, which lies past the 1001 entries of this row.
  EXPECT_EQ(find_pat(s, 1, static_cast<std::uint16_t>(-1)), nullptr);

  ASSERT_NE(find_pat(s, 1, 1000), nullptr);
  EXPECT_EQ(find_pat(s, 1, 1000)->sprite, 21u);

  // etc2 #1 and #2 split the logo; #1 carries the character overlay.
  const PatSprite* left = find_pat(s, PatId{5, 1});
  const PatSprite* right = find_pat(s, PatId{5, 2});
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(left->special, 1u);
  EXPECT_EQ(left->sprite, 30u);
  // The two halves meet at x = 96 and together span -160 to 160.
  EXPECT_EQ(left->sub_rect, (std::array<float, 4>{-160, -56, 96, 56}));
  EXPECT_EQ(left->overlay_found, 1u);
  EXPECT_EQ(left->overlay, 31u);
  EXPECT_EQ(right->special, 1u);
  EXPECT_EQ(right->sprite, 30u);
  EXPECT_EQ(right->sub_rect, (std::array<float, 4>{96, -56, 160, 56}));
  EXPECT_EQ(right->overlay_found, 0u);
  EXPECT_EQ(std::count(art.asked.begin(), art.asked.end(), "etc2_001"), 0);

  // Pattern 1 of any other sheet is ordinary.
  ASSERT_NE(find_pat(s, 3, 1), nullptr);
  EXPECT_EQ(find_pat(s, 3, 1)->special, 0u);
  EXPECT_EQ(find_pat(s, 3, 1)->sprite, 40u);
}

TEST(MapSheetSprites, MissingLogoSprites) {
  FakeArt art;  // no sprites at all
  const PatSprites s = map_sheet_sprites({table("etc2", 2, {entry(1, 0, 0)})}, art.finder());
  const PatSprite* left = find_pat(s, 5, 1);
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->found, 0);
  // The special mark follows from the sheet and pattern number, so it is set even when the lookup
  // finds no sprite.
  EXPECT_EQ(left->special, 1u);
  EXPECT_EQ(left->overlay_found, 0u);
}

}  // namespace
}  // namespace qn
