#pragma once
// A clock that moves only when told: sleeping and spinning advance it, so a
// loop run against it is exact and instant. For tests and replays of timing.
#include <cstdint>
#include <vector>

#include "engine/time/clock.h"

namespace qn {

class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::int64_t start_ns = 1'000'000'000) : t_{start_ns} {}
  Instant now() override { return t_; }
  void sleep_for(std::int64_t ns) override {
    sleeps.push_back(ns);
    if (ns > 0) t_.ns += ns;
  }
  // Each spin turn costs `spin_ns`.
  void relax() override {
    ++spins;
    t_.ns += spin_ns;
  }
  void advance(std::int64_t ns) { t_.ns += ns; }
  void set(Instant t) { t_ = t; }

  std::vector<std::int64_t> sleeps;
  std::uint64_t spins = 0;
  std::int64_t spin_ns = 100'000;

 private:
  Instant t_;
};

}  // namespace qn
