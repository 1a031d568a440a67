/*
 * Parses the member directory at the head of a data.bin image and serves members as views into the
 * bytes that the resulting Pack owns. Parsing checks each member's range against the file length,
 * so a lookup can return a span without copying. A view is good only as long as the Pack that
 * holds its bytes. Several sources can be stacked, and a name found in a later one hides the same
 * name in earlier ones.
 */
#include "shooter/data/pack.h"

#include "engine/core/utf8.h"

namespace qn {
namespace {

std::uint32_t rd32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

Result<Pack> read_data_bin_directory(std::vector<std::uint8_t> bytes) {
  const std::uint64_t len = bytes.size();
  if (len < 8) return make_error("data.bin is truncated");
  const std::uint32_t count = rd32(bytes.data());
  const std::uint32_t names_size = rd32(bytes.data() + 4);
  // The name table follows the 8-byte header and the 12-byte entries: with count 2 it starts at 8
  // + 24 = 32. The 64-bit sum keeps a huge count from wrapping round and passing the check below.
  const std::uint64_t names_start = 8 + 12 * static_cast<std::uint64_t>(count);
  if (names_start + names_size > len) return make_error("data.bin name table out of range");

  // count is bounded by the file length here, so the reservation is too.
  std::unordered_map<std::string, PackMember, StringHash, std::equal_to<>> members;
  members.reserve(count);
  const std::uint8_t* names = bytes.data() + names_start;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t at = 8 + 12 * static_cast<std::uint64_t>(i);
    if (at + 12 > len) return make_error("data.bin is truncated");
    const std::uint8_t* e = bytes.data() + at;
    const std::uint32_t name_offset = rd32(e);
    const std::uint32_t data_offset = rd32(e + 4);
    const std::uint32_t data_length = rd32(e + 8);
    std::string name;
    // A name ends at a zero byte or at the end of the table. An offset past the table leaves the
    // name empty, and the entry is still kept under that empty name.
    if (name_offset <= names_size) {
      std::size_t end = name_offset;
      while (end < names_size && names[end] != 0) ++end;
      name = utf8_lossy({names + name_offset, end - name_offset});
    }
    // Data offsets count from the start of the file, not from the end of the name table.
    if (static_cast<std::uint64_t>(data_offset) + data_length > len)
      return make_error("data.bin member " + name + " out of range");
    // The first entry wins when a name repeats, including names that become equal through the
    // lossy decoding.
    members.try_emplace(std::move(name), PackMember{data_offset, data_length});
  }
  return Pack(std::move(bytes), std::move(members));
}

std::optional<ByteView> pack_lookup(const Pack& pack, std::string_view name) {
  const auto it = pack.members().find(name);
  if (it == pack.members().end()) return std::nullopt;
  const PackMember& m = it->second;
  // The Pack constructor takes its member table unchecked, so the range is tested here too.
  // Comparing the length with what remains after the offset avoids an overflowing sum.
  QN_CHECK(m.offset <= pack.bytes().size() && m.length <= pack.bytes().size() - m.offset,
           "data/pack: member range past the end of the file");
  return ByteView(pack.bytes().data() + m.offset, static_cast<std::size_t>(m.length));
}

std::optional<ByteView> Pack::get(std::string_view name) const { return pack_lookup(*this, name); }

// The order is that of the hash map, so callers cannot rely on it.
std::vector<std::string> Pack::names() const {
  std::vector<std::string> out;
  out.reserve(members_.size());
  for (const auto& [name, member] : members_) out.push_back(name);
  return out;
}

std::optional<ByteView> find_asset(const AssetSources& sources, std::string_view name) {
  for (auto it = sources.rbegin(); it != sources.rend(); ++it) {
    // A null slot counts as a source that lacks the name.
    if (*it == nullptr) continue;
    if (auto v = (*it)->get(name)) return v;
  }
  return std::nullopt;
}

}  // namespace qn
