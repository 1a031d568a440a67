#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "shooter/game/enm/plan.h"
#include "tests/shooter/game/enm/plan_bytes.h"

namespace qn {
namespace {

using test::put16;
using test::put32;

std::vector<std::uint8_t> header(std::int32_t main_count, std::int32_t extra_count, std::int32_t piece_count,
                                 std::size_t size) {
  std::vector<std::uint8_t> b(size, 0);
  put32(b, 4, static_cast<std::uint32_t>(main_count));
  put32(b, 8, static_cast<std::uint32_t>(extra_count));
  put32(b, 12, static_cast<std::uint32_t>(piece_count));
  return b;
}

TEST(DecodePlan, ShorterThanSixteenBytesIsNone) {
  EXPECT_FALSE(decode_plan(std::vector<std::uint8_t>(15, 0)).has_value());
  EXPECT_FALSE(decode_plan({}).has_value());
}

TEST(DecodePlan, SixteenZeroBytesGiveTheEmptyPlan) {
  auto plan = decode_plan(std::vector<std::uint8_t>(16, 0));
  ASSERT_TRUE(plan);
  EXPECT_TRUE(plan->parts.empty());
  EXPECT_TRUE(plan->extra_parts.empty());
  EXPECT_TRUE(plan->pieces.empty());
  EXPECT_EQ(plan->core.path, 0);
  EXPECT_EQ(plan->core.kind, 0);
  EXPECT_EQ(plan->core.first_piece, 0u);
  for (auto c : plan->tag_counts) EXPECT_EQ(c, 0u);
}

TEST(DecodePlan, CoreCutShortReadsZerosPastTheEnd) {
  // 50 bytes: the core has its bytes 0..33 from the file, 34..71 zero.
  std::vector<std::uint8_t> b(50, 0xAB);
  put32(b, 4, 0);
  put32(b, 8, 0);
  put32(b, 12, 0);
  auto plan = decode_plan(b);
  ASSERT_TRUE(plan);
  EXPECT_EQ(static_cast<std::uint32_t>(plan->core.path), 0xABABABABu);
  EXPECT_EQ(static_cast<std::uint16_t>(plan->core.picture_pattern), 0xABABu);
  EXPECT_EQ(plan->core.points, 0u);
  EXPECT_EQ(plan->core.base_hit_points, 0);
  EXPECT_EQ(plan->core.alt_x, 0);
  EXPECT_EQ(plan->core.children, 0);
  EXPECT_EQ(plan->core.first_piece, 0u);
}

TEST(DecodePlan, CountsBelowOneCountAsZero) {
  auto b = header(-5, 0, -1, 88 + 72 * 2);
  put32(b, 88, 7);  // would be a main definition if -5 were read as a count
  auto plan = decode_plan(b);
  ASSERT_TRUE(plan);
  EXPECT_TRUE(plan->parts.empty());
  EXPECT_TRUE(plan->pieces.empty());
}

TEST(DecodePlan, ExtraElementsOverlapTheFollowingRecords) {
  // No pieces, two extra records, one main definition at offset 144.
  auto b = header(1, 2, 0, 144 + 72);
  for (std::size_t i = 88; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i);
  put32(b, 88, 11);         // extra record 0 path
  put32(b, 116, 22);        // extra record 1 path
  put32(b, 144, 33);        // main path
  put32(b, 152, 0x2010002);  // main kind
  auto plan = decode_plan(b);
  ASSERT_TRUE(plan);
  ASSERT_EQ(plan->extra_parts.size(), 2u);
  ASSERT_EQ(plan->parts.size(), 1u);
  const PartDef& e0 = plan->extra_parts[0];
  const PartDef& e1 = plan->extra_parts[1];
  EXPECT_EQ(e0.path, 11);
  EXPECT_EQ(e1.path, 22);
  EXPECT_EQ(plan->parts[0].path, 33);
  EXPECT_EQ(plan->parts[0].kind, 0x2010002);
  // Element 0, offset 40: extra record 1's bytes 12..15 (file 128..131).
  EXPECT_EQ(e0.points, 0x83828180u);
  // Element 0, offset 56: the main definition's first two bytes (its path).
  EXPECT_EQ(e0.children, 33);
  // Element 0, offset 68: main bytes 12..15 (file 156..159).
  EXPECT_EQ(e0.first_piece, 0x9F9E9D9Cu);
  // Element 1, offset 28..71 is the first 44 bytes of the main definition:
  // its offset 40 holds the main bytes 12..15, its offset 68 main bytes 40..43.
  EXPECT_EQ(e1.points, 0x9F9E9D9Cu);
  EXPECT_EQ(e1.first_piece, 0xBBBAB9B8u);
  // The main definition itself reads from 144.
  EXPECT_EQ(plan->parts[0].points, 0xBBBAB9B8u);
}

TEST(DecodePlan, TagCountsCoverTheMainTableOnly) {
  test::DefSpec core{.kind = 0x2010001};
  std::vector<test::DefSpec> extra = {{.path = 5, .kind = 0x2010001}};
  std::vector<test::DefSpec> parts = {
      {.path = 1, .kind = 0x2010002}, {.path = 2, .kind = 0x2020001}, {.path = 3, .kind = 0x2020002},
      {.path = 4, .kind = 0x4010001}, {.path = 5, .kind = 0x4020001}, {.path = 6, .kind = 0x4040001},
      {.path = 7, .kind = 0x4010002}, {.path = 8, .kind = 0x2010003}, {.path = 9, .kind = 0x4040001},
  };
  auto plan = decode_plan(test::plan_bytes(core, extra, parts));
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->tag_counts, (std::array<std::uint32_t, 6>{1, 2, 3, 1, 1, 2}));
}

TEST(DecodePlan, HugeCountsKeepOnlyRecordsThatStartInTheFile) {
  // Counts near 2^31 must not size an allocation; records that start inside
  // the file are kept (zero-filled past its end), the rest are left out.
  auto b = header(0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 200);
  put16(b, 88 + 12, 9);
  auto plan = decode_plan(b);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->pieces.size(), 4u);  // at 88, 116, 144, 172
  EXPECT_EQ(plan->pieces[0].x, 9);
  EXPECT_TRUE(plan->extra_parts.empty());
  EXPECT_TRUE(plan->parts.empty());
}

TEST(DecodePlan, MainTableCutShortReadsZeros) {
  // Five main definitions declared, the file ends 10 bytes into the second.
  auto b = header(5, 0, 0, 88 + 72 + 10);
  put32(b, 88, 1);
  put32(b, 88 + 8, 0x2010001);
  put32(b, 88 + 72, 2);
  put32(b, 88 + 72 + 4, 0x10000);
  put16(b, 88 + 72 + 8, 0x0001);  // low half of the kind; the high half is cut off
  auto plan = decode_plan(b);
  ASSERT_TRUE(plan);
  ASSERT_EQ(plan->parts.size(), 2u);
  EXPECT_EQ(plan->parts[0].kind, 0x2010001);
  EXPECT_EQ(plan->parts[1].path, 2);
  EXPECT_EQ(plan->parts[1].flags, 0x10000u);
  EXPECT_EQ(plan->parts[1].kind, 1);
  EXPECT_EQ(plan->parts[1].points, 0u);
  EXPECT_EQ(plan->tag_counts[0], 1u);
}

TEST(DecodePlan, FieldsReadFromTheirOffsets) {
  auto b = header(1, 0, 1, 88 + 28 + 72);
  const std::size_t d = 88 + 28;
  put32(b, d + 0, 0x11);
  put32(b, d + 4, 0x7F0123);
  put32(b, d + 8, 0x6020001);
  put16(b, d + 12, static_cast<std::uint16_t>(-5));
  put16(b, d + 14, 6);
  put16(b, d + 18, 100);
  put16(b, d + 20, 900);
  put16(b, d + 22, 3);
  b[d + 24] = 2;
  put16(b, d + 26, static_cast<std::uint16_t>(-1));
  put32(b, d + 40, 4321);
  put16(b, d + 44, 77);
  put16(b, d + 46, 8);
  put16(b, d + 48, static_cast<std::uint16_t>(-9));
  put16(b, d + 52, 10);
  put16(b, d + 54, 20);
  put16(b, d + 56, 1);
  put16(b, d + 58, 2);
  put16(b, d + 60, 3);
  put16(b, d + 62, 4);
  put16(b, d + 64, 5);
  put32(b, d + 68, 6);
  put16(b, 88 + 12, 12);
  put16(b, 88 + 14, static_cast<std::uint16_t>(-13));
  put16(b, 88 + 22, 2);
  b[88 + 24] = 1;
  put16(b, 88 + 26, 20);
  auto plan = decode_plan(b);
  ASSERT_TRUE(plan);
  ASSERT_EQ(plan->parts.size(), 1u);
  const PartDef& p = plan->parts[0];
  EXPECT_EQ(p.path, 0x11);
  EXPECT_EQ(p.flags, 0x7F0123u);
  EXPECT_EQ(p.kind, 0x6020001);
  EXPECT_EQ(p.x, -5);
  EXPECT_EQ(p.y, 6);
  EXPECT_EQ(p.angle_range, (std::array<std::int16_t, 2>{100, 900}));
  EXPECT_EQ(p.debris_kind, 3);
  EXPECT_EQ(p.picture_sheet, 2);
  EXPECT_EQ(p.picture_pattern, -1);
  EXPECT_EQ(p.points, 4321u);
  EXPECT_EQ(p.base_hit_points, 77);
  EXPECT_EQ(p.alt_x, 8);
  EXPECT_EQ(p.alt_y, -9);
  EXPECT_EQ(p.alt_angle_range, (std::array<std::int16_t, 2>{10, 20}));
  EXPECT_EQ(p.children, 1);
  EXPECT_EQ(p.group_children, 2);
  EXPECT_EQ(p.group4_children, 3);
  EXPECT_EQ(p.more_children, 4);
  EXPECT_EQ(p.piece_count, 5);
  EXPECT_EQ(p.first_piece, 6u);
  ASSERT_EQ(plan->pieces.size(), 1u);
  EXPECT_EQ(plan->pieces[0].x, 12);
  EXPECT_EQ(plan->pieces[0].y, -13);
  EXPECT_EQ(plan->pieces[0].debris_kind, 2);
  EXPECT_EQ(plan->pieces[0].picture_sheet, 1);
  EXPECT_EQ(plan->pieces[0].picture_pattern, 20);
}

}  // namespace
}  // namespace qn
