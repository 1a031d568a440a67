#pragma once
// GPU instance records, byte for byte the slug module's vertex layouts, and
// its View uniform.
#include <cstdint>

namespace qn {

// GPU instance records, byte for byte the shader's vertex layouts.
struct Instance {
  float bounds[4];
  float m0[4];
  float m1[2];
  float tint[4];
  uint32_t layers[4];
};
static_assert(sizeof(Instance) == 72);

struct LineIn {
  float seg[4];
  float nbr[4];
  float m0[4];
  float m1[2];
  uint32_t flags;
  float tint[4];
};
static_assert(sizeof(LineIn) == 76);

struct FillIn {
  float m0[4];
  float m1[2];
  float tint[4];
  uint32_t tris[4];
};
static_assert(sizeof(FillIn) == 56);

// The View uniform.
struct ViewUniform {
  float scale[2];
  float offset[2];
  float time;
  float px;
  float origin[2];
};
static_assert(sizeof(ViewUniform) == 32);

}  // namespace qn
