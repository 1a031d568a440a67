/*
 * Turns the bytes of a chosen file into the genuine data.bin, or into an ImportError that tells
 * why it was refused. The first four bytes pick the path: a zip signature leads through the
 * archive's central directory to the member, and other input is judged as a loose file. On both
 * paths decode_data_file accepts the result only if its length and CRC match the DataIdentity.
 * Offsets and lengths read from an archive are untrusted numbers, so they are tested against the
 * input before they are followed.
 */
#include "shooter/data_import/data_file.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace qn {
namespace {

std::uint16_t rd16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t rd32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The offset is compared with the size before the subtraction, so a position past the end gives
// false instead of wrapping round.
bool has_sig(std::span<const std::uint8_t> d, std::uint64_t at, std::uint8_t a, std::uint8_t b) {
  return at <= d.size() && d.size() - at >= 4 && d[at] == 'P' && d[at + 1] == 'K' && d[at + 2] == a &&
         d[at + 3] == b;
}

// Written as a subtraction so that at + n cannot overflow.
bool fits(std::span<const std::uint8_t> d, std::uint64_t at, std::uint64_t n) {
  return at <= d.size() && n <= d.size() - at;
}

std::string upper_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

ImportError err(ImportError::Kind k) { return ImportError{k, {}}; }

// Raw deflate, refusing output past the limit.
bool inflate_limited(std::span<const std::uint8_t> in, std::uint64_t limit, std::vector<std::uint8_t>& out) {
  z_stream zs{};
  // Negative window bits tell zlib to expect raw deflate data without its own header and checksum,
  // which is how zip members are stored; 15 is the largest window.
  if (inflateInit2(&zs, -15) != Z_OK) return false;
  out.clear();
  std::uint8_t buf[65536];
  std::size_t in_pos = 0;
  bool ok = false;
  for (;;) {
    // zlib counts in uInt; feed large inputs in slices.
    if (zs.avail_in == 0 && in_pos < in.size()) {
      const std::size_t n = std::min<std::size_t>(in.size() - in_pos, 1u << 30);
      zs.next_in = const_cast<Bytef*>(in.data() + in_pos);
      zs.avail_in = static_cast<uInt>(n);
      in_pos += n;
    }
    zs.next_out = buf;
    zs.avail_out = sizeof buf;
    const int rc = inflate(&zs, Z_NO_FLUSH);
    const std::size_t got = sizeof buf - zs.avail_out;
    // Tested before the append, so out never grows past the limit. Too much output ends as a
    // failure, not as a shortened result.
    if (out.size() + got > limit) break;
    out.insert(out.end(), buf, buf + got);
    if (rc == Z_STREAM_END) {
      ok = true;
      break;
    }
    if (rc != Z_OK) break;  // data error, or the input ran out (Z_BUF_ERROR)
    if (got == 0 && zs.avail_in == 0 && in_pos >= in.size()) break;  // truncated stream
  }
  inflateEnd(&zs);
  // Partial output is dropped, so a caller sees either the whole stream or nothing.
  if (!ok) out.clear();
  return ok;
}

}  // namespace

ImportResult<std::vector<std::uint8_t>> extract_data_bin_member(std::span<const std::uint8_t> d,
                                                                std::uint64_t inflate_limit) {
  const std::uint64_t len = d.size();
  if (len < 22) return err(ImportError::Kind::Damaged);
  // The end record is 22 bytes plus a comment of at most 65535, so it starts no earlier than 65557
  // bytes before the end. For a file of 100000 bytes the scan runs from 99978 down to 34443.
  const std::uint64_t lowest = len > 65557 ? len - 65557 : 0;
  std::uint64_t eocd = 0;
  bool found = false;
  // Scanning backwards takes the last signature in the file. The exit test stands before the
  // decrement because lowest may be 0 and pos is unsigned.
  for (std::uint64_t pos = len - 22;; --pos) {
    if (has_sig(d, pos, 5, 6)) {
      eocd = pos;
      found = true;
      break;
    }
    if (pos == lowest) break;
  }
  if (!found) return err(ImportError::Kind::Damaged);
  // The record's fields up to the comment length: a signature found in the
  // last 22 bytes always holds them.
  const std::uint16_t total = rd16(d.data() + eocd + 10);
  if (total == 0) return err(ImportError::Kind::NoDataBin);
  std::uint64_t pos = rd32(d.data() + eocd + 16);

  for (std::uint32_t i = 0; i < total; ++i) {
    // The position comes from the file, so each entry proves its signature and fixed 46 bytes
    // before its fields are read; the variable name is checked separately.
    if (!has_sig(d, pos, 1, 2) || !fits(d, pos, 46)) return err(ImportError::Kind::Damaged);
    const std::uint8_t* e = d.data() + pos;
    const std::uint16_t name_len = rd16(e + 28);
    if (!fits(d, pos + 46, name_len)) return err(ImportError::Kind::Damaged);
    const std::uint8_t* name = e + 46;
    // The base name starts after the last slash of either kind: "Data\DATA.BIN" gives base 5 and a
    // length of 8, and then matches without regard to case.
    std::size_t base = 0;
    for (std::size_t k = 0; k < name_len; ++k)
      if (name[k] == '/' || name[k] == '\\') base = k + 1;
    const std::size_t base_len = name_len - base;
    bool is_member = base_len == 8;
    for (std::size_t k = 0; is_member && k < 8; ++k) {
      std::uint8_t c = name[base + k];
      if (c >= 'A' && c <= 'Z') c = static_cast<std::uint8_t>(c - 'A' + 'a');
      is_member = c == static_cast<std::uint8_t>("data.bin"[k]);
    }
    if (!is_member) {
      // The next entry follows the fixed part, the name, the extra field and the comment. A wrong
      // length here is caught by the signature test of the next turn.
      pos += 46ull + name_len + rd16(e + 30) + rd16(e + 32);
      continue;
    }
    const std::uint16_t method = rd16(e + 10);
    // The size is taken from the central entry, since a local header may hold zero when the sizes
    // were written after the data.
    const std::uint32_t csize = rd32(e + 20);
    const std::uint64_t local = rd32(e + 42);
    if (!has_sig(d, local, 3, 4) || !fits(d, local, 30)) return err(ImportError::Kind::Damaged);
    // The local header has its own name and extra lengths, which can differ from the central ones,
    // so the start of the data is worked out from these.
    const std::uint64_t data_at = local + 30 + rd16(d.data() + local + 26) + rd16(d.data() + local + 28);
    if (!fits(d, data_at, csize)) return err(ImportError::Kind::Damaged);
    const std::span<const std::uint8_t> member = d.subspan(static_cast<std::size_t>(data_at), csize);
    std::vector<std::uint8_t> out;
    if (method == 0) {
      out.assign(member.begin(), member.end());
    } else if (method == 8) {
      if (!inflate_limited(member, inflate_limit, out)) return err(ImportError::Kind::Damaged);
    } else {
      return err(ImportError::Kind::Damaged);
    }
    // The first member with the right name decides the result; later ones are not looked at.
    return out;
  }
  return err(ImportError::Kind::NoDataBin);
}

namespace {

ImportResult<std::vector<std::uint8_t>> decode_archive(std::span<const std::uint8_t> d,
                                                       const DataIdentity& id) {
  // One byte of room lets a slightly longer member be told from the right one. If the expected
  // size were 1000, a deflated member of 1001 bytes would unpack and be WrongVersion, while one of
  // 1002 would fail to inflate and be Damaged.
  auto member = extract_data_bin_member(d, id.size + 1);
  if (auto* out = std::get_if<std::vector<std::uint8_t>>(&member))
    if (!check_data_bin(*out, id)) return err(ImportError::Kind::WrongVersion);
  return member;
}

}  // namespace

std::string import_error_text(const ImportError& e) {
  switch (e.kind) {
    case ImportError::Kind::NoDataBin: return "THE ZIP HAS NO DATA.BIN";
    case ImportError::Kind::NotDataFile: return "NOT QN108.ZIP OR DATA.BIN";
    case ImportError::Kind::WrongVersion: return "NOT THE VERSION 1.08 DATA";
    case ImportError::Kind::Damaged: return "THE ZIP IS DAMAGED";
    case ImportError::Kind::Io: return "CANNOT SAVE DATA.BIN (" + upper_ascii(e.text) + ")";
    case ImportError::Kind::Read: return "CANNOT READ THE FILE (" + upper_ascii(e.text) + ")";
  }
  return {};
}

bool check_data_bin(std::span<const std::uint8_t> bytes, const DataIdentity& id) {
  // The length is compared first, so the CRC is computed only for input of the right size.
  return bytes.size() == id.size && data_crc(bytes) == id.crc;
}

bool check_data_bin(std::span<const std::uint8_t> bytes) { return check_data_bin(bytes, data_bin_identity()); }

ImportResult<std::vector<std::uint8_t>> decode_data_file(std::span<const std::uint8_t> d,
                                                         const DataIdentity& id) {
  // The second signature is that of an archive without entries, which begins with its end record
  // and so can be reported as having no data.bin.
  if (has_sig(d, 0, 3, 4) || has_sig(d, 0, 5, 6)) return decode_archive(d, id);
  const std::uint64_t len = d.size();
  if (len == id.size && check_data_bin(d, id)) return std::vector<std::uint8_t>(d.begin(), d.end());
  // From here on the input is refused, and only the reason is open. With an expected size of 1000,
  // lengths from 501 to 1499 go on to the search below; a file of the right length but the wrong
  // CRC has distance 0 and goes there too.
  const std::uint64_t dist = len > id.size ? len - id.size : id.size - len;
  if (len < 8 || dist >= id.size / 2) return err(ImportError::Kind::NotDataFile);
  static const char kPlan[] = "plan.dat";
  // The search covers the 8 letters without the terminating zero. Finding them is what separates
  // another version from an unrelated file.
  const auto it = std::search(d.begin(), d.end(), kPlan, kPlan + 8);
  return err(it != d.end() ? ImportError::Kind::WrongVersion : ImportError::Kind::NotDataFile);
}

ImportResult<std::vector<std::uint8_t>> decode_data_file(std::span<const std::uint8_t> bytes) {
  return decode_data_file(bytes, data_bin_identity());
}

}  // namespace qn
