/*
 * Checks the Shift-JIS conversion against glibc's iconv as an independent reference. Code points
 * are turned into UTF-8 by a small encoder, then go through both to_sjis and iconv, and the bytes
 * must agree. sjis_code is checked beside them, with 0 meaning that the table has no code. The
 * last two tests need no reference: they pin the hole in the katakana row and the handling of
 * malformed or unsupported input.
 */
#include "shooter/game/text/sjis.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace qn {
namespace {

// Writes one code point in one, two or three bytes, so cp must not exceed 0xFFFF. For 0x30A1 the
// three parts are 3, 2 and 0x21, which gives E3 82 A1. Surrogates are not refused here; the plane
// test skips them itself.
std::string utf8(std::uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    s.push_back(static_cast<char>(0xC0 | cp >> 6));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    s.push_back(static_cast<char>(0xE0 | cp >> 12));
    s.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
  return s;
}

// glibc's CP932 encoder, the reference for our table.
std::string iconv_cp932(const std::string& in) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "glibc has no CP932 converter";
  // EXPECT_NE does not leave the function, so this return keeps the invalid descriptor away from
  // iconv.
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out(16, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  const std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  // Six characters can never equal a one or two byte code, so a failed conversion shows up as a
  // mismatch in the caller.
  if (r == static_cast<std::size_t>(-1)) return "<none>";
  // dst_left counts the unused bytes: a two-byte code leaves 14 of 16, and the string shrinks to
  // 2.
  out.resize(out.size() - dst_left);
  return out;
}

TEST(ToSjis, TableMatchesCp932) {
  std::vector<std::uint32_t> cps;
  for (std::uint32_t cp = 0; cp < 0x80; ++cp) cps.push_back(cp);
  for (std::uint32_t cp = 0x30A1; cp <= 0x30F6; ++cp) cps.push_back(cp);
  for (std::uint32_t cp : {0x3000u, 0x30FCu, 0xFF5Eu, 0x301Cu, 0x2605u, 0x2606u}) cps.push_back(cp);
  for (std::uint32_t cp : cps) {
    SCOPED_TRACE(cp);
    const std::string want = iconv_cp932(utf8(cp));
    EXPECT_EQ(to_sjis(utf8(cp)), want);
    const std::uint16_t code = sjis_code(cp);
    // Must stop the test on failure, because the next check reads want[1] for anything above
    // ASCII.
    ASSERT_EQ(want.size(), cp < 0x80 ? 1u : 2u);
    EXPECT_EQ(code, want.size() == 1 ? static_cast<std::uint8_t>(want[0])
                                     : (static_cast<std::uint8_t>(want[0]) << 8 | static_cast<std::uint8_t>(want[1])));
  }
}

// Over the whole Basic Multilingual Plane: where our table has a code it is
// CP932's, and everything else is one question mark.
TEST(ToSjis, WholePlaneIsCp932OrAQuestionMark) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  int in_table = 0;
  // Starts at 1 because code point 0 has code 0, which the loop could not tell from "not in the
  // table".
  for (std::uint32_t cp = 1; cp <= 0xFFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string in = utf8(cp);
    const std::string ours = to_sjis(in);
    if (sjis_code(cp) == 0) {
      ASSERT_EQ(ours, "?") << cp;
      continue;
    }
    ++in_table;
    char out[8];
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size(), dst_left = sizeof out;
    char* dst = out;
    // iconv moves src and dst forward and lowers both counts, so they are set up afresh for each
    // code point. The descriptor can be shared, as CP932 keeps no shift state.
    ASSERT_NE(iconv(cd, &src, &src_left, &dst, &dst_left), static_cast<std::size_t>(-1)) << cp;
    ASSERT_EQ(ours, std::string(out, sizeof out - dst_left)) << cp;
  }
  iconv_close(cd);
  // 127 ASCII codes from 1 to 0x7F, 86 katakana from 0x30A1 to 0x30F6 and the 6 single characters
  // listed in the first test.
  EXPECT_EQ(in_table, 127 + 86 + 6);
}

// Up to ミ the trail byte is 0x40 plus the offset in the row: 0x3E gives 0x7E. From ム on it is one
// more, so offset 0x3F gives 0x80, and ヶ at offset 0x55 gives 0x96.
TEST(ToSjis, KatakanaRowSkips837F) {
  EXPECT_EQ(to_sjis("ァ"), "\x83\x40");
  EXPECT_EQ(to_sjis("ミ"), "\x83\x7E");
  EXPECT_EQ(to_sjis("ム"), "\x83\x80");
  EXPECT_EQ(to_sjis("ヶ"), "\x83\x96");
  for (std::uint32_t cp = 0x30A1; cp <= 0x30F6; ++cp) EXPECT_NE(sjis_code(cp), 0x837F);
}

TEST(ToSjis, AnythingElseIsOneQuestionMark) {
  // A malformed sequence costs one mark however many bytes it has, and a following ASCII byte
  // survives. The literals are split before "A" because a hex escape would otherwise take the A as
  // another digit.
  const std::pair<std::string, std::string> cases[] = {
      {"A\nB", "A\nB"},
      {"é", "?"},                       // outside the table
      {"漢字", "??"},                   // kanji are not in our table
      {"\xff" "A", "?A"},               // not UTF-8
      {"\xe3\x82" "A", "?A"},           // a cut sequence
      {"\xc0\xaf", "?"},                // overlong "/"
      {"\xed\xa0\x80", "?"},            // a surrogate
      {"\xf0\x9f\x98\x80!", "?!"},      // outside the BMP
      {"ア\xe3", "\x83\x41?"},          // a lead byte at the very end
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(to_sjis(in), want) << in;
}

}  // namespace
}  // namespace qn
