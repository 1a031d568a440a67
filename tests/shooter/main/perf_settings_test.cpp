/*
 * Checks how the performance run's settings are read from environment variables, without touching
 * the real environment. A map stands in for it: with() hands read_perf_settings a lookup into that
 * map, and a table of cases compares all four resulting fields. Malformed numbers fall back to the
 * defaults instead of failing, and the number parser is also tested directly.
 */
#include <gtest/gtest.h>

#include <map>

#include "shooter/main/perf_settings.h"

namespace qn {
namespace {

PerfSettings with(const std::map<std::string, std::string>& vars) {
  // An absent variable gives nullopt and an empty one gives an empty string. The two must stay
  // distinct, because an empty QN_PERF_SHAPES still switches shapes on.
  return read_perf_settings([&](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  });
}

TEST(PerfSettings, FromTheEnvironment) {
  struct Case {
    std::map<std::string, std::string> vars;
    std::uint32_t every, from;
    bool warm, shapes;
  };
  // QN_PERF_EVERY falls back to 1 on zero, bad text or overflow: 4294967295 is the largest 32-bit
  // value and is kept, one more gives 1. QN_PERF_WARM turns warm off for exactly "0", not "00",
  // while QN_PERF_SHAPES counts as set whatever its text.
  const Case cases[] = {
      {{}, 1, 0, true, false},
      {{{"QN_PERF_EVERY", "0"}}, 1, 0, true, false},
      {{{"QN_PERF_EVERY", "1"}}, 1, 0, true, false},
      {{{"QN_PERF_EVERY", "ten"}}, 1, 0, true, false},
      {{{"QN_PERF_EVERY", ""}}, 1, 0, true, false},
      {{{"QN_PERF_EVERY", "2"}}, 2, 0, true, false},
      {{{"QN_PERF_EVERY", "+10"}}, 10, 0, true, false},
      {{{"QN_PERF_EVERY", "4294967295"}}, 4294967295u, 0, true, false},
      {{{"QN_PERF_EVERY", "4294967296"}}, 1, 0, true, false},
      {{{"QN_PERF_EVERY", " 3"}}, 1, 0, true, false},
      {{{"QN_PERF_FROM", "+5"}}, 1, 5, true, false},
      {{{"QN_PERF_FROM", "-5"}}, 1, 0, true, false},
      {{{"QN_PERF_FROM", "5x"}}, 1, 0, true, false},
      {{{"QN_PERF_FROM", "007"}}, 1, 7, true, false},
      {{{"QN_PERF_WARM", "0"}}, 1, 0, false, false},
      {{{"QN_PERF_WARM", "00"}}, 1, 0, true, false},
      {{{"QN_PERF_WARM", "false"}}, 1, 0, true, false},
      {{{"QN_PERF_WARM", ""}}, 1, 0, true, false},
      {{{"QN_PERF_SHAPES", ""}}, 1, 0, true, true},
      {{{"QN_PERF_SHAPES", "0"}}, 1, 0, true, true},
      {{{"QN_PERF_EVERY", "3"}, {"QN_PERF_FROM", "2"}, {"QN_PERF_WARM", "0"}, {"QN_PERF_SHAPES", "1"}}, 3, 2, false, true},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const auto& [k, v] : c.vars) trace += k + "=" + v + " ";
    SCOPED_TRACE(trace);
    const PerfSettings s = with(c.vars);
    EXPECT_EQ(s.every, c.every);
    EXPECT_EQ(s.from, c.from);
    EXPECT_EQ(s.warm, c.warm);
    EXPECT_EQ(s.shapes, c.shapes);
  }
}

TEST(PerfSettings, UnsignedDecimal) {
  // Zero is a valid number to the parser, although as QN_PERF_EVERY it yields 1.
  EXPECT_EQ(parse_perf_u32("0"), 0u);
  EXPECT_EQ(parse_perf_u32("+0"), 0u);
  EXPECT_EQ(parse_perf_u32("123"), 123u);
  EXPECT_EQ(parse_perf_u32("+"), std::nullopt);
  EXPECT_EQ(parse_perf_u32("++1"), std::nullopt);
  EXPECT_EQ(parse_perf_u32("1 "), std::nullopt);
  // Too large even for 64 bits, so the overflow must be noticed while the digits are read.
  EXPECT_EQ(parse_perf_u32("99999999999999999999"), std::nullopt);
}

}  // namespace
}  // namespace qn
