#pragma once
// The slowest frames of a windowed run with what each part of the frame
// took, for the closing debug lines: what a frame-time percentile alone
// cannot say is which part made a frame slow.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qn {

struct FrameParts {
  double total_ms = 0;  // from the previous frame's end to this one's
  std::uint64_t frame = 0;
  std::uint32_t steps = 0;
  // Before the events: the previous frame's pacing and the loop's head.
  double wait_ms = 0, events_ms = 0, steps_ms = 0, compose_ms = 0, present_ms = 0, after_ms = 0;
  std::string display;  // the display's own account of its present
};

class WorstFrames {
 public:
  explicit WorstFrames(std::size_t keep) : keep_(keep) {}
  // Whether a frame of this length would be kept (the display's account
  // is worth asking for only then).
  bool keeps(double total_ms) const;
  void add(FrameParts parts);
  // Slowest first, one line each.
  std::vector<std::string> lines() const;

 private:
  std::size_t keep_;
  std::vector<FrameParts> frames_;  // slowest first
};

std::string frame_parts_text(const FrameParts& p);

}  // namespace qn
