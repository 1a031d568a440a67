#pragma once
// Blending of the two newest canvas snapshots for a frame drawn between game
// steps: tagged items that moved a little are placed part of the way from
// their older placement; everything else is drawn as in the newer one.
#include "engine/gfx/canvas/canvas.h"

namespace qn {

// out becomes a copy of cur (every field), with matched items' rows 0 and 1
// and translation blended from prev by t (capped to [0, 1]; NaN counts as 0).
// t >= 1 or an empty prev gives an exact copy of cur.
void interpolate_canvas(const Canvas& prev, const Canvas& cur, float t, Canvas& out);

}  // namespace qn
