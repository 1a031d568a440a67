#pragma once
// The frame times of a whole run, for its closing summary: counts in bins
// of 0.01 ms up to 100 ms and of 1 ms up to 10 s, so a run of any length
// keeps the same few hundred kilobytes; the longest is kept exactly.
#include <cstdint>
#include <string>
#include <vector>

namespace qn {

class FrameTimes {
 public:
  FrameTimes();
  void add(double ms);
  std::uint64_t count() const { return count_; }
  // The smallest time that at least this share (0..1) of the frames took no
  // longer than, to its bin; 0 without frames.
  double percentile(double share) const;
  double longest() const { return longest_; }
  // "frame time median {} ms, 99th percentile {} ms, longest {} ms", or
  // empty without frames.
  std::string summary() const;

 private:
  std::vector<std::uint32_t> bins_;
  std::uint64_t count_ = 0;
  double longest_ = 0;
};

}  // namespace qn
