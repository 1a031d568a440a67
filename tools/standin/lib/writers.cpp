/*
 * Serializes sheet tables, the data file and zip archives into byte vectors, with put16 and put32
 * writing every multi-byte number. The data file writer works out all offsets before it writes any
 * member, while the zip writer notes each offset as it goes and repeats it in the central
 * directory. Entries for write_zip come from zip_stored or zip_deflated, which fill in the
 * checksum and sizes it copies.
 */
#include "tools/standin/lib/writers.h"

#include <zlib.h>

#include "engine/core/check.h"

namespace qn::standin {

// Shifting writes the low byte first whatever the machine's own byte order: 0x1234 becomes 34 12.
void put16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// An 8-byte header, then 24 bytes a row without padding (4 id, 8 rect, 8 extra, 2 width, 2
// height), so two rows make 56 bytes.
Bytes write_pat(std::int32_t max_id, const std::vector<PatRow>& rows) {
  Bytes b;
  put32(b, static_cast<std::uint32_t>(rows.size()));
  put32(b, static_cast<std::uint32_t>(max_id));
  for (const PatRow& r : rows) {
    put32(b, static_cast<std::uint32_t>(r.id));
    for (std::int16_t v : r.rect) put16(b, static_cast<std::uint16_t>(v));
    b.insert(b.end(), r.extra.begin(), r.extra.end());
    put16(b, static_cast<std::uint16_t>(r.width));
    put16(b, static_cast<std::uint16_t>(r.height));
  }
  return b;
}

Bytes write_data_bin(const std::vector<Member>& members) {
  Bytes names;
  std::vector<std::uint32_t> name_offsets;
  for (const Member& m : members) {
    // Counted from the start of the name area, not of the file; each name ends with a zero byte.
    name_offsets.push_back(static_cast<std::uint32_t>(names.size()));
    names.insert(names.end(), m.name.begin(), m.name.end());
    names.push_back(0);
  }
  while (names.size() % 4 != 0) names.push_back(0);
  // Where the first member's data begins: the 8-byte header, 12 bytes for each directory entry and
  // the padded names. Two members with 12 bytes of names start at 8 + 24 + 12 = 44.
  std::size_t at = 8 + 12 * members.size() + names.size();
  Bytes b;
  put32(b, static_cast<std::uint32_t>(members.size()));
  put32(b, static_cast<std::uint32_t>(names.size()));
  for (std::size_t i = 0; i < members.size(); ++i) {
    put32(b, name_offsets[i]);
    put32(b, static_cast<std::uint32_t>(at));
    put32(b, static_cast<std::uint32_t>(members[i].data.size()));
    // Rounds the size up to a multiple of 4, so 5 bytes take 8. This must match the padding
    // written after each member below, or later offsets would point to the wrong place; the
    // directory itself keeps the unpadded size.
    at += (members[i].data.size() + 3) & ~std::size_t{3};
  }
  b.insert(b.end(), names.begin(), names.end());
  for (const Member& m : members) {
    b.insert(b.end(), m.data.begin(), m.data.end());
    while (b.size() % 4 != 0) b.push_back(0);
  }
  return b;
}

Bytes deflate_raw(std::span<const std::uint8_t> data) {
  z_stream zs{};
  // The negative window size asks zlib for raw deflate with a 32 KB window, the form zip entries
  // need.
  QN_CHECK(deflateInit2(&zs, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) == Z_OK, "deflateInit2");
  // deflateBound gives the worst-case size for these settings, so a single Z_FINISH call can
  // complete. The buffer is then cut to what was really written.
  Bytes out(deflateBound(&zs, static_cast<uLong>(data.size())));
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  QN_CHECK(deflate(&zs, Z_FINISH) == Z_STREAM_END, "deflate");
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

namespace {
std::uint32_t zip_crc(std::span<const std::uint8_t> d) {
  return static_cast<std::uint32_t>(crc32(0, d.data(), static_cast<uInt>(d.size())));
}
}  // namespace

ZipEntry zip_stored(std::string name, std::span<const std::uint8_t> data) {
  return ZipEntry{std::move(name), 0, Bytes(data.begin(), data.end()), zip_crc(data),
                  static_cast<std::uint32_t>(data.size())};
}

// The checksum and size describe the input, not the deflated bytes, because a reader checks them
// after unpacking.
ZipEntry zip_deflated(std::string name, std::span<const std::uint8_t> data) {
  return ZipEntry{std::move(name), 8, deflate_raw(data), zip_crc(data), static_cast<std::uint32_t>(data.size())};
}

Bytes write_zip(const std::vector<ZipEntry>& entries, std::string_view comment) {
  // 2006-03-18 12:00:00 in DOS form, for every member.
  constexpr std::uint16_t kTime = 12 << 11;
  // Years since 1980 sit above 4 bits of month and 5 bits of day: 13312 + 96 + 18 = 13426.
  constexpr std::uint16_t kDate = ((2006 - 1980) << 9) | (3 << 5) | 18;
  Bytes b;
  std::vector<std::uint32_t> offsets;
  for (const ZipEntry& e : entries) {
    // Taken before the local header is written, since the central directory must point to that
    // header's first byte.
    offsets.push_back(static_cast<std::uint32_t>(b.size()));
    put32(b, 0x04034b50);
    put16(b, 20);
    put16(b, 0);
    put16(b, e.method);
    put16(b, kTime);
    put16(b, kDate);
    put32(b, e.crc);
    // The size inside the archive comes first, then the unpacked size; for a stored entry the two
    // are equal.
    put32(b, static_cast<std::uint32_t>(e.data.size()));
    put32(b, e.size);
    put16(b, static_cast<std::uint16_t>(e.name.size()));
    put16(b, 0);
    b.insert(b.end(), e.name.begin(), e.name.end());
    b.insert(b.end(), e.data.begin(), e.data.end());
  }
  const std::uint32_t cd_start = static_cast<std::uint32_t>(b.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ZipEntry& e = entries[i];
    put32(b, 0x02014b50);
    put16(b, 20);
    put16(b, 20);
    put16(b, 0);
    put16(b, e.method);
    put16(b, kTime);
    put16(b, kDate);
    put32(b, e.crc);
    put32(b, static_cast<std::uint32_t>(e.data.size()));
    put32(b, e.size);
    put16(b, static_cast<std::uint16_t>(e.name.size()));
    put16(b, 0);
    put16(b, 0);
    put16(b, 0);
    put16(b, 0);
    put32(b, 0);
    put32(b, offsets[i]);
    b.insert(b.end(), e.name.begin(), e.name.end());
  }
  // Measured before the end record is added, so it covers the central directory alone.
  const std::uint32_t cd_size = static_cast<std::uint32_t>(b.size()) - cd_start;
  put32(b, 0x06054b50);
  put16(b, 0);
  put16(b, 0);
  // The entry count appears twice, for this disk and for the whole archive, which are the same in
  // a single-part zip.
  put16(b, static_cast<std::uint16_t>(entries.size()));
  put16(b, static_cast<std::uint16_t>(entries.size()));
  put32(b, cd_size);
  put32(b, cd_start);
  put16(b, static_cast<std::uint16_t>(comment.size()));
  b.insert(b.end(), comment.begin(), comment.end());
  return b;
}

}  // namespace qn::standin
