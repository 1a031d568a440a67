#include "vector_art/slug/noise.h"

#include <cmath>
#include <cstring>

namespace qn {
namespace {

// The generator of the feTurbulence reference code (Park and Miller).
constexpr int64_t RAND_M = 2147483647;
constexpr int64_t RAND_A = 16807;
constexpr int64_t RAND_Q = 127773;  // m / a
constexpr int64_t RAND_R = 2836;    // m % a
constexpr int BSIZE = 0x100;

int64_t setup_seed(int64_t seed) {
  if (seed <= 0) seed = -(seed % (RAND_M - 1)) + 1;
  if (seed > RAND_M - 1) seed = RAND_M - 1;
  return seed;
}

int64_t next_random(int64_t seed) {
  int64_t result = RAND_A * (seed % RAND_Q) - RAND_R * (seed / RAND_Q);
  if (result <= 0) result += RAND_M;
  return result;
}

uint32_t f32_bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

}  // namespace

std::array<LayerTexel, LATTICE_TEXELS> noise_lattice(int32_t seed_in) {
  int64_t seed = setup_seed(seed_in);
  int selector[BSIZE];
  double gradient[4][BSIZE][2];
  // All four channels draw their gradients before the selector is shuffled,
  // so channel 0 alone still depends on that order.
  int i = 0;
  for (int k = 0; k < 4; ++k) {
    for (i = 0; i < BSIZE; ++i) {
      selector[i] = i;
      for (int j = 0; j < 2; ++j) {
        seed = next_random(seed);
        gradient[k][i][j] = double((seed % (BSIZE + BSIZE)) - BSIZE) / BSIZE;
      }
      double s = std::sqrt(gradient[k][i][0] * gradient[k][i][0] + gradient[k][i][1] * gradient[k][i][1]);
      // A zero vector would divide to NaN; it stays zero (flat noise there).
      if (s != 0) {
        gradient[k][i][0] /= s;
        gradient[k][i][1] /= s;
      }
    }
  }
  while (--i) {
    int k = selector[i];
    seed = next_random(seed);
    int j = int(seed % BSIZE);
    selector[i] = selector[j];
    selector[j] = k;
  }
  std::array<LayerTexel, LATTICE_TEXELS> out{};
  for (int n = 0; n < BSIZE; ++n) {
    out[n] = LayerTexel{uint32_t(selector[n]), f32_bits(float(gradient[0][n][0])), f32_bits(float(gradient[0][n][1])), 0};
  }
  return out;
}

std::array<LayerRecord, LATTICE_SLOTS> noise_lattice_records(int32_t seed) {
  auto texels = noise_lattice(seed);
  std::array<LayerRecord, LATTICE_SLOTS> out;
  static_assert(sizeof(out) == sizeof(texels));
  std::memcpy(static_cast<void*>(out.data()), texels.data(), sizeof(out));
  return out;
}

}  // namespace qn
