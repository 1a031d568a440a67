#pragma once
// Independent jobs spread over a few threads, the calling thread among them.
#include <cstddef>
#include <functional>

namespace qn {

// Runs job(0) .. job(count - 1), each once, on up to max_threads threads
// (the caller's included), and returns when all have finished. Where no
// thread can be started, the caller runs them all. Jobs must not throw.
void run_parallel(std::size_t count, const std::function<void(std::size_t)>& job, unsigned max_threads = 8);

}  // namespace qn
