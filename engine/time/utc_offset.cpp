/*
 * Keeps one process-wide number, 0 until set; relaxed order suffices for the number alone and
 * orders no other memory.
 */
#include "engine/time/utc_offset.h"

#include <atomic>

namespace qn {

namespace {
std::atomic<std::int32_t> g_offset{0};
}

void set_utc_offset(std::int32_t seconds) { g_offset.store(seconds, std::memory_order_relaxed); }
std::int32_t utc_offset() { return g_offset.load(std::memory_order_relaxed); }

}  // namespace qn
