/*
 * Turns finished images and sprites into one blob and reads such a blob back as pointers into its
 * own bytes. The writer sorts the sprites by name, gives each section an offset at a multiple of
 * 16, then fills in the header and copies the data. The parser checks the header and ranges first
 * and casts afterwards, so the returned view lives no longer than the blob. Lookup bisects the
 * sprite table and so needs it in the byte order of compare_names, the same comparison the writer
 * sorts with.
 */
#include "vector_art/lib/art_pack.h"

#include <algorithm>
#include <cstring>

namespace qn {
namespace {

// Builds the value byte by byte, so it is little-endian on any host and needs no alignment: 70 00
// 00 00 gives 112.
uint32_t read_u32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

ImageDesc read_desc(const uint8_t* p) {
  return ImageDesc{read_u32(p), read_u32(p + 4), read_u32(p + 8), read_u32(p + 12)};
}

// offset + length, summed in 64 bits so that it cannot wrap.
bool beyond(uint32_t offset, uint32_t length, size_t blob_len) {
  // A range that ends exactly at blob_len passes. Offset 0xFFFFFFF0 plus length 0x20 would wrap to
  // 0x10 in 32 bits and look valid.
  return uint64_t(offset) + uint64_t(length) > uint64_t(blob_len);
}

bool addr_multiple(const uint8_t* p, uintptr_t m) { return reinterpret_cast<uintptr_t>(p) % m == 0; }

// The range must have been checked before, as the pointer is formed without a test. A zero length
// gives a null pointer, whatever the offset.
ImageView image(const uint8_t* blob, const ImageDesc& d, uint32_t width, uint32_t texel_bytes) {
  return ImageView{d.length ? blob + d.offset : nullptr, d.length, width, d.rows, texel_bytes};
}

// Checks an image's range, then that its length is rows whole rows.
const char* check_image(const ImageDesc& d, uint64_t row_bytes, size_t blob_len) {
  if (beyond(d.offset, d.length, blob_len)) return "section out of range";
  // The product needs 64 bits: 65536 curve rows of 65536 bytes make 2^32, which in 32 bits would
  // be 0 and match an empty image.
  if (uint64_t(d.length) != uint64_t(d.rows) * row_bytes) return "image size";
  return nullptr;
}

// On a common prefix the shorter name comes first, so "ab" sorts before "abc". memcmp is skipped
// at n = 0 because an empty view may hold a null pointer.
int compare_names(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  int c = n ? std::memcmp(a.data(), b.data(), n) : 0;  // memcmp compares unsigned bytes
  if (c != 0) return c < 0 ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Writes in place without growing the vector, so at + 3 must already lie inside it.
void put_u32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = uint8_t(v);
  out[at + 1] = uint8_t(v >> 8);
  out[at + 2] = uint8_t(v >> 16);
  out[at + 3] = uint8_t(v >> 24);
}

// Rounds up and leaves multiples alone: 112 stays 112, 113 becomes 128.
size_t align16(size_t n) { return (n + 15) & ~size_t(15); }

uint32_t checked_u32(size_t n) {
  QN_CHECK(n <= 0xFFFFFFFFu, "art pack larger than 4 GiB");
  return uint32_t(n);
}

}  // namespace

ParsedArtPack parse_art_pack(std::span<const uint8_t> blob) {
  const uint8_t* b = blob.data();
  const size_t len = blob.size();
  // An empty span with a null pointer gets past this test and is refused by the next one as a
  // short header.
  if (!addr_multiple(b, 16)) return FormatError{"blob not 16-byte aligned"};
  // Must come before any read: the last header field starts at byte 108 and ends at 112.
  if (len < ART_PACK_HEADER_BYTES) return FormatError{"short header"};
  if (std::memcmp(b, "QNA1", 4) != 0 || read_u32(b + 4) != ART_PACK_VERSION) return FormatError{"magic or version"};

  const uint32_t sprite_count = read_u32(b + 8);
  const uint32_t layer_slots = read_u32(b + 12);
  const ImageDesc curves = read_desc(b + 16);
  const ImageDesc bands = read_desc(b + 32);
  const ImageDesc layers = read_desc(b + 48);
  const ImageDesc ramps = read_desc(b + 64);
  const ImageDesc bitmaps = read_desc(b + 80);
  const uint32_t sprites_off = read_u32(b + 96), sprites_len = read_u32(b + 100);
  const uint32_t names_off = read_u32(b + 104), names_len = read_u32(b + 108);

  if (beyond(sprites_off, sprites_len, len)) return FormatError{"section out of range"};
  // The records are used in place through a cast, so the table must hold whole 64-byte records and
  // start on a 4-byte address.
  if (sprites_len % 64 != 0 || !addr_multiple(b + sprites_off, 4)) return FormatError{"sprite table"};
  if (beyond(layers.offset, layers.length, len)) return FormatError{"section out of range"};
  if (uint64_t(layers.length) != uint64_t(layers.rows) * LAYER_ROW_BYTES) return FormatError{"image size"};
  if (layers.length % 128 != 0 || !addr_multiple(b + layers.offset, 4)) return FormatError{"layers"};
  // The image may hold more records than layer_slots because it is padded to whole rows: 130
  // layers take two rows, which have room for 256.
  if (layers.length / 128 < layer_slots) return FormatError{"layer count"};
  if (sprites_len / 64 != sprite_count) return FormatError{"sprite count"};
  if (beyond(names_off, names_len, len)) return FormatError{"section out of range"};
  if (const char* e = check_image(curves, CURVE_ROW_BYTES, len)) return FormatError{e};
  if (const char* e = check_image(bands, BAND_ROW_BYTES, len)) return FormatError{e};
  if (const char* e = check_image(ramps, RAMP_ROW_BYTES, len)) return FormatError{e};
  if (const char* e = check_image(bitmaps, BITMAP_ROW_BYTES, len)) return FormatError{e};

  // Names and layer ranges of every sprite: the lookups check these as
  // internal invariants, so a pack read from a file is refused here.
  const auto* records = reinterpret_cast<const SpriteRecord*>(b + sprites_off);
  for (uint32_t i = 0; i < sprite_count; ++i) {
    if (uint64_t(records[i].name_off) + records[i].name_len > names_len) return FormatError{"sprite name out of range"};
    // A sprite without layers skips this test, so its first_layer may hold any value.
    if (records[i].layer_count > 0 && uint64_t(records[i].first_layer) + records[i].layer_count > layer_slots)
      return FormatError{"sprite layers out of range"};
  }

  ArtPack pack;
  pack.sprites = records;
  pack.sprite_count = sprite_count;
  pack.layers = reinterpret_cast<const LayerRecord*>(b + layers.offset);
  pack.layer_slots = layer_slots;
  pack.names = b + names_off;
  pack.names_len = names_len;
  pack.curves = image(b, curves, CURVE_W, 16);
  pack.bands = image(b, bands, BAND_W, 8);
  // The same bytes as pack.layers, seen as texels: one 128-byte record is 8 texels of 16 bytes.
  pack.layer_image = image(b, layers, LAYER_W, 16);
  pack.ramps = image(b, ramps, RAMP_W, 4);
  pack.bitmaps = image(b, bitmaps, BITMAP_W, 4);
  return pack;
}

bool valid_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t n = s.size(), i = 0;
  while (i < n) {
    unsigned c = p[i];
    size_t extra;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, cp = c & 0x07;
    } else {
      // A continuation byte (0x80 to 0xBF) or 0xF8 and above cannot start a character.
      return false;
    }
    // i + extra is the index of the character's last byte, so reaching n means the text was cut
    // off. E2 82 alone has n = 2 and fails here.
    if (i + extra >= n) return false;
    for (size_t k = 1; k <= extra; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      cp = cp << 6 | (p[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are invalid.
    if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000)) return false;
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
    i += extra + 1;
  }
  return true;
}

// The result points into the blob's names area and is not null-terminated by this code; its length
// comes from the record.
std::string_view sprite_name(const ArtPack& pack, const SpriteRecord& record) {
  QN_CHECK(uint64_t(record.name_off) + record.name_len <= pack.names_len, "sprite name outside the names area");
  std::string_view s(reinterpret_cast<const char*>(pack.names) + record.name_off, record.name_len);
  return valid_utf8(s) ? s : std::string_view();
}

std::string_view sprite_name(const ArtPack& pack, uint32_t sprite_id) {
  return sprite_name(pack, pack.sprite(sprite_id));
}

// Keeps base at the last name seen that is not greater than the wanted one. Halving shrinks size 5
// to 3, 2 and 1, so the loop always ends with one candidate.
SpriteLookup find_sprite(const ArtPack& pack, std::string_view name) {
  if (pack.sprite_count == 0) return {false, 0};
  uint32_t base = 0, size = pack.sprite_count;
  while (size > 1) {
    uint32_t half = size / 2, mid = base + half;
    // With <= an equal name moves base forward, so among duplicates the last one is found.
    if (compare_names(sprite_name(pack, pack.sprites[mid]), name) <= 0) base = mid;
    size -= half;
  }
  // The loop may end with base still 0 and never compared, so the candidate needs this final test.
  // A greater name here means that the wanted one belongs before the whole table.
  int c = compare_names(sprite_name(pack, pack.sprites[base]), name);
  if (c == 0) return {true, base};
  return {false, c < 0 ? base + 1 : base};
}

std::vector<uint8_t> build_art_pack(std::span<const CurveTexel> curves, std::span<const BandTexel> bands,
                                    std::span<const LayerRecord> layers, std::span<const RampRow> ramps,
                                    std::span<const Rgba8> bitmap_texels, std::span<const NamedSprite> sprites) {
  // Rounds up to whole rows and gives an empty image one row: at width 4096, 0 texels take 1 row
  // and 4097 take 2.
  auto rows_of = [](size_t texels, size_t width) { return std::max<size_t>(1, (texels + width - 1) / width); };
  const size_t curve_rows = rows_of(curves.size(), CURVE_W);
  const size_t band_rows = rows_of(bands.size(), BAND_W);
  const size_t layer_rows = rows_of(layers.size(), LAYERS_PER_ROW);
  const size_t ramp_rows = std::max<size_t>(1, ramps.size());
  const size_t bitmap_rows = rows_of(bitmap_texels.size(), BITMAP_W);

  std::vector<size_t> order(sprites.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts indices, leaving the caller's sprites untouched. Stability keeps equal names in input
  // order, so find_sprite returns the one given last.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return compare_names(sprites[a].name, sprites[b].name) < 0; });

  std::string names;
  std::vector<SpriteRecord> records;
  records.reserve(order.size());
  for (size_t i : order) {
    SpriteRecord r = sprites[i].record;
    // Must be taken before the name is appended, while names.size() is still where this name will
    // start.
    r.name_off = checked_u32(names.size());
    r.name_len = checked_u32(sprites[i].name.size());
    names += sprites[i].name;
    records.push_back(r);
  }

  // Sections in order, each at a multiple of 16.
  size_t at = ART_PACK_HEADER_BYTES;
  // Returns the aligned start and moves at past the section. The header's 112 bytes put the curves
  // at 112; one curve row of 65536 bytes then puts the bands at 65648.
  auto place = [&](size_t bytes) {
    size_t off = align16(at);
    at = off + bytes;
    return off;
  };
  const size_t curves_off = place(curve_rows * CURVE_ROW_BYTES);
  const size_t bands_off = place(band_rows * BAND_ROW_BYTES);
  const size_t layers_off = place(layer_rows * LAYER_ROW_BYTES);
  const size_t ramps_off = place(ramp_rows * RAMP_ROW_BYTES);
  const size_t bitmaps_off = place(bitmap_rows * BITMAP_ROW_BYTES);
  const size_t sprites_off = place(records.size() * sizeof(SpriteRecord));
  const size_t names_off = place(names.size());
  // The zero fill supplies the padding between sections and the unused tail of each image's last
  // row, which the copies below do not touch.
  std::vector<uint8_t> out(align16(at), 0);

  std::memcpy(out.data(), "QNA1", 4);
  put_u32(out, 4, ART_PACK_VERSION);
  put_u32(out, 8, checked_u32(records.size()));
  // The count of records given, not the padded number the layer image has room for.
  put_u32(out, 12, checked_u32(layers.size()));
  auto desc = [&](size_t field, size_t off, size_t rows, size_t row_bytes) {
    put_u32(out, field, checked_u32(off));
    // The length covers whole padded rows, since the parser demands exactly rows times row bytes.
    put_u32(out, field + 4, checked_u32(rows * row_bytes));
    put_u32(out, field + 8, checked_u32(rows));
    put_u32(out, field + 12, 0);
  };
  desc(16, curves_off, curve_rows, CURVE_ROW_BYTES);
  desc(32, bands_off, band_rows, BAND_ROW_BYTES);
  desc(48, layers_off, layer_rows, LAYER_ROW_BYTES);
  desc(64, ramps_off, ramp_rows, RAMP_ROW_BYTES);
  desc(80, bitmaps_off, bitmap_rows, BITMAP_ROW_BYTES);
  put_u32(out, 96, checked_u32(sprites_off));
  put_u32(out, 100, checked_u32(records.size() * sizeof(SpriteRecord)));
  put_u32(out, 104, checked_u32(names_off));
  put_u32(out, 108, checked_u32(names.size()));

  // Texel structs are laid out as the little-endian image bytes.
  auto copy = [&](size_t off, const void* src, size_t bytes) {
    // An empty source may have a null pointer, which memcpy must not be given even for zero bytes.
    if (bytes) std::memcpy(out.data() + off, src, bytes);
  };
  copy(curves_off, curves.data(), curves.size_bytes());
  copy(bands_off, bands.data(), bands.size_bytes());
  copy(layers_off, layers.data(), layers.size_bytes());
  copy(ramps_off, ramps.data(), ramps.size_bytes());
  copy(bitmaps_off, bitmap_texels.data(), bitmap_texels.size_bytes());
  copy(sprites_off, records.data(), records.size() * sizeof(SpriteRecord));
  copy(names_off, names.data(), names.size());
  return out;
}

}  // namespace qn
