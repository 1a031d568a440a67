/*
 * Tests the art pack format from both ends: build_art_pack lays out a blob, and parse_art_pack
 * checks it and gives back a view that sprite_name and find_sprite read. Most parser tests take a
 * good blob, overwrite single 32-bit fields by byte offset, and compare the reason for refusal as
 * text. The parser needs its input on a 16-byte boundary, so blobs pass through Placed, which
 * fixes the address and owns the bytes. The view points into those bytes, so the Placed object
 * must outlive the ArtPack taken from it.
 */
#include "vector_art/lib/art_pack.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>

namespace qn {
namespace {

// A copy of some bytes at a chosen distance from a 16-byte boundary.
class Placed {
 public:
  // The 32 spare bytes leave room to shift the data: any misalign up to 32 keeps the copy inside
  // the allocation. The tests use 0, 4 and 8.
  Placed(const std::vector<uint8_t>& bytes, size_t misalign = 0)
      : store_(new (std::align_val_t(16)) uint8_t[bytes.size() + 32]), misalign_(misalign), size_(bytes.size()) {
    // An empty vector may hand out a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (size_) std::memcpy(data(), bytes.data(), size_);
  }
  // Memory from the aligned form of new must go back through the aligned form of delete, with the
  // same alignment. It is store_ that is freed, not the shifted data().
  ~Placed() { operator delete[](store_, std::align_val_t(16)); }
  // A copy would share store_ and free it twice.
  Placed(const Placed&) = delete;
  uint8_t* data() { return store_ + misalign_; }
  std::span<const uint8_t> span() { return {data(), size_}; }

 private:
  uint8_t* store_;
  size_t misalign_, size_;
};

// Reads four bytes in the machine's own byte order. memcpy is used because the address may be
// unaligned for a uint32_t; the caller keeps at + 4 within the vector.
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
void set32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// The tag travels in first_layer so that a test can tell records apart after sorting. That is
// harmless while layer_count is 0, because the parser then accepts any first_layer.
NamedSprite sprite(std::string name, uint32_t tag = 0) {
  NamedSprite s;
  s.name = std::move(name);
  s.record.first_layer = tag;
  return s;
}

// A small sound pack: two sprites, three layers, one ramp row, a few texels.
std::vector<uint8_t> sound_pack() {
  // The counts are chosen to be small but to leave partly filled rows: 300 bitmap texels at 256 a
  // row take two rows, the other images one each. The sprites go in as "b", "a", so in the
  // finished pack record 0 is "a" and record 1 is "b".
  std::vector<CurveTexel> curves(6, CurveTexel{1, 2, 3, 4});
  std::vector<BandTexel> bands(5, BandTexel{7, 8});
  std::vector<LayerRecord> layers(3);
  std::vector<RampRow> ramps(1);
  std::vector<Rgba8> bitmap(300, Rgba8{1, 2, 3, 4});
  std::vector<NamedSprite> sprites = {sprite("b"), sprite("a")};
  return build_art_pack(curves, bands, layers, ramps, bitmap, sprites);
}

// The smallest blob that parses: 112 header bytes with the magic, version 3, and each offset,
// length and count at zero.
std::vector<uint8_t> empty_header() {
  std::vector<uint8_t> b(112, 0);
  std::memcpy(b.data(), "QNA1", 4);
  set32(b, 4, 3);
  return b;
}

// Success reads as "ok", so one table can hold both passing and failing cases. The blob and the
// result are gone when this returns, so the reason must be text that does not live in either of
// them.
const char* reason_of(const std::vector<uint8_t>& bytes, size_t misalign = 0) {
  Placed p(bytes, misalign);
  ParsedArtPack r = parse_art_pack(p.span());
  return r.ok() ? "ok" : r.error().reason;
}

// Header field offsets.
constexpr size_t SPRITE_COUNT = 8, LAYER_SLOTS = 12, CURVES = 16, BANDS = 32, LAYERS = 48, RAMPS = 64,
                 BITMAPS = 80, SPRITES_OFF = 96, SPRITES_LEN = 100, NAMES_OFF = 104, NAMES_LEN = 108;

// The mutation edits the built bytes; misalign is applied afterwards, when reason_of copies them.
struct Case {
  const char* what;
  std::function<void(std::vector<uint8_t>&)> mutate;
  size_t misalign;
  const char* reason;
};

// The order is: alignment, header length, magic and version, sprite table, layer image, layer
// count, sprite count, names, then curves, bands, ramps and bitmaps. Each section's range is
// checked before its size. Rows with two faults pin this order wherever the two reasons differ, so
// moving a check in the parser can fail here although every fault is still caught.
TEST(ParseArtPack, ChecksRunInOrderAndNameTheFirstFailure) {
  // Some of the values: 0xFFFFFFC0 + 0x80 wraps to 0x40, which would look in range if the sum were
  // kept in 32 bits. A table of 130 bytes is not a whole number of 64-byte records. One layer row
  // is 16,384 bytes and holds 128 slots, so a layer_slots of 128 passes and 129 fails, though only
  // 3 layers were built. The layer image at offset 2 is refused for its address even with no bytes
  // in it.
  const std::vector<Case> cases = {
      {"sound pack", [](auto&) {}, 0, "ok"},
      {"misaligned by 8", [](auto&) {}, 8, "blob not 16-byte aligned"},
      {"misaligned by 4 and short", [](auto& b) { b.resize(20); }, 4, "blob not 16-byte aligned"},
      {"empty blob", [](auto& b) { b.clear(); }, 0, "short header"},
      {"111 bytes", [](auto& b) { b.resize(111); }, 0, "short header"},
      {"wrong magic", [](auto& b) { b[0] = 'X'; }, 0, "magic or version"},
      {"version 2", [](auto& b) { set32(b, 4, 2); }, 0, "magic or version"},
      {"version 2, sprite table out of range too", [](auto& b) { set32(b, 4, 2); set32(b, SPRITES_LEN, 1u << 30); },
       0, "magic or version"},
      {"sprite table beyond, layers wrong too",
       [](auto& b) { set32(b, SPRITES_LEN, uint32_t(b.size())); set32(b, LAYERS + 8, 9); }, 0,
       "section out of range"},
      {"sprite table offset + length wraps 32 bits",
       [](auto& b) { set32(b, SPRITES_OFF, 0xFFFFFFC0u); set32(b, SPRITES_LEN, 0x80); }, 0, "section out of range"},
      {"sprite table of 130 bytes", [](auto& b) { set32(b, SPRITES_LEN, 130); }, 0, "sprite table"},
      {"sprite table at an odd address", [](auto& b) { set32(b, SPRITES_OFF, get32(b, SPRITES_OFF) + 2); }, 0,
       "sprite table"},
      {"sprite table bad, layer image beyond",
       [](auto& b) { set32(b, SPRITES_LEN, 65); set32(b, LAYERS, uint32_t(b.size())); }, 0, "sprite table"},
      {"layer image beyond", [](auto& b) { set32(b, LAYERS, uint32_t(b.size()) - 16); }, 0, "section out of range"},
      {"layer rows disagree with length", [](auto& b) { set32(b, LAYERS + 8, 2); }, 0, "image size"},
      {"layer image at an address of 2 mod 4",
       [](auto& b) { set32(b, LAYERS, 2); set32(b, LAYERS + 4, 0); set32(b, LAYERS + 8, 0); set32(b, LAYER_SLOTS, 0); },
       0, "layers"},
      {"layer_slots past the image", [](auto& b) { set32(b, LAYER_SLOTS, 129); }, 0, "layer count"},
      {"layer_slots filling the image", [](auto& b) { set32(b, LAYER_SLOTS, 128); }, 0, "ok"},
      {"sprite count off by one", [](auto& b) { set32(b, SPRITE_COUNT, 3); }, 0, "sprite count"},
      {"sprite count bad, names beyond",
       [](auto& b) { set32(b, SPRITE_COUNT, 0); set32(b, NAMES_LEN, uint32_t(b.size())); }, 0, "sprite count"},
      {"names beyond", [](auto& b) { set32(b, NAMES_OFF, uint32_t(b.size())); set32(b, NAMES_LEN, 1); }, 0,
       "section out of range"},
      {"names beyond, curves wrong too",
       [](auto& b) { set32(b, NAMES_LEN, uint32_t(b.size())); set32(b, CURVES + 8, 5); }, 0, "section out of range"},
      {"curves beyond", [](auto& b) { set32(b, CURVES, uint32_t(b.size())); }, 0, "section out of range"},
      {"curves 2 rows in 65,536 bytes", [](auto& b) { set32(b, CURVES + 8, 2); }, 0, "image size"},
      {"curves bad, bands beyond", [](auto& b) { set32(b, CURVES + 8, 0); set32(b, BANDS, uint32_t(b.size())); }, 0,
       "image size"},
      {"bands beyond", [](auto& b) { set32(b, BANDS + 4, uint32_t(b.size())); }, 0, "section out of range"},
      {"bands rows wrong", [](auto& b) { set32(b, BANDS + 8, 0); }, 0, "image size"},
      {"ramps beyond", [](auto& b) { set32(b, RAMPS, 0xFFFFFFFFu); }, 0, "section out of range"},
      {"ramps rows wrong", [](auto& b) { set32(b, RAMPS + 8, 3); }, 0, "image size"},
      {"ramps bad, bitmaps bad", [](auto& b) { set32(b, RAMPS + 8, 3); set32(b, BITMAPS + 8, 0); }, 0, "image size"},
      {"bitmaps beyond", [](auto& b) { set32(b, BITMAPS + 4, uint32_t(b.size()) + 1024); }, 0,
       "section out of range"},
      {"bitmaps rows wrong", [](auto& b) { set32(b, BITMAPS + 8, 1); }, 0, "image size"},
      {"reserved words hold anything",
       [](auto& b) { for (size_t f : {CURVES, BANDS, LAYERS, RAMPS, BITMAPS}) set32(b, f + 12, 0xDEADBEEF); }, 0,
       "ok"},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh pack, so edits never add up.
    std::vector<uint8_t> b = sound_pack();
    c.mutate(b);
    EXPECT_STREQ(reason_of(b, c.misalign), c.reason) << c.what;
  }
}

// Offset 0 points at the header itself, but with length 0 the section still counts as in range. A
// lookup in the empty pack misses with index 0, the place where a first name would go.
TEST(ParseArtPack, EmptyHeaderIsAValidEmptyPack) {
  Placed p(empty_header());
  ParsedArtPack r = parse_art_pack(p.span());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value().sprite_count, 0u);
  EXPECT_EQ(r.value().layer_slots, 0u);
  EXPECT_EQ(r.value().curves.rows, 0u);
  EXPECT_EQ(r.value().bitmaps.bytes, 0u);
  EXPECT_FALSE(find_sprite(r.value(), "x").found);
  EXPECT_EQ(find_sprite(r.value(), "x").index, 0u);
  EXPECT_STREQ(reason_of(empty_header(), 8), "blob not 16-byte aligned");
}

// The limit is what the image can hold, not how many records were built: 129 records at 128 a row
// spill into a second row.
TEST(ParseArtPack, LayerCountAgainstTwoRows) {
  // 2 rows of layers = 256 slots.
  std::vector<LayerRecord> layers(129);
  std::vector<uint8_t> b = build_art_pack({}, {}, layers, {}, {}, {});
  EXPECT_EQ(get32(b, LAYERS + 8), 2u);
  // Replaces the 129 that the builder stored.
  set32(b, LAYER_SLOTS, 256);
  EXPECT_STREQ(reason_of(b), "ok");
  set32(b, LAYER_SLOTS, 257);
  EXPECT_STREQ(reason_of(b), "layer count");
}

TEST(ParseArtPack, ViewPointsIntoTheBlob) {
  std::vector<uint8_t> bytes = sound_pack();
  Placed p(bytes);
  ParsedArtPack r = parse_art_pack(p.span());
  ASSERT_TRUE(r.ok());
  const ArtPack& pack = r.value();
  EXPECT_EQ(pack.sprite_count, 2u);
  EXPECT_EQ(pack.layer_slots, 3u);
  EXPECT_EQ(pack.curves.width, 4096u);
  EXPECT_EQ(pack.curves.texel_bytes, 16u);
  EXPECT_EQ(pack.bands.texel_bytes, 8u);
  EXPECT_EQ(pack.layer_image.width, 1024u);
  EXPECT_EQ(pack.ramps.width, 256u);
  EXPECT_EQ(pack.bitmaps.rows, 2u);  // 300 texels
  // The image is not copied: its pointer is the blob's start plus the offset in the header.
  EXPECT_EQ(pack.curves.data, p.data() + get32(bytes, CURVES));
  CurveTexel t;
  std::memcpy(&t, pack.curves.data, 16);
  EXPECT_EQ(t.w, 4.0f);
  // Index 0 is "a" although "b" was given first, since the builder sorts.
  EXPECT_EQ(sprite_name(pack, 0u), "a");
  EXPECT_EQ(sprite_name(pack, 1u), "b");
}

TEST(ParseArtPack, SpriteNameAndLayerRangesAreChecked) {
  // The lookups check these as invariants; a pack from a file must be
  // refused before any of them runs.
  const size_t rec = get32(sound_pack(), SPRITES_OFF);
  struct RangeCase {
    size_t field;
    uint32_t value;
    const char* reason;
  };
  // These edits hit the record of "b", whose name is one byte at offset 1. With name_len
  // 0xFFFFFFFF the end, 1 + 0xFFFFFFFF, would wrap to 0 in 32 bits and seem fine. Layers are held
  // to the 3 used slots, not to the 128 the row could hold: from first_layer 0, a count of 3
  // passes and 4 fails.
  const RangeCase cases[] = {
      {offsetof(SpriteRecord, name_off), 0xFFFFFFF0u, "sprite name out of range"},
      {offsetof(SpriteRecord, name_len), 0xFFFFFFFFu, "sprite name out of range"},
      {offsetof(SpriteRecord, first_layer), 9, "ok"},  // no layers: the index is never used
      {offsetof(SpriteRecord, layer_count), 0xFFFFFFFFu, "sprite layers out of range"},
      {offsetof(SpriteRecord, layer_count), 4, "sprite layers out of range"},
      {offsetof(SpriteRecord, layer_count), 3, "ok"},
  };
  for (const RangeCase& c : cases) {
    std::vector<uint8_t> b = sound_pack();
    // Skips the first 64-byte record, so the test also shows that the check goes beyond record 0.
    set32(b, rec + 64 + c.field, c.value);
    EXPECT_STREQ(reason_of(b), c.reason) << c.field << " " << c.value;
  }
}

TEST(ParseArtPack, ErrorForms) {
  FormatError e{"layer count"};
  EXPECT_EQ(e.display(), "bad art pack: layer count");
  EXPECT_EQ(e.debug(), "FormatError(\"layer count\")");
}

// An image without content still gets one zeroed row, while layer_slots keeps the true count of 0.
// Rows therefore say nothing about how much is used.
TEST(BuildArtPack, PadsImagesAndKeepsLayerSlots) {
  std::vector<uint8_t> b = build_art_pack({}, {}, {}, {}, {}, {});
  EXPECT_EQ(get32(b, LAYER_SLOTS), 0u);
  for (size_t f : {CURVES, BANDS, LAYERS, RAMPS, BITMAPS}) EXPECT_EQ(get32(b, f + 8), 1u) << f;
  EXPECT_EQ(get32(b, LAYERS + 4), 16384u);
  EXPECT_EQ(get32(b, RAMPS + 4), 1024u);
  // All padding is zero.
  for (size_t i = get32(b, CURVES); i < get32(b, BITMAPS) + get32(b, BITMAPS + 4); ++i) ASSERT_EQ(b[i], 0) << i;

  // Sizes sit on the row edges: 4097 curves are one too many for a row of 4096 and take two, 4096
  // bands and 128 layers fill one exactly, and 257 bitmap texels need a second row of 256. Each
  // ramp is a row of its own.
  std::vector<CurveTexel> curves(4097);
  std::vector<BandTexel> bands(4096);
  std::vector<LayerRecord> layers(128);
  std::vector<RampRow> ramps(3);
  std::vector<Rgba8> bitmap(257);
  std::vector<NamedSprite> sprites = {sprite("abc")};
  b = build_art_pack(curves, bands, layers, ramps, bitmap, sprites);
  EXPECT_EQ(get32(b, CURVES + 8), 2u);
  EXPECT_EQ(get32(b, BANDS + 8), 1u);
  EXPECT_EQ(get32(b, LAYERS + 8), 1u);
  EXPECT_EQ(get32(b, LAYER_SLOTS), 128u);
  EXPECT_EQ(get32(b, RAMPS + 8), 3u);
  EXPECT_EQ(get32(b, BITMAPS + 8), 2u);
  // Sections start at multiples of 16, in order, and the blob is padded too.
  size_t prev = 112;
  // The list is in file order. Adding 4 to an entry gives its length field, for the images as well
  // as for the sprite table and the names, so prev is the end of the section before.
  for (size_t f : {CURVES, BANDS, LAYERS, RAMPS, BITMAPS, SPRITES_OFF, NAMES_OFF}) {
    EXPECT_EQ(get32(b, f) % 16, 0u) << f;
    EXPECT_GE(get32(b, f), prev) << f;
    prev = get32(b, f) + get32(b, f + 4);
  }
  EXPECT_EQ(get32(b, NAMES_LEN), 3u);
  EXPECT_EQ(b.size() % 16, 0u);
  // prev is now the end of the names. They start on a multiple of 16 and are 3 bytes long, so 13
  // bytes of padding follow.
  EXPECT_EQ(b.size(), (prev + 15) / 16 * 16);
}

// Tags number the sprites in input order, which shows where each one went. The two "b" entries
// must stay in the order 1, 5. Bytes compare as unsigned: "B" comes before "a", and the name
// starting with 0xC3 comes last, where signed chars would put it first.
TEST(BuildArtPack, SortsNamesBytewiseAndStably) {
  std::vector<NamedSprite> sprites = {sprite("b", 1), sprite("\xC3\xA9", 2), sprite("ab", 3), sprite("a", 4),
                                      sprite("b", 5), sprite("B", 6)};
  Placed p(build_art_pack({}, {}, {}, {}, {}, sprites));
  ParsedArtPack r = parse_art_pack(p.span());
  ASSERT_TRUE(r.ok());
  const ArtPack& pack = r.value();
  const char* names[] = {"B", "a", "ab", "b", "b", "\xC3\xA9"};
  uint32_t tags[] = {6, 4, 3, 1, 5, 2};
  ASSERT_EQ(pack.sprite_count, 6u);
  // Names lie back to back without separators, and a repeated name is stored again. The offsets
  // run 0, 1, 2, 4, 5, 6 and the area is 8 bytes long.
  uint32_t off = 0;
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(sprite_name(pack, i), names[i]) << i;
    EXPECT_EQ(pack.sprites[i].first_layer, tags[i]) << i;
    EXPECT_EQ(pack.sprites[i].name_off, off);
    off += pack.sprites[i].name_len;
  }
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(pack.names), pack.names_len), "Baabbb\xC3\xA9");
}

// On a miss, index is the number of names that sort before the query. "add0_0010" extends
// "add0_001" and so comes right after it, at 1. "zzz" gives 6, which equals the sprite count and
// is not a valid record, so callers must look at found before using index.
TEST(FindSprite, HitsMissesAndInsertionPoints) {
  std::vector<NamedSprite> sprites;
  for (const char* n : {"shape/screen", "add0_001", "shape/backdrop", "font/text/000", "font/text/001", "zz"})
    sprites.push_back(sprite(n));
  Placed p(build_art_pack({}, {}, {}, {}, {}, sprites));
  const ArtPack pack = parse_art_pack(p.span()).value();
  // Sorted: add0_001, font/text/000, font/text/001, shape/backdrop, shape/screen, zz
  struct Q {
    const char* name;
    bool found;
    uint32_t index;
  };
  const Q queries[] = {
      {"add0_001", true, 0},      {"font/text/000", true, 1}, {"font/text/001", true, 2},
      {"shape/backdrop", true, 3}, {"shape/screen", true, 4},  {"zz", true, 5},
      {"", false, 0},             {"a", false, 0},            {"add0_0010", false, 1},
      {"font/text/0005", false, 2}, {"shape/", false, 3},     {"shape/c", false, 4},
      {"zzz", false, 6},          {"\xFF", false, 6},         {"Z", false, 0},
  };
  for (const Q& q : queries) {
    SpriteLookup l = find_sprite(pack, q.name);
    EXPECT_EQ(l.found, q.found) << q.name;
    EXPECT_EQ(l.index, q.index) << q.name;
  }
}

// The parser accepts a name that is not UTF-8; it is sprite_name that reads it as empty. Searching
// for the very same bytes then misses, while the name sorted after it is still found.
TEST(FindSprite, InvalidUtf8NameReadsEmpty) {
  std::vector<NamedSprite> sprites = {sprite("a"), sprite("b\xFF"), sprite("c")};
  Placed p(build_art_pack({}, {}, {}, {}, {}, sprites));
  const ArtPack pack = parse_art_pack(p.span()).value();
  EXPECT_EQ(sprite_name(pack, 1u), "");
  EXPECT_FALSE(find_sprite(pack, "b\xFF").found);
  EXPECT_TRUE(find_sprite(pack, "c").found);
}

// The overlong case is "/" spelled in two bytes, the surrogate is U+D800, and the last case is a
// continuation byte with nothing before it.
TEST(Utf8, Validity) {
  EXPECT_TRUE(valid_utf8(""));
  EXPECT_TRUE(valid_utf8("font/kana/001"));
  EXPECT_TRUE(valid_utf8("\xE3\x82\xA2"));     // katakana a
  EXPECT_FALSE(valid_utf8("\xE3\x82"));        // cut short
  EXPECT_FALSE(valid_utf8("\xC0\xAF"));        // overlong
  EXPECT_FALSE(valid_utf8("\xED\xA0\x80"));    // surrogate
  EXPECT_FALSE(valid_utf8("\x80"));
}

// Covers both layers of defence: the parser turns a bad file into an ordinary error, while a
// broken view inside the program ends the process. EXPECT_DEATH runs the lookup in a child process
// and matches the message it leaves.
TEST(FindSpriteDeathTest, NameOutsideTheNamesAreaIsAnInternalError) {
  std::vector<uint8_t> b = build_art_pack({}, {}, {}, {}, {}, std::vector<NamedSprite>{sprite("abc")});
  std::vector<uint8_t> bad = b;
  set32(bad, get32(bad, SPRITES_OFF) + 4, 99);  // name_len past the area
  EXPECT_STREQ(reason_of(bad), "sprite name out of range");
  // Past the parser only a pack made in code can break the invariant.
  Placed p(b);
  ArtPack pack = parse_art_pack(p.span()).value();
  // The record still says 3 name bytes, but the view now claims an area of 1.
  pack.names_len = 1;
  EXPECT_DEATH(find_sprite(pack, "abc"), "names area");
}

}  // namespace
}  // namespace qn
