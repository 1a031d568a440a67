#include "engine/time/frame_times.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qn {

namespace {

constexpr std::size_t kFineBins = 10000;   // 0.01 ms each, to 100 ms
constexpr std::size_t kCoarseBins = 9900;  // 1 ms each, to 10 s; the last takes the rest

std::size_t bin_of(double ms) {
  if (!(ms > 0)) return 0;  // NaN and a clock that went back count as 0
  if (ms < 99.995) return static_cast<std::size_t>(std::lround(ms * 100));
  const double coarse = std::round(ms) - 100;
  return kFineBins + static_cast<std::size_t>(std::clamp(coarse, 0.0, double(kCoarseBins - 1)));
}

double value_of(std::size_t bin) {
  return bin < kFineBins ? bin / 100.0 : 100.0 + static_cast<double>(bin - kFineBins);
}

}  // namespace

FrameTimes::FrameTimes() : bins_(kFineBins + kCoarseBins, 0) {}

void FrameTimes::add(double ms) {
  bins_[bin_of(ms)] += 1;
  count_ += 1;
  if (ms > longest_) longest_ = ms;
}

double FrameTimes::percentile(double share) const {
  if (count_ == 0) return 0;
  // Nearest rank: the frame at rank ceil(share x count), counted from 1.
  const double want = std::max(1.0, std::ceil(std::clamp(share, 0.0, 1.0) * static_cast<double>(count_)));
  std::uint64_t seen = 0;
  for (std::size_t b = 0; b < bins_.size(); ++b) {
    seen += bins_[b];
    // The last bin holds everything past it: the longest bounds those.
    if (static_cast<double>(seen) >= want) return b + 1 == bins_.size() ? longest_ : std::min(value_of(b), longest_);
  }
  return longest_;
}

std::string FrameTimes::summary() const {
  if (count_ == 0) return {};
  char text[128];
  std::snprintf(text, sizeof text, "frame time median %.2f ms, 99th percentile %.2f ms, longest %.2f ms",
                percentile(0.5), percentile(0.99), longest_);
  return text;
}

}  // namespace qn
