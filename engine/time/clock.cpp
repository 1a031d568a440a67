/*
 * Reads std::chrono::steady_clock as nanosecond Instants and sleeps on the calling thread;
 * steady_clock() builds one shared SteadyClock on first use and hands out that same object.
 */
#include "engine/time/clock.h"

#include <chrono>
#include <thread>

namespace qn {

Clock::~Clock() = default;

Instant SteadyClock::now() {
  const auto t = std::chrono::steady_clock::now().time_since_epoch();
  return Instant{std::chrono::duration_cast<std::chrono::nanoseconds>(t).count()};
}

void SteadyClock::sleep_for(std::int64_t ns) {
  // A zero or negative wait returns at once.
  if (ns > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
}

void SteadyClock::relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

Clock& steady_clock() {
  static SteadyClock clock;
  return clock;
}

}  // namespace qn
