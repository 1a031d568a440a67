#pragma once
// Writers for the older game's file formats: sheet tables, the data.bin
// directory and zip archives.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qn::standin {

using Bytes = std::vector<std::uint8_t>;

struct PatRow {
  std::int32_t id = 0;
  std::array<std::int16_t, 4> rect{};
  std::array<std::uint8_t, 8> extra{};
  std::int16_t width = 0;
  std::int16_t height = 0;
};

Bytes write_pat(std::int32_t max_id, const std::vector<PatRow>& rows);

struct Member {
  std::string name;
  Bytes data;
};

// Directory, name area, then the members in the given order, 4-byte aligned.
Bytes write_data_bin(const std::vector<Member>& members);

// Raw deflate (no zlib header), best compression.
Bytes deflate_raw(std::span<const std::uint8_t> data);

struct ZipEntry {
  std::string name;
  std::uint16_t method = 0;  // 0 stored, 8 deflated
  Bytes data;                // as it goes into the archive
  std::uint32_t crc = 0;     // of the uncompressed bytes
  std::uint32_t size = 0;    // uncompressed size
};

ZipEntry zip_stored(std::string name, std::span<const std::uint8_t> data);
ZipEntry zip_deflated(std::string name, std::span<const std::uint8_t> data);

// Local headers and data, the central directory and its end record, with a
// fixed date so that the archive is the same on every run.
Bytes write_zip(const std::vector<ZipEntry>& entries, std::string_view comment = {});

void put16(Bytes& b, std::uint16_t v);
void put32(Bytes& b, std::uint32_t v);

}  // namespace qn::standin
