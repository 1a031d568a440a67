/*
 * Checks the parser of pattern data: a row count, a highest id, then rows of 24 bytes. Good input
 * comes from the standin writer; bad input is a bare header or a written file that was cut or
 * extended. Together the tests separate what fails the parse, which is data too short for its
 * header or rows, from what it tolerates, such as negative counts, ids out of range and trailing
 * bytes.
 */
#include <gtest/gtest.h>

#include "shooter/game/assets/pat.h"
#include "tools/standin/lib/writers.h"

namespace qn {
namespace {

using standin::Bytes;
using standin::PatRow;

PatRow row(std::int32_t id, std::int16_t w = 0, std::int16_t h = 0, std::array<std::int16_t, 4> rect = {0, 0, 8, 8}) {
  PatRow r;
  r.id = id;
  r.rect = rect;
  r.extra = {1, 2, 3, 4, 5, 6, 7, 8};
  r.width = w;
  r.height = h;
  return r;
}

// The casts keep the bit pattern, so a row count of -3 is stored as 0xFFFFFFFD.
Bytes header(std::int32_t rows, std::int32_t max_id) {
  Bytes b;
  standin::put32(b, static_cast<std::uint32_t>(rows));
  standin::put32(b, static_cast<std::uint32_t>(max_id));
  return b;
}

TEST(ParsePat, RowsFillTheirEntries) {
  // With a highest id of 5 the table has 6 entries, so row 6 is one past the end and row -1 is
  // before the start; neither may disturb the others.
  const Bytes b = standin::write_pat(5, {row(2, 7, -3, {1, -2, 30, 40}), row(5, 16, 16), row(6), row(-1), row(2, 20, 20)});
  const auto t = parse_pat(b);
  ASSERT_TRUE(t.has_value());
  ASSERT_EQ(t->size(), 6u);
  EXPECT_EQ((*t)[0].present, 0u);
  const PatEntry& e = (*t)[2];
  EXPECT_EQ(e.present, 1u);
  EXPECT_EQ(e.id, 2u);
  // A later row with the same id replaces the earlier one.
  EXPECT_EQ(e.half_w, 10);
  EXPECT_EQ((*t)[5].half_w, 8);
  EXPECT_EQ(e.extra, (std::array<std::uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));

  // width 7 and height -3 halve to 3 and -2 (an arithmetic shift).
  const auto u = parse_pat(standin::write_pat(2, {row(2, 7, -3, {1, -2, 30, 40})}));
  ASSERT_TRUE(u.has_value());
  EXPECT_EQ((*u)[2].half_w, 3);
  // Division would round toward zero and give -1 here.
  EXPECT_EQ((*u)[2].half_h, -2);
  EXPECT_EQ((*u)[2].rect, (std::array<std::int16_t, 4>{1, -2, 30, 40}));
}

TEST(ParsePat, EdgeCases) {
  struct Case {
    const char* what;
    Bytes bytes;
    bool ok;
    std::size_t entries;
  };
  Bytes cut = standin::write_pat(4, {row(1), row(2)});
  cut.resize(8 + 24 + 12);  // one and a half rows
  Bytes trailing = standin::write_pat(1, {row(1)});
  trailing.insert(trailing.end(), 5, 0xEE);
  // The table size is max_id + 1 in 32 bits, held between 0 and 65536. So -1 gives 0, INT32_MAX
  // wraps to a negative number and also gives 0, and INT32_MAX - 1 gives 2147483647, which is cut
  // to 65536.
  const std::vector<Case> cases = {
      {"7 bytes", Bytes(7, 0), false, 0},
      {"no rows, max_id 4", header(0, 4), true, 5},
      {"negative row count", header(-3, 2), true, 3},
      {"negative max_id", header(0, -1), true, 0},
      {"max_id INT32_MAX wraps", header(0, INT32_MAX), true, 0},
      {"max_id near 2^31 is capped", header(0, INT32_MAX - 1), true, 65536},
      {"row and a half", cut, false, 0},
      {"row count past the data", header(3, 4), false, 0},
      {"bytes after the rows", trailing, true, 2},
  };
  for (const Case& c : cases) {
    const auto t = parse_pat(c.bytes);
    EXPECT_EQ(t.has_value(), c.ok) << c.what;
    if (t && c.ok) {
      EXPECT_EQ(t->size(), c.entries) << c.what;
    }
  }

  // Ids outside the table are skipped, not failed: -1, max_id + 1, and ids
  // that a 16-bit pattern number cannot address.
  const auto t = parse_pat(standin::write_pat(3, {row(-1), row(4), row(1)}));
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->size(), 4u);
  EXPECT_EQ((*t)[1].present, 1u);
  // 70000 would need 70001 entries, but the cap leaves 65536. Ids 65536 and 69999 are therefore
  // dropped although they are below max_id, while 65535 is the last that fits.
  const auto big = parse_pat(standin::write_pat(70000, {row(65535), row(65536), row(69999)}));
  ASSERT_TRUE(big.has_value());
  ASSERT_EQ(big->size(), 65536u);
  EXPECT_EQ((*big)[65535].present, 1u);
}

}  // namespace
}  // namespace qn
