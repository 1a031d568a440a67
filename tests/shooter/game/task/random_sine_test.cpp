#include <gtest/gtest.h>

#include <cmath>

#include "shooter/game/task/game_state.h"
#include "shooter/game/task/random.h"
#include "shooter/game/task/sine.h"

namespace qn {
namespace {

TEST(LcgRand, FirstDrawsFromSeedOne) {
  std::uint32_t seed = 1;
  EXPECT_EQ(lcg_rand(seed), 41u);
  EXPECT_EQ(lcg_rand(seed), 18467u);
  EXPECT_EQ(lcg_rand(seed), 6334u);
}

TEST(LcgRand, SeedWrapsModulo2To32AndValuesStayIn15Bits) {
  std::uint32_t seed = 0xFFFFFFFFu;
  const std::uint32_t v = lcg_rand(seed);
  EXPECT_EQ(seed, static_cast<std::uint32_t>(0xFFFFFFFFull * 214013ull + 2531011ull));
  EXPECT_EQ(v, (seed >> 16) & 0x7fffu);
  for (int i = 0; i < 1000; ++i) EXPECT_LE(lcg_rand(seed), 32767u);
}

TEST(SineTable, KnownEntries) {
  const auto& t = sine_table();
  ASSERT_EQ(t.size(), 1280u);
  EXPECT_EQ(sine(0), 0.0f);
  EXPECT_EQ(sine(256), 1.0f);
  EXPECT_EQ(cosine(0), 1.0f);
  // The angle is rounded to f32 before the sine, so these are not 0.
  EXPECT_NE(t[512], 0.0f);
  EXPECT_NEAR(t[512], -8.742278e-8f, 1e-13f);
  EXPECT_NEAR(t[1024], 1.7484555e-7f, 1e-13f);
  EXPECT_EQ(sine(768), -1.0f);
  EXPECT_NEAR(t[1279], std::sin(1279.0 * 3.14159265358979 / 512.0), 1e-6);
}

// Every entry from an angle rounded to f32: a build that keeps i * pi in
// excess precision (the x87 unit) gets most of them wrong.
TEST(SineTable, AnglesAreRoundedToSinglePrecision) {
  const auto& t = sine_table();
  std::size_t differ = 0, first = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    // Volatile stores round to f32 whatever the target's float unit.
    volatile float product = static_cast<float>(i) * 3.14159265358979323846f;
    volatile float want = static_cast<float>(std::sin(static_cast<double>(product / 512.0f)));
    if (t[i] != want && differ++ == 0) first = i;
  }
  EXPECT_EQ(differ, 0u) << "first at entry " << first;
}

TEST(SineTable, AnglesWrapAtOneTurn) {
  for (std::int32_t a : {0, 1, 100, 255, 256, 511, 700, 1023}) {
    EXPECT_EQ(sine(1024 + a), sine(a)) << a;
    EXPECT_EQ(cosine(1024 + a), cosine(a)) << a;
    EXPECT_EQ(cosine(a), sine_table()[static_cast<std::size_t>((a + 256) & 1023)]) << a;
  }
  // Negative and 16-bit angles read the same entries as their low 10 bits.
  EXPECT_EQ(sine(-1), sine_table()[1023]);
  EXPECT_EQ(cosine(-256), 0.0f);
  EXPECT_EQ(cosine(-512), -1.0f);
  EXPECT_EQ(sine(0xFFFF), sine_table()[1023]);
  EXPECT_EQ(cosine(768), sine_table()[0]);
}

TEST(RuleKey, PacksLittleEndianSixteenBitFields) {
  EXPECT_EQ(rules_to_key(GameRules{}), 0xB40000u);
  EXPECT_EQ(rules_from_key(0xB40000u), (GameRules{0, 180, 0, 0}));
  const GameRules r{1, 999, 3, 2};
  EXPECT_EQ(rules_to_key(r), 0x0002000303E70001ull);
  EXPECT_EQ(rules_from_key(rules_to_key(r)), r);
  const GameRules neg{-1, 0, -2, 0};
  EXPECT_EQ(rules_to_key(neg), 0x0000FFFE0000FFFFull);
  EXPECT_EQ(rules_from_key(rules_to_key(neg)), neg);
}

}  // namespace
}  // namespace qn
