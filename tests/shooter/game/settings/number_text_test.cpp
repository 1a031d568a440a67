/*
 * Pins down how numbers are read from and written to text: which spellings are taken or refused,
 * what out-of-range input turns into, and what shape the output has. In the parse tables an empty
 * optional means the text must be refused. The last test joins both halves, since whatever a
 * formatter writes has to parse back to the very same value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "shooter/game/settings/number_text.h"

namespace qn {
namespace {

TEST(NumberText, UnsignedNumbers) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> want;
  };
  // The largest value is 2^32 - 1, and one more is refused instead of wrapping to 0. Size is
  // judged by value, not by digit count, so twenty digits with leading zeros still give 1. A minus
  // sign is refused even in -0.
  const Case cases[] = {
      {"0", 0u},          {"+42", 42u},     {"007", 7u},           {"4294967295", 4294967295u},
      {"4294967296", {}}, {"99999999999", {}}, {"", {}},           {"+", {}},
      {"-", {}},          {"-0", {}},       {"-1", {}},            {"++1", {}},
      {" 1", {}},         {"1 ", {}},       {"12a", {}},           {"0x10", {}},
      {"1.0", {}},        {"00000000000000000001", 1u},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_u32(c.text), c.want) << '"' << c.text << '"';
}

TEST(NumberText, FloatSyntax) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* text;
    std::optional<float> want;  // NaN cases are checked separately
  };
  // Out of range is not malformed: 1e39 is above the largest float, about 3.4e38, and reads as
  // infinity, while 1e-50 reads as zero.
  const Case cases[] = {
      {"1", 1.0f},       {"+2.5", 2.5f},      {"-0.25", -0.25f}, {".5", 0.5f},      {"5.", 5.0f},
      {"1e3", 1000.0f},  {"1E+3", 1000.0f},   {"25e-1", 2.5f},   {"inf", inf},      {"+INF", inf},
      {"-Infinity", -inf}, {"1e39", inf},     {"-1e39", -inf},   {"1e99999999999999999999", inf},
      {"1e-50", 0.0f},   {"0.35", 0.35f},     {"", {}},          {".", {}},         {"+", {}},
      {"e5", {}},        {"1e", {}},          {"1e+", {}},       {"--1", {}},       {"+-1", {}},
      {" 1", {}},        {"1 ", {}},          {"0x10", {}},      {"1,5", {}},       {"infinit", {}},
      {"nan(1)", {}},    {"1f", {}},          {"1..2", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_f32(c.text), c.want) << '"' << c.text << '"';

  // NaN compares unequal to itself, so the EXPECT_EQ of the table above could not check it.
  for (const char* text : {"nan", "NaN", "-nan", "+NAN"}) {
    const auto v = parse_f32(text);
    ASSERT_TRUE(v.has_value()) << text;
    EXPECT_TRUE(std::isnan(*v)) << text;
  }
  // 0.0f == -0.0f holds, so the sign kept by an underflow needs its own check.
  EXPECT_TRUE(std::signbit(*parse_f32("-1e-50")));
}

TEST(NumberText, DoubleRangeDiffersFromFloat) {
  EXPECT_EQ(parse_f64("1e39"), 1e39);
  EXPECT_EQ(parse_f64("1e309"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(parse_f64("1e-400"), 0.0);
  EXPECT_EQ(parse_f64("59.94"), 59.94);
  // Nearest float, not the double rounded again.
  EXPECT_EQ(parse_f32("0.1"), 0.1f);
}

TEST(NumberText, ShortestFixedFormRoundTrips) {
  struct Case {
    float value;
    const char* want;
  };
  const Case cases[] = {{1.0f, "1"}, {90.0f, "90"}, {2.5f, "2.5"}, {0.35f, "0.35"}, {-0.25f, "-0.25"},
                        {0.0f, "0"}, {3e-9f, "0.000000003"}, {16777216.0f, "16777216"}};
  for (const Case& c : cases) EXPECT_EQ(format_f32(c.value), c.want);
  EXPECT_EQ(format_f64(59.94), "59.94");
  EXPECT_EQ(format_f64(90.0), "90");

  // Very large and very small values are where an exponent would be the shorter form; the text
  // must stay in plain digits and still give back the same bits.
  for (float v : {1e30f, 1.17549435e-38f, 123456.789f, -7.0e-20f}) {
    const std::string text = format_f32(v);
    EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << text;
    EXPECT_EQ(parse_f32(text), v) << text;
  }
  for (double v : {1e300, 5e-324, 0.1, 1.0 / 3.0}) {
    const std::string text = format_f64(v);
    EXPECT_EQ(text.find_first_of("eE"), std::string::npos);
    EXPECT_EQ(parse_f64(text), v);
  }
}

}  // namespace
}  // namespace qn
