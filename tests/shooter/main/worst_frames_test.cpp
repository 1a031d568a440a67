// The slowest frames of a run: only the slowest are kept, slowest first,
// each line with the frame's parts and the display's own account.
#include "shooter/main/worst_frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qn {
namespace {

FrameParts frame(std::uint64_t n, double ms) {
  FrameParts p;
  p.frame = n;
  p.total_ms = ms;
  return p;
}

// Reads each frame number back out of the printed line, since the list is only seen here as text.
// Skipping the 6 characters of "frame " leaves "7: 30.50 ms...", and stoull stops at the colon, so
// the result is 7.
std::vector<std::uint64_t> kept_frames(const WorstFrames& w) {
  std::vector<std::uint64_t> out;
  for (const std::string& line : w.lines()) out.push_back(std::stoull(line.substr(6)));
  return out;
}

TEST(WorstFrames, KeepsTheSlowestInOrder) {
  struct Case {
    const char* name;
    std::size_t keep;
    std::vector<double> ms;  // frame n takes ms[n - 1]
    std::vector<std::uint64_t> kept;
  };
  const Case cases[] = {
      {"fewer frames than kept", 3, {5, 9}, {2, 1}},
      {"a slower frame pushes out the fastest kept", 2, {5, 9, 7}, {2, 3}},
      {"a tie does not push out the earlier frame", 2, {9, 7, 7}, {1, 2}},
      {"a faster frame is not kept", 2, {9, 8, 1}, {1, 2}},
      {"nothing kept", 0, {9}, {}},
  };
  for (const Case& c : cases) {
    WorstFrames w(c.keep);
    for (std::size_t i = 0; i < c.ms.size(); ++i) w.add(frame(i + 1, c.ms[i]));
    EXPECT_EQ(kept_frames(w), c.kept) << c.name;
  }
}

TEST(WorstFrames, AsksForTheDisplaysAccountOnlyWhenAFrameWouldBeKept) {
  WorstFrames w(2);
  // The list still has room, so even a 1 ms frame would be kept.
  EXPECT_TRUE(w.keeps(1));
  w.add(frame(1, 10));
  w.add(frame(2, 20));
  // Full with 10 and 20 ms, the list measures newcomers against its fastest entry: 10 only ties
  // and is refused, 10.5 gets in.
  EXPECT_FALSE(w.keeps(10));
  EXPECT_TRUE(w.keeps(10.5));
}

TEST(WorstFrames, LineNamesEveryPart) {
  FrameParts p = frame(7, 30.5);
  p.steps = 2;
  p.wait_ms = 1;
  p.events_ms = 0.25;
  p.steps_ms = 0.5;
  p.compose_ms = 0.125;
  p.present_ms = 28;
  p.after_ms = 0.625;
  // The parts add up to 30.5. They are exact in binary, so 0.125 and 0.625 are true ties and print
  // as 0.12 and 0.62.
  EXPECT_EQ(frame_parts_text(p),
            "frame 7: 30.50 ms = wait 1.00, events 0.25, 2 steps 0.50, compose 0.12, present 28.00, after 0.62");
  p.display = "render 20";
  // "; render 20" is 11 characters long.
  EXPECT_EQ(frame_parts_text(p).substr(frame_parts_text(p).size() - 11), "; render 20");
}

}  // namespace
}  // namespace qn
