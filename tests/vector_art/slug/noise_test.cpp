#include "vector_art/slug/noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace qn {
namespace {

// Straight transcription of the feTurbulence set-up: Park-Miller with
// Schrage's method replaced by 64-bit products, gradients of all four
// channels, then the selector shuffle.
struct Reference {
  std::vector<int> selector = std::vector<int>(256);
  double grad[4][256][2];
  explicit Reference(long long seed) {
    if (seed <= 0) seed = -(seed % 2147483646) + 1;
    if (seed > 2147483646) seed = 2147483646;
    auto next = [&] { return seed = (seed * 16807) % 2147483647; };
    for (int k = 0; k < 4; ++k)
      for (int i = 0; i < 256; ++i) {
        selector[i] = i;
        for (int j = 0; j < 2; ++j) grad[k][i][j] = double(next() % 512 - 256) / 256;
        double s = std::hypot(grad[k][i][0], grad[k][i][1]);
        grad[k][i][0] /= s;
        grad[k][i][1] /= s;
      }
    for (int i = 255; i > 0; --i) {
      int j = int(next() % 256);
      std::swap(selector[i], selector[j]);
    }
  }
};

float from_bits(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

TEST(NoiseLattice, Seed7MatchesAStraightforwardComputation) {
  Reference ref(7);
  auto lattice = noise_lattice(7);
  std::vector<bool> used(256, false);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(lattice[i].x, uint32_t(ref.selector[i])) << i;
    EXPECT_FLOAT_EQ(from_bits(lattice[i].y), float(ref.grad[0][i][0])) << i;
    EXPECT_FLOAT_EQ(from_bits(lattice[i].z), float(ref.grad[0][i][1])) << i;
    EXPECT_EQ(lattice[i].w, 0u);
    float gx = from_bits(lattice[i].y), gy = from_bits(lattice[i].z);
    EXPECT_NEAR(gx * gx + gy * gy, 1.0f, 1e-5) << i;
    used[lattice[i].x] = true;
  }
  for (int i = 0; i < 256; ++i) EXPECT_TRUE(used[i]) << "selector is a permutation";
  // The first draws of seed 7 (16807 * 7 = 117649): 117649 % 512 = 401 -> (401 - 256) / 256.
  EXPECT_NE(lattice[0].y, 0u);
}

TEST(NoiseLattice, SeedsDifferAndRecordsHoldTheTexels) {
  auto a = noise_lattice(7), b = noise_lattice(8);
  EXPECT_NE(std::memcmp(a.data(), b.data(), sizeof a), 0);
  auto recs = noise_lattice_records(7);
  EXPECT_EQ(std::memcmp(recs.data(), a.data(), sizeof a), 0);
  // Seeds at or below 0 are folded into range as the set-up does.
  auto z = noise_lattice(0), one = noise_lattice(1);
  EXPECT_EQ(std::memcmp(z.data(), one.data(), sizeof z), 0);
}

}  // namespace
}  // namespace qn
