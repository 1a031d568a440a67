#pragma once
// The hand-off of canvases from an application's steps to the drawn frame:
// the previous and current step's canvas, and the output interpolated
// between them with the border lines of the letterbox.
#include <cstdint>
#include <utility>

#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/scale/viewport.h"

namespace qn {

struct FrameSnapshots {
  FrameSnapshots();
  Canvas previous;  // the step before
  Canvas current;   // the last step
  Canvas output;    // what is drawn
};

// After every step: a step that drew moves current to previous and copies
// the application's canvas in; one that did not copies current to
// previous, so the next frame shows no motion.
void take_snapshot(FrameSnapshots& snapshots, bool drew, const Canvas& app_canvas);

// Interpolates previous to current by alpha into output and, when the
// application draws borders and the canvas is not full-window, adds the
// lines around the logical area on the sides where the view shows beyond it.
const Canvas& compose_frame(FrameSnapshots& snapshots, float alpha, const Viewport& view, bool draws_border);

inline constexpr std::uint32_t kBorderColor = 0x607A5CFFu;  // ARGB
// The border lines alone, for a canvas already interpolated.
void add_border_lines(Canvas& canvas, const Viewport& view);

// The logical size that follows the window's aspect at height 480:
// round(w / h x 480), halves away from zero, within 270..1920.
std::pair<float, float> logical_size(std::uint32_t width, std::uint32_t height);

}  // namespace qn
