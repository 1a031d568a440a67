/*
 * Tests the path from the bytes of a data.bin to a named member, along with the UTF-8 repair of
 * names and the search through several asset sources. Well-formed packs come from write_data_bin,
 * and directory() writes the rest by hand so that header fields can contradict the bytes behind
 * them. Data offsets count from the start of the file, name offsets from the start of the name
 * area.
 */
#include <gtest/gtest.h>

#include "engine/core/utf8.h"
#include "shooter/data/pack.h"
#include "tools/standin/lib/writers.h"

namespace qn {
namespace {

using standin::Bytes;
using standin::put32;

// Reports an absent member as a failure but returns an empty string, so the caller never reads an
// empty optional and the test goes on.
std::string text(std::optional<ByteView> v) {
  EXPECT_TRUE(v.has_value());
  return v ? std::string(v->begin(), v->end()) : std::string();
}

// A directory written by hand: entries (name_offset, data_offset, length), a
// name area and whatever follows.
Bytes directory(std::uint32_t count, std::uint32_t names_size,
                const std::vector<std::array<std::uint32_t, 3>>& entries, const std::string& names_and_data) {
  // Count and names_size are written as given, not derived from the arguments after them, which
  // lets a case promise more than it holds.
  Bytes b;
  put32(b, count);
  put32(b, names_size);
  for (const auto& e : entries)
    for (std::uint32_t v : e) put32(b, v);
  b.insert(b.end(), names_and_data.begin(), names_and_data.end());
  return b;
}

TEST(ReadDataBinDirectory, WrittenPackReadsBack) {
  const Bytes file = standin::write_data_bin({{"a.pat", {'A', 'A'}}, {"plan.dat", {'P'}}, {"e.ogg", {}}});
  auto pack = read_data_bin_directory(file);
  ASSERT_TRUE(pack.ok()) << pack.error();
  EXPECT_EQ(text(pack_lookup(*pack, "a.pat")), "AA");
  EXPECT_EQ(text(pack->get("plan.dat")), "P");
  // A member of length 0 is present and empty, which is not the same as absent.
  EXPECT_EQ(text(pack_lookup(*pack, "e.ogg")), "");
  EXPECT_FALSE(pack_lookup(*pack, "A.pat").has_value());  // case matters
  auto names = pack->names();
  // Sorted first so that the test does not depend on the order in which names() lists the members.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.pat", "e.ogg", "plan.dat"}));
}

TEST(ReadDataBinDirectory, Errors) {
  struct Case {
    const char* what;
    Bytes bytes;
    const char* error;  // null: reads
  };
  // 8 + 12 + 4 names = 24; data at 24.
  const std::vector<Case> cases = {
      {"empty pack", directory(0, 0, {}, ""), nullptr},
      {"7 bytes", Bytes(7, 0), "data.bin is truncated"},
      {"count too large", directory(2, 0, {}, std::string(12, '\0')), "data.bin name table out of range"},
      {"count * 12 past 32 bits", directory(0x40000000, 0, {}, ""), "data.bin name table out of range"},
      {"names past the end", directory(0, 100, {}, "abc"), "data.bin name table out of range"},
      {"empty member at the end", directory(1, 4, {{0, 28, 0}}, std::string("abc\0", 4) + "DATA"), nullptr},
      {"one byte past the end", directory(1, 4, {{0, 28, 1}}, std::string("abc\0", 4) + "DATA"),
       "data.bin member abc out of range"},
      {"offset + length past 32 bits", directory(1, 4, {{0, 0xFFFFFFF0u, 0x20}}, std::string("abc\0", 4)),
       "data.bin member abc out of range"},
  };
  // Two cases only fail if the sums are done in more than 32 bits. 0x40000000 * 12 is 0x300000000,
  // whose low half is 0, like an empty table. 0xFFFFFFF0 + 0x20 would wrap to 16, which lies
  // inside that 24-byte file. A member at offset 28 of a 28-byte file is accepted with length 0
  // and refused with length 1.
  for (const Case& c : cases) {
    auto pack = read_data_bin_directory(c.bytes);
    if (c.error == nullptr) {
      EXPECT_TRUE(pack.ok()) << c.what << ": " << (pack.ok() ? "" : pack.error());
    } else {
      ASSERT_FALSE(pack.ok()) << c.what;
      EXPECT_EQ(pack.error(), c.error) << c.what;
    }
  }
  auto empty = read_data_bin_directory(directory(0, 0, {}, ""));
  ASSERT_TRUE(empty.ok());
  EXPECT_FALSE(pack_lookup(*empty, "").has_value());
  EXPECT_FALSE(pack_lookup(*empty, "plan.dat").has_value());
}

TEST(ReadDataBinDirectory, Names) {
  // Names area "ab\0", "x\xFFy\0", "cd" (9 bytes; the last name ends at the
  // area's end without a NUL), then data "0123". Entries: "ab", "cd", an
  // offset past the area (empty name), "ab" again (ignored), the invalid name.
  const std::string area = std::string("ab\0x\xFFy\0cd", 9);
  // The data starts at 8 + 60 + 9 = 77. The last entry takes two bytes from there, the same ones
  // that "ab" and "cd" use, so members may overlap.
  const std::uint32_t data = 8 + 12 * 5 + 9;
  const Bytes file = directory(
      5, 9, {{0, data, 1}, {7, data + 1, 1}, {10, data + 2, 1}, {0, data + 3, 1}, {3, data, 2}},
      area + "0123");
  auto pack = read_data_bin_directory(file);
  ASSERT_TRUE(pack.ok()) << pack.error();
  EXPECT_EQ(text(pack_lookup(*pack, "ab")), "0");  // the first entry wins
  EXPECT_EQ(text(pack_lookup(*pack, "cd")), "1");
  EXPECT_EQ(text(pack_lookup(*pack, "")), "2");
  // The name is stored in its repaired form, with U+FFFD in place of the byte FF, and is looked up
  // that way.
  EXPECT_EQ(text(pack_lookup(*pack, "x\xEF\xBF\xBDy")), "01");
}

TEST(Utf8Lossy, ReplacesEachInvalidSequence) {
  auto conv = [](const std::string& s) {
    return utf8_lossy({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
  };
  const std::string r = "\xEF\xBF\xBD";
  EXPECT_EQ(conv("plain"), "plain");
  EXPECT_EQ(conv("\xE3\x81\x8C"), "\xE3\x81\x8C");           // kana passes
  EXPECT_EQ(conv("a\x80z"), "a" + r + "z");                  // lone continuation
  // One replacement stands for a run that could still have begun a valid character, as E3 81
  // could. A0 cannot follow ED, nor 90 follow F4, so in the surrogate and out-of-range cases below
  // each byte is replaced by itself.
  EXPECT_EQ(conv("\xE3\x81z"), r + "z");                     // cut sequence: one replacement
  EXPECT_EQ(conv("\xC0\xAF"), r + r);                        // overlong form
  EXPECT_EQ(conv("\xED\xA0\x80"), r + r + r);                // surrogate
  EXPECT_EQ(conv("\xF4\x90\x80\x80"), r + r + r + r);        // past U+10FFFF
}

// A source with a single member. The view that get returns points into data_, so it is valid only
// while the source lives.
class FixedSource final : public AssetSource {
 public:
  FixedSource(std::string name, std::string data) : name_(std::move(name)), data_(std::move(data)) {}
  std::optional<ByteView> get(std::string_view n) const override {
    if (n != name_) return std::nullopt;
    return ByteView(reinterpret_cast<const std::uint8_t*>(data_.data()), data_.size());
  }
  std::vector<std::string> names() const override { return {name_}; }

 private:
  std::string name_, data_;
};

TEST(FindAsset, LaterSourcesOverride) {
  AssetSources sources;
  EXPECT_FALSE(find_asset(sources, "plan.dat").has_value());
  auto first = read_data_bin_directory(standin::write_data_bin({{"plan.dat", {'1'}}, {"other", {'o'}}}));
  ASSERT_TRUE(first.ok());
  sources.push_back(std::make_unique<Pack>(std::move(first).value()));
  // Added last, so its plan.dat hides the one in the pack. It returns nothing for "other", and the
  // search falls back to the earlier source.
  sources.push_back(std::make_unique<FixedSource>("plan.dat", "2"));
  EXPECT_EQ(text(find_asset(sources, "plan.dat")), "2");
  EXPECT_EQ(text(find_asset(sources, "other")), "o");
  EXPECT_FALSE(find_asset(sources, "none").has_value());
}

}  // namespace
}  // namespace qn
