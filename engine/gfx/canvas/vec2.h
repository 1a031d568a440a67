#pragma once
// A plain pair of f32: points of shapes, sizes and offsets in canvas units.
namespace qn {

struct Vec2 {
  float x = 0;
  float y = 0;

  friend bool operator==(const Vec2&, const Vec2&) = default;
};

}  // namespace qn
