#pragma once
// The 3x3 placement matrix of everything drawn. Row vectors: a point (x, y)
// maps to (x m00 + y m10 + m20, x m01 + y m11 + m21); row 2 is the
// translation. Column 2 rides along unchanged and never moves a point.
#include <array>

namespace qn {

struct Transform {
  // Rows first: m[0..2] row 0, m[3..5] row 1, m[6..8] row 2.
  std::array<float, 9> m{};

  static constexpr Transform identity() { return Transform{{1, 0, 0, 0, 1, 0, 0, 0, 1}}; }
  static constexpr Transform translation(float x, float y) {
    return Transform{{1, 0, 0, 0, 1, 0, x, y, 1}};
  }
  static constexpr Transform scaling(float sx, float sy) {
    return Transform{{sx, 0, 0, 0, sy, 0, 0, 0, 1}};
  }

  float& at(int row, int col) { return m[static_cast<std::size_t>(row * 3 + col)]; }
  float at(int row, int col) const { return m[static_cast<std::size_t>(row * 3 + col)]; }

  float tx() const { return m[6]; }
  float ty() const { return m[7]; }

  // Maps a point through the matrix (row-vector convention).
  std::array<float, 2> apply(float x, float y) const {
    return {x * m[0] + y * m[3] + m[6], x * m[1] + y * m[4] + m[7]};
  }

  friend bool operator==(const Transform&, const Transform&) = default;
};

// The full product inner x outer: mapping through the result equals mapping
// through inner first, then outer. A child's screen transform is
// compose(parent screen, child relative).
Transform compose(const Transform& outer, const Transform& inner);

// M = M x R with R = [[c, s, 0], [-s, c, 0], [0, 0, 1]]: every row turns,
// translation included, so the figure turns about the canvas origin.
// Positive angles (radians) turn clockwise on screen (y points down).
void rotate(Transform& t, float angle);

// Largest singular value of the 2x2 linear part: how much the transform
// stretches its most stretched direction.
float max_scale(float m00, float m01, float m10, float m11);

}  // namespace qn
