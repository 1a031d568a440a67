// Jobs spread over threads: each runs exactly once, whatever the counts.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine/core/parallel.h"

namespace qn {
namespace {

TEST(RunParallel, EveryJobOnceOnAtMostTheThreadsAsked) {
  struct Case {
    std::size_t count;
    unsigned threads;
  } cases[] = {{0, 8}, {1, 8}, {3, 1}, {26, 8}, {200, 4}, {5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " jobs, " << c.threads << " threads");
    // One counter per job, atomic because jobs run on different threads; a skipped job would read
    // 0 and a repeated one 2.
    std::vector<std::atomic<int>> runs(c.count);
    std::mutex m;
    std::set<std::thread::id> ids;
    run_parallel(c.count, [&](std::size_t i) {
      runs[i].fetch_add(1);
      // Holds each job long enough for other threads to take some before the first has done them
      // all.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      std::lock_guard<std::mutex> lock(m);
      ids.insert(std::this_thread::get_id());
    }, c.threads);
    for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ(runs[i].load(), 1) << i;
    // Asking for 0 threads still runs the jobs, on one: {5, 0} must give a single id.
    EXPECT_LE(ids.size(), std::max(c.threads, 1u));
    EXPECT_LE(ids.size(), c.count);
    // More than one id is expected only where the machine reports more than one hardware thread.
    if (c.count > 1 && c.threads > 1 && std::thread::hardware_concurrency() > 1) {
      EXPECT_GT(ids.size(), 1u);
    }
  }
}

}  // namespace
}  // namespace qn
