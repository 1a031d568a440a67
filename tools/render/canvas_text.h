#pragma once
// A canvas described in a small text file, one item a line:
//   size W H            logical size (default 640 480)
//   clear AARRGGBB      clear colour
//   fade AARRGGBB       fade colour
//   sprite NAME [at=X,Y] [scale=S|SX,SY] [rotate=DEGREES] [color=AARRGGBB]
//          [blend=normal|additive] [clip=X0,Y0,X1,Y1] [full=0|2]
//   shape TOPOLOGY points=X,Y;X,Y;... [at=..] [scale=..] [rotate=..]
//          [color=..] [blend=..]
// TOPOLOGY is TriangleStrip, TriangleFan, TriangleList, LineStrip or
// LineList. '#' starts a comment.
#include <string>

#include "engine/core/result.h"
#include "engine/gfx/canvas/canvas.h"
#include "vector_art/lib/art_pack.h"

namespace qn {

Result<Canvas> parse_canvas_text(const std::string& text, const ArtPack& pack);

}  // namespace qn
