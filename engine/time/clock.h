#pragma once
// The loops never read the system clock themselves: they get a Clock, so
// tests can hand in one that they move by hand.
#include <compare>
#include <cstdint>

namespace qn {

// Nanoseconds on a monotonic scale with an arbitrary origin.
struct Instant {
  std::int64_t ns = 0;
  friend auto operator<=>(const Instant&, const Instant&) = default;
};

inline constexpr std::int64_t kNsPerMs = 1'000'000;
inline constexpr std::int64_t kNsPerSecond = 1'000'000'000;

class Clock {
 public:
  virtual ~Clock();
  virtual Instant now() = 0;
  // Blocks for about `ns` (may wake early or late).
  virtual void sleep_for(std::int64_t ns) = 0;
  // One turn of a busy wait: a processor pause hint.
  virtual void relax() {}
};

// std::chrono::steady_clock and the thread's sleep.
class SteadyClock final : public Clock {
 public:
  Instant now() override;
  void sleep_for(std::int64_t ns) override;
  void relax() override;
};

// The process's steady clock.
Clock& steady_clock();

}  // namespace qn
