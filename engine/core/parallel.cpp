/*
 * Hands out job indices from one shared atomic counter, so a thread that finishes early simply
 * takes the next index.
 */
#include "engine/core/parallel.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace qn {

void run_parallel(std::size_t count, const std::function<void(std::size_t)>& job, unsigned max_threads) {
  if (count == 0) return;
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) job(i);
  };
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  // The caller is a worker too, hence the minus one, which can't wrap as all three terms are at
  // least 1.
  const std::size_t helpers = std::min({count, cores, static_cast<std::size_t>(std::max(max_threads, 1u))}) - 1;
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < helpers; ++i) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer helpers, or none: the caller takes what is left
    }
  }
  work();
  // The threads use next and job by reference, so they must end before this returns.
  for (std::thread& t : threads) t.join();
}

}  // namespace qn
