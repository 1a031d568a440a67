/*
 * Keeps a bounded list of the slowest frames, sorted slowest first: add drops what keeps turns
 * down, inserts the rest in place and trims the tail, and lines turns the list into text.
 */
#include "shooter/main/worst_frames.h"

#include <algorithm>
#include <cstdio>

namespace qn {

bool WorstFrames::keeps(double total_ms) const {
  // The size test comes first, so back() is not read on an empty list; once full, a tie with the
  // last frame is refused.
  return keep_ > 0 && (frames_.size() < keep_ || total_ms > frames_.back().total_ms);
}

void WorstFrames::add(FrameParts parts) {
  if (!keeps(parts.total_ms)) return;
  // Equal times go behind those already held: 16 added to 20, 16, 12 lands between 16 and 12.
  const auto at = std::upper_bound(frames_.begin(), frames_.end(), parts.total_ms,
                                   [](double ms, const FrameParts& f) { return ms > f.total_ms; });
  frames_.insert(at, std::move(parts));
  if (frames_.size() > keep_) frames_.pop_back();
}

std::vector<std::string> WorstFrames::lines() const {
  std::vector<std::string> out;
  out.reserve(frames_.size());
  for (const FrameParts& f : frames_) out.push_back(frame_parts_text(f));
  return out;
}

std::string frame_parts_text(const FrameParts& p) {
  char text[192];
  std::snprintf(text, sizeof text,
                "frame %llu: %.2f ms = wait %.2f, events %.2f, %u steps %.2f, compose %.2f, present %.2f, after %.2f",
                static_cast<unsigned long long>(p.frame), p.total_ms, p.wait_ms, p.events_ms, p.steps, p.steps_ms,
                p.compose_ms, p.present_ms, p.after_ms);
  return p.display.empty() ? std::string(text) : std::string(text) + "; " + p.display;
}

}  // namespace qn
