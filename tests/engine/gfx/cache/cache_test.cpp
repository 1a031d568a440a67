#include "engine/gfx/cache/cache.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qn {
namespace {

TEST(CacheBucket, OneAndAQuarterSteps) {
  EXPECT_EQ(cache_bucket(2), 4);
  EXPECT_EQ(cache_bucket(1), 0);
  EXPECT_EQ(cache_bucket(1.25f), 1);  // exactly a step: not the next one
  EXPECT_EQ(cache_bucket(0.5f), -3);
  EXPECT_EQ(cache_bucket(1e30f), 64);
  EXPECT_EQ(cache_bucket(1e-30f), -64);
  EXPECT_EQ(cache_bucket(std::nanf("")), 0);
  EXPECT_FLOAT_EQ(bucket_scale(4), 2.44140625f);
}

TEST(ShelfPack, ShelvesTakeEntriesOfSimilarHeight) {
  CachePage p;
  auto a = shelf_pack(p, 100, 30, 256);  // shelf of 32
  ASSERT_TRUE(a);
  EXPECT_EQ(*a, (std::pair<uint32_t, uint32_t>{0, 0}));
  auto b = shelf_pack(p, 100, 20, 256);  // hr 24: 24 <= 32 <= 24 + 6 + 8
  ASSERT_TRUE(b);
  EXPECT_EQ(*b, (std::pair<uint32_t, uint32_t>{100, 0}));
  auto c = shelf_pack(p, 100, 8, 256);  // hr 8: 32 > 8 + 2 + 8, a new shelf
  ASSERT_TRUE(c);
  EXPECT_EQ(*c, (std::pair<uint32_t, uint32_t>{0, 32}));
  auto d = shelf_pack(p, 60, 30, 256);  // the first shelf is full: a new one
  ASSERT_TRUE(d);
  EXPECT_EQ(d->second, 40u);
  EXPECT_FALSE(shelf_pack(p, 10, 250, 256));  // no rows left
  EXPECT_FALSE(shelf_pack(p, 300, 8, 256));   // wider than the page
  EXPECT_EQ(p.next_free_row, 72u);
}

TEST(ShelfPack, BestShelfIsTheLowestFitting) {
  CachePage p;
  p.shelves = {{0, 48, 0}, {48, 40, 0}, {88, 40, 0}};
  EXPECT_EQ(best_shelf(p, 10, 40, 256), std::optional<size_t>(1));  // lowest height, earliest on ties
  p.shelves[1].used = 250;
  EXPECT_EQ(best_shelf(p, 10, 40, 256), std::optional<size_t>(2));
}

}  // namespace
}  // namespace qn
