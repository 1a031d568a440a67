#include <gtest/gtest.h>

#include <numeric>

#include "shooter/data_import/data_file.h"
#include "tools/standin/lib/writers.h"

namespace qn {
namespace {

using standin::Bytes;
using Kind = ImportError::Kind;

// A small "genuine" file and the identity that accepts it.
struct Genuine {
  Bytes bytes;
  DataIdentity id;
};

Genuine genuine(std::size_t n = 64) {
  Genuine g;
  g.bytes.resize(n);
  for (std::size_t i = 0; i < n; ++i) g.bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  g.id = DataIdentity{n, data_crc(g.bytes)};
  return g;
}

// The decoded bytes, or the error's kind.
std::variant<Bytes, Kind> decode(const Bytes& b, const DataIdentity& id) {
  auto r = decode_data_file(b, id);
  if (auto* e = std::get_if<ImportError>(&r)) return e->kind;
  return std::get<Bytes>(r);
}

TEST(DataCrc, IsTheUninvertedCrc32Register) {
  // CRC-32 of "123456789" is 0xCBF43926; the register before inversion is its complement.
  const std::string s = "123456789";
  EXPECT_EQ(data_crc({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}), ~0xCBF43926u);
  EXPECT_EQ(data_crc({}), 0xFFFFFFFFu);
}

TEST(DecodeDataFile, LooseFiles) {
  const Genuine g = genuine();
  EXPECT_EQ(decode(g.bytes, g.id), (std::variant<Bytes, Kind>(g.bytes)));
  EXPECT_TRUE(check_data_bin(g.bytes, g.id));

  Bytes other = g.bytes;
  other[10] ^= 1;
  EXPECT_FALSE(check_data_bin(other, g.id));
  EXPECT_EQ(decode(other, g.id), (std::variant<Bytes, Kind>(Kind::NotDataFile)));

  // The right length with "plan.dat" inside but another CRC.
  std::copy_n("plan.dat", 8, other.begin() + 20);
  EXPECT_EQ(decode(other, g.id), (std::variant<Bytes, Kind>(Kind::WrongVersion)));
}

TEST(DecodeDataFile, PlanDatSearchStopsAtHalfTheSizeAway) {
  const Genuine g = genuine(64);  // S = 64, S / 2 = 32
  auto with_plan = [](std::size_t n) {
    Bytes b(n, 'x');
    std::copy_n("plan.dat", 8, b.begin() + (n - 8));  // at the very end
    return b;
  };
  struct Case {
    std::size_t length;
    Kind kind;
  };
  const Case cases[] = {
      {32, Kind::NotDataFile},   // exactly S / 2 below: no search
      {33, Kind::WrongVersion},  // one byte closer
      {95, Kind::WrongVersion},
      {96, Kind::NotDataFile},   // exactly S / 2 above
      {8, Kind::NotDataFile},
  };
  for (const Case& c : cases)
    EXPECT_EQ(decode(with_plan(c.length), g.id), (std::variant<Bytes, Kind>(c.kind))) << c.length;
  EXPECT_EQ(decode(Bytes(40, 'x'), g.id), (std::variant<Bytes, Kind>(Kind::NotDataFile)));
  // Short files, a 3-byte "PK" file among them, are never archives.
  EXPECT_EQ(decode(Bytes{'P', 'K', 3}, g.id), (std::variant<Bytes, Kind>(Kind::NotDataFile)));
  EXPECT_EQ(decode(Bytes{}, g.id), (std::variant<Bytes, Kind>(Kind::NotDataFile)));
}

TEST(DecodeDataFile, ArchivesThatHoldTheMember) {
  const Genuine g = genuine(4096);
  const Bytes readme = {'h', 'i'};
  const std::vector<std::vector<standin::ZipEntry>> archives = {
      {standin::zip_stored("data.bin", g.bytes)},
      {standin::zip_deflated("data.bin", g.bytes)},
      {standin::zip_stored("readme.txt", readme), standin::zip_deflated("qn108/DATA.BIN", g.bytes)},
      {standin::zip_deflated("qn108\\Data.Bin", g.bytes)},
  };
  for (const auto& entries : archives) {
    EXPECT_EQ(decode(standin::write_zip(entries), g.id), (std::variant<Bytes, Kind>(g.bytes)))
        << entries.back().name;
  }
  // The end record is found behind an archive comment.
  EXPECT_EQ(decode(standin::write_zip(archives[1], std::string(300, 'c')), g.id),
            (std::variant<Bytes, Kind>(g.bytes)));
}

TEST(DecodeDataFile, ArchiveErrors) {
  const Genuine g = genuine(4096);
  Bytes wrong = g.bytes;
  wrong[100] ^= 0x55;
  Bytes big = g.bytes;
  big.push_back(0);  // S + 1: inside the inflate limit, fails the check
  Bytes bigger = big;
  bigger.push_back(0);  // S + 2: past the limit

  auto zip = [](std::vector<standin::ZipEntry> e) { return standin::write_zip(e); };
  // One member named "data.bin": its central entry is the 54 bytes before the end record.
  auto central = [](const Bytes& b) { return b.size() - 22 - (46 + 8); };
  auto set32 = [](Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  Bytes odd_method = zip({standin::zip_stored("data.bin", g.bytes)});
  odd_method[central(odd_method) + 10] = 12;
  Bytes bad_stream = zip({standin::zip_deflated("data.bin", g.bytes)});
  bad_stream[30 + 8] = 0xFF;  // first deflate block header: reserved block type
  Bytes past_end = zip({standin::zip_deflated("data.bin", g.bytes)});
  set32(past_end, central(past_end) + 20, 0x00FFFFFF);  // compressed size past the end of the file
  Bytes half_stream = zip({standin::zip_deflated("data.bin", g.bytes)});
  {
    const std::size_t c = central(half_stream);
    const std::uint32_t csize = half_stream[c + 20] | (half_stream[c + 21] << 8);
    set32(half_stream, c + 20, csize / 2);  // the deflate stream ends early
  }

  struct Case {
    const char* what;
    Bytes bytes;
    Kind kind;
  };
  std::vector<Case> cases = {
      {"empty archive", zip({}), Kind::NoDataBin},
      {"no member", zip({standin::zip_stored("data.bin.bak", g.bytes)}), Kind::NoDataBin},
      {"longer base name", zip({standin::zip_stored("qn108/mydata.bin", g.bytes)}), Kind::NoDataBin},
      {"method 12", odd_method, Kind::Damaged},
      {"wrong crc", zip({standin::zip_deflated("data.bin", wrong)}), Kind::WrongVersion},
      {"stored wrong size", zip({standin::zip_stored("data.bin", big)}), Kind::WrongVersion},
      {"inflates to S + 1", zip({standin::zip_deflated("data.bin", big)}), Kind::WrongVersion},
      {"inflates past S + 1", zip({standin::zip_deflated("data.bin", bigger)}), Kind::Damaged},
      {"broken deflate data", bad_stream, Kind::Damaged},
      {"member past the end", past_end, Kind::Damaged},
      {"deflate stream cut", half_stream, Kind::Damaged},
      {"local header only", Bytes{'P', 'K', 3, 4, 0, 0}, Kind::Damaged},
  };
  // The central directory offset past the end.
  Bytes far = zip({standin::zip_stored("data.bin", g.bytes)});
  far[far.size() - 6] = 0xFF;
  far[far.size() - 5] = 0xFF;
  cases.push_back({"directory past the end", far, Kind::Damaged});
  // The local header offset pointing at the central directory instead.
  Bytes bad_local = zip({standin::zip_stored("data.bin", g.bytes)});
  set32(bad_local, central(bad_local) + 42, static_cast<std::uint32_t>(central(bad_local)));
  cases.push_back({"local header offset", bad_local, Kind::Damaged});
  // An end record whose entry count promises more entries than there are.
  Bytes count = zip({standin::zip_stored("readme.txt", Bytes{1})});
  count[count.size() - 22 + 10] = 2;
  cases.push_back({"too many entries", count, Kind::Damaged});

  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes, g.id), (std::variant<Bytes, Kind>(c.kind))) << c.what;
}

TEST(ImportErrorText, Texts) {
  EXPECT_EQ(import_error_text({Kind::NoDataBin, {}}), "THE ZIP HAS NO DATA.BIN");
  EXPECT_EQ(import_error_text({Kind::NotDataFile, {}}), "NOT QN108.ZIP OR DATA.BIN");
  EXPECT_EQ(import_error_text({Kind::WrongVersion, {}}), "NOT THE VERSION 1.08 DATA");
  EXPECT_EQ(import_error_text({Kind::Damaged, {}}), "THE ZIP IS DAMAGED");
  EXPECT_EQ(import_error_text({Kind::Io, "Permission denied (ä)"}), "CANNOT SAVE DATA.BIN (PERMISSION DENIED (ä))");
  EXPECT_EQ(import_error_text({Kind::Read, "Input/output error"}), "CANNOT READ THE FILE (INPUT/OUTPUT ERROR)");
}

}  // namespace
}  // namespace qn
