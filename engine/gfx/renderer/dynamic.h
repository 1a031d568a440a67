#pragma once
// Dynamic shapes: run-time shapes cooked into the data textures' spare rows
// as one-layer Slug sprites, rebuilt only when a frame brings a new shape.
#include "engine/gfx/canvas/canvas.h"

namespace qn {

struct Renderer;

inline constexpr size_t FILL_ROW_TRIANGLES = 2048;

void collect_dynamic_shapes(Renderer& r, const Canvas& canvas);
void cook_dynamic_shapes(Renderer& r);

}  // namespace qn
