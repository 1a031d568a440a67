/*
 * Checks the steps from a drawn canvas to the frame shown. take_snapshot moves the current canvas
 * to previous and stores the new one; compose_frame then builds the output for a viewport and may
 * add border lines around the logical area. Two smaller choices are tested as well: the logical
 * size for a window and the present mode.
 */
#include "engine/display/frame_snapshots.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/display/present_mode.h"
#include "engine/gfx/scale/viewport.h"

namespace qn {
namespace {

struct LogicalCase {
  std::uint32_t w, h;
  float width;
};

// The height stays 480 and the width is 480 x w / h, rounded and kept within 270 to 1920. 1280x720
// gives 853.3, so 853; 500x100 gives 2400, cut to 1920; 100x200 gives 240, raised to 270. An empty
// window gets 480.
TEST(LogicalSizeTest, FollowsTheAspectWithinLimits) {
  const std::vector<LogicalCase> cases = {
      {0, 0, 480}, {1280, 720, 853}, {1920, 1080, 853}, {640, 480, 640},  {2560, 1080, 1138},
      {500, 100, 1920}, {720, 1280, 270}, {100, 200, 270}, {481, 480, 481},
  };
  for (const auto& c : cases) {
    const auto [w, h] = logical_size(c.w, c.h);
    EXPECT_EQ(w, c.width) << c.w << "x" << c.h;
    EXPECT_EQ(h, 480.0f);
  }
}

TEST(LogicalSizeTest, HalvesRoundAwayFromZero) {
  // 1040 / 1024 x 480 is 487.5 exactly.
  EXPECT_EQ(logical_size(1040, 1024).first, 488.0f);
}

// With vsync on the answer is Fifo even if it is not in the list. With it off, Mailbox comes
// before Immediate, and Fifo is what remains, also for an empty list.
TEST(PresentModeTest, ChoiceFromTheCapAndWhatIsOffered) {
  using P = PresentMode;
  struct Case {
    bool vsync;
    std::vector<P> offered;
    P chosen;
  };
  const std::vector<Case> cases = {
      {true, {P::Fifo, P::Mailbox, P::Immediate}, P::Fifo},
      {true, {P::Immediate}, P::Fifo},
      {false, {P::Fifo, P::Mailbox, P::Immediate}, P::Mailbox},
      {false, {P::Fifo, P::Immediate}, P::Immediate},
      {false, {P::Fifo}, P::Fifo},
      {false, {}, P::Fifo},
  };
  for (const auto& c : cases) EXPECT_EQ(choose_present_mode(c.vsync, c.offered), c.chosen);
}

// Pushes one line per entry, each with that clip value and 10 further right, so a test can tell
// from the clips where the border lines went in. The clip is set back to 1 at the end.
Canvas canvas_of(std::vector<std::uint8_t> clips, Vec2 size = {640, 480}) {
  Canvas c;
  c.size = size;
  float x = 0;
  for (std::uint8_t clip : clips) {
    c.clip = clip;
    const std::vector<Vec2> pts{{0, 0}, {1, 1}};
    c.push_shape(Topology::LineList, Transform::translation(x, 0), pts, 0xFF112233u, BlendMode::Normal);
    x += 10;
  }
  c.clip = 1;
  return c;
}

// The shapes from canvas_of are line lists, so the strip topology already tells them from border
// lines.
bool is_border(const DrawItem& item) {
  const auto* s = std::get_if<ShapeItem>(&item);
  return s && s->color == kBorderColor && s->topology == Topology::LineStrip && s->clip == 0;
}

std::vector<std::pair<Vec2, Vec2>> border_ends(const Canvas& c) {
  std::vector<std::pair<Vec2, Vec2>> out;
  for (const DrawItem& i : c.items) {
    if (is_border(i)) {
      const auto& s = std::get<ShapeItem>(i);
      out.emplace_back(s.points.at(0), s.points.at(1));
    }
  }
  return out;
}

TEST(BorderLinesTest, OnlyOnSidesWhereTheViewShowsBeyondTheLogicalArea) {
  struct Case {
    const char* name;
    std::uint32_t w, h;
    std::size_t lines;
  };
  // 640x480 in 1280x720: pillarbox, left and right; in 640x960: top and
  // bottom; in 1280x960: exact fit, none.
  const std::vector<Case> cases = {{"wide", 1280, 720, 2}, {"tall", 640, 960, 2}, {"exact", 1280, 960, 0}};
  for (const auto& c : cases) {
    FrameSnapshots s;
    take_snapshot(s, true, canvas_of({0, 1, 1}));
    // The scale is the smaller of the two ratios. In 1280x720 it is 1.5, so the area is 960 wide
    // with 160 free on each side; in 640x960 it is 1, with 240 free above and below; in 1280x960
    // it is 2 and nothing is left.
    const Viewport view = fit_view(Vec2{640, 480}, c.w, c.h);
    const Canvas& out = compose_frame(s, 1.0f, view, true);
    const auto ends = border_ends(out);
    EXPECT_EQ(ends.size(), c.lines) << c.name;
    if (std::string(c.name) == "wide") {
      // The lines lie half a unit outside the area, at -0.5 and 640.5, and run past its corners by
      // as much.
      EXPECT_EQ(ends[0].first, (Vec2{-0.5f, -0.5f}));
      EXPECT_EQ(ends[0].second, (Vec2{-0.5f, 480.5f}));
      EXPECT_EQ(ends[1].first, (Vec2{640.5f, -0.5f}));
      EXPECT_EQ(ends[1].second, (Vec2{640.5f, 480.5f}));
    }
    if (std::string(c.name) == "tall") {
      EXPECT_EQ(ends[0].first, (Vec2{-0.5f, -0.5f}));
      EXPECT_EQ(ends[0].second, (Vec2{640.5f, -0.5f}));
      EXPECT_EQ(ends[1].first, (Vec2{-0.5f, 480.5f}));
    }
    // Border lines are drawn with clip 0, but the canvas must come out with its clip at 1.
    EXPECT_EQ(out.clip, 1);
  }
}

TEST(BorderLinesTest, GoBetweenTheBackgroundAndTheClippedItems) {
  FrameSnapshots s;
  take_snapshot(s, true, canvas_of({0, 2, 1, 0, 1}));
  const Canvas& out = compose_frame(s, 1.0f, fit_view(Vec2{640, 480}, 1280, 720), true);
  ASSERT_EQ(out.items.size(), 7u);
  std::vector<int> kinds;  // 0 item (by its clip), 9 border
  for (const auto& i : out.items) kinds.push_back(is_border(i) ? 9 : common(i).clip);
  // The borders go in before the first item with clip 1, here at index 2. The later item with clip
  // 0 stays behind them, so the drawing order of the items is kept.
  EXPECT_EQ(kinds, (std::vector<int>{0, 2, 9, 9, 1, 0, 1}));
}

TEST(BorderLinesTest, EndTheListWhenNothingIsClipped) {
  FrameSnapshots s;
  take_snapshot(s, true, canvas_of({0, 2}));
  const Canvas& out = compose_frame(s, 1.0f, fit_view(Vec2{640, 480}, 1280, 720), true);
  ASSERT_EQ(out.items.size(), 4u);
  EXPECT_TRUE(is_border(out.items[2]) && is_border(out.items[3]));
}

TEST(BorderLinesTest, NeverOnAFullWindowCanvasOrWithoutBorders) {
  // Each condition is tested alone: first a full-window canvas with borders asked for, then an
  // ordinary one without them.
  Canvas full = canvas_of({0, 1});
  full.full_window = 1;
  FrameSnapshots s;
  take_snapshot(s, true, full);
  const Viewport view = fit_view(Vec2{640, 480}, 1280, 720);
  EXPECT_TRUE(border_ends(compose_frame(s, 1.0f, view, true)).empty());
  FrameSnapshots t;
  take_snapshot(t, true, canvas_of({0, 1}));
  EXPECT_TRUE(border_ends(compose_frame(t, 1.0f, view, false)).empty());
}

TEST(BorderLinesTest, NoneBeforeAnyDrawnStep) {
  // The empty canvas would fit as 1x1 and its border lines fill the target.
  for (const auto& [w, h] : {std::pair{640u, 480u}, std::pair{1920u, 1080u}}) {
    FrameSnapshots s;
    EXPECT_TRUE(compose_frame(s, 1.0f, fit_view(s.current.size, w, h), true).items.empty()) << w << "x" << h;
  }
}

TEST(FrameSnapshotsTest, StartEmptyAtZeroSize) {
  FrameSnapshots s;
  for (const Canvas* c : {&s.previous, &s.current, &s.output}) {
    EXPECT_TRUE(c->items.empty());
    EXPECT_EQ(c->size, (Vec2{0, 0}));
    EXPECT_EQ(c->full_window, 0);
    EXPECT_EQ(c->clip, 1);
  }
}

TEST(FrameSnapshotsTest, DrawnStepShiftsAndUndrawnStepFreezesMotion) {
  FrameSnapshots s;
  Canvas a = canvas_of({1});
  a.clear_color = 0xFF0000AAu;
  Canvas b = canvas_of({1, 1});
  b.clear_color = 0xFF0000BBu;
  take_snapshot(s, true, a);
  take_snapshot(s, true, b);
  EXPECT_EQ(s.previous.clear_color, 0xFF0000AAu);
  EXPECT_EQ(s.current.items.size(), 2u);
  take_snapshot(s, false, a);  // the app's canvas is not looked at
  // An undrawn step copies current over previous, so both now hold the second canvas and there is
  // no movement left between them.
  EXPECT_EQ(s.previous.clear_color, 0xFF0000BBu);
  EXPECT_EQ(s.previous.items.size(), 2u);
  EXPECT_EQ(s.current.clear_color, 0xFF0000BBu);
}

}  // namespace
}  // namespace qn
