/*
 * Does the matrix arithmetic behind placement: products, turns and the largest stretch.
 */
#include "engine/gfx/canvas/transform.h"

#include <cmath>

namespace qn {

Transform compose(const Transform& outer, const Transform& inner) {
  // result = inner x outer, full 3x3.
  Transform r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      float s = inner.at(i, 0) * outer.at(0, j);
      s = s + inner.at(i, 1) * outer.at(1, j);
      s = s + inner.at(i, 2) * outer.at(2, j);
      r.at(i, j) = s;
    }
  }
  return r;
}

void rotate(Transform& t, float angle) {
  float s = 0, c = 0;
  ::sincosf(angle, &s, &c);
  for (int row = 0; row < 3; ++row) {
    // Both new values need both old ones, so these are read before either is overwritten.
    const float a = t.at(row, 0);
    const float b = t.at(row, 1);
    t.at(row, 0) = a * c - b * s;
    t.at(row, 1) = a * s + b * c;
  }
}

float max_scale(float m00, float m01, float m10, float m11) {
  const float q = m00 * m00 + m01 * m01 + m10 * m10 + m11 * m11;
  // q is the sum of the squared singular values, and det, up to sign, their product. Scaling by 3
  // and 2 gives q = 13, det = 6, disc = 5 and the result 3.
  const float det = m00 * m11 - m01 * m10;
  const float disc = std::sqrt(std::fmax(q * q - 4.0f * det * det, 0.0f));
  return std::sqrt((disc + q) * 0.5f);
}

}  // namespace qn
