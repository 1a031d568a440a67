/*
 * Turns step snapshots into log lines through one queue under one lock. A submitted snapshot
 * becomes a job at the back; workers take the oldest untaken job, hash it without the lock and
 * mark it done. The worker that finds the front job done writes and pops the finished run, so
 * queue order is file order. Opening, closing, draining and direct lines first wait for an empty
 * queue.
 */
#include "shooter/game/hashlog/writer.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>


namespace qn {
namespace {

constexpr std::size_t kBufferSize = 8192;

struct LogFile {
  std::FILE* file = nullptr;
  std::unique_ptr<char[]> buffer;
  // The stream must be closed before its buffer is freed; the destructor body runs before the
  // members are destroyed, which gives that order.
  ~LogFile() {
    if (file) std::fclose(file);
  }
};

struct Job {
  StateSnapshot snapshot;
  std::uint64_t hash = 0;
  bool taken = false;
  bool done = false;
};

// Everything lives in one object so the workers are joined before the file
// and the lock they use go away at exit.
class Log {
 public:
  // The lock is released before joining because a woken worker needs it to see stopping_ and
  // return.
  ~Log() {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wait_drained(lock);
      stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& t : workers_) t.join();
  }

  Status open(const std::string& path) {
    auto log = std::make_unique<LogFile>();
    // The new file is opened before anything is replaced, so a failure leaves the current log in
    // use; queued lines still go to the old file.
    log->file = std::fopen(path.c_str(), "wb");
    if (!log->file) return make_error(path + ": " + std::strerror(errno));
    log->buffer = std::make_unique<char[]>(kBufferSize);
    std::setvbuf(log->file, log->buffer.get(), _IOFBF, kBufferSize);
    std::unique_lock<std::mutex> lock(mutex_);
    wait_drained(lock);
    file_ = std::move(log);
    return {};
  }

  void close() {
    std::unique_lock<std::mutex> lock(mutex_);
    wait_drained(lock);
    file_.reset();
  }

  bool is_open() {
    std::lock_guard<std::mutex> lock(mutex_);
    return file_ != nullptr;
  }

  void write_now(std::uint32_t frame, std::uint64_t hash) {
    std::unique_lock<std::mutex> lock(mutex_);
    wait_drained(lock);
    write_line(frame, hash);
  }

  StateSnapshot take_spare() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (spare_.empty()) return {};
    StateSnapshot s = std::move(spare_.back());
    spare_.pop_back();
    return s;
  }

  void submit(StateSnapshot snapshot) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!file_) return;
    start_workers();
    if (workers_.empty()) {
      // No thread could be started: hash here, after the lines before it.
      wait_drained(lock);
      write_line(snapshot.frame, snapshot_hash(snapshot));
      return;
    }
    // Finished jobs waiting behind a slower one count too, which bounds the memory held by
    // snapshots.
    room_.wait(lock, [&] { return jobs_.size() < max_in_flight_; });
    auto job = std::make_unique<Job>();
    job->snapshot = std::move(snapshot);
    jobs_.push_back(std::move(job));
    lock.unlock();
    work_.notify_one();
  }

  void drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    wait_drained(lock);
  }

 private:
  void wait_drained(std::unique_lock<std::mutex>& lock) {
    // A job is popped only after its line is written, under the same lock, so an empty queue means
    // nothing is pending.
    room_.wait(lock, [&] { return jobs_.empty(); });
  }

  void start_workers() {
    if (!workers_.empty()) return;
    // Formatting and hashing a busy step takes many times as long as the
    // step itself, so a few workers keep up with the game thread; the rest
    // of the cores stay free for the game and the renderer.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // One core gives 1 worker, 4 or more give 3, and the queue limit is then 12 jobs.
    const unsigned n = std::clamp(cores - 1, 1u, 3u);
    max_in_flight_ = 4 * n;
    for (unsigned i = 0; i < n; ++i) {
      try {
        workers_.emplace_back([this] { work(); });
      } catch (const std::system_error&) {
        break;  // fewer workers, or none (then the game thread hashes)
      }
    }
  }

  Job* next_job() {
    for (auto& j : jobs_) {
      if (!j->taken) return j.get();
    }
    return nullptr;
  }

  void work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      Job* job = nullptr;
      // When stopping_ is set, next_job is not called and job stays null, which ends the worker;
      // the destructor has emptied the queue by then.
      work_.wait(lock, [&] { return stopping_ || (job = next_job()) != nullptr; });
      if (!job) return;
      job->taken = true;
      lock.unlock();
      // The job can be used without the lock: taken keeps other workers off it, and it is not
      // popped until done is set.
      job->hash = snapshot_hash(job->snapshot);
      lock.lock();
      job->done = true;
      bool wrote = false;
      // If steps 5 and 6 are queued and 6 finishes first, nothing is written; the worker that
      // finishes 5 then writes both.
      while (!jobs_.empty() && jobs_.front()->done) {
        Job& front = *jobs_.front();
        write_line(front.snapshot.frame, front.hash);
        if (spare_.size() < 2) spare_.push_back(std::move(front.snapshot));
        jobs_.pop_front();
        wrote = true;
      }
      if (wrote) room_.notify_all();
    }
  }

  // Under the lock.
  void write_line(std::uint32_t frame, std::uint64_t hash) {
    if (!file_) return;
    const std::string line = format_hash_line(frame, hash);
    std::fwrite(line.data(), 1, line.size(), file_->file);
    std::fflush(file_->file);
  }

  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable room_;
  std::unique_ptr<LogFile> file_;
  std::deque<std::unique_ptr<Job>> jobs_;
  std::vector<StateSnapshot> spare_;
  std::vector<std::thread> workers_;
  std::size_t max_in_flight_ = 4;
  bool stopping_ = false;
};

Log& the_log() {
  static Log log;
  return log;
}

}  // namespace

Status open_hash_log_file(const std::string& path) { return the_log().open(path); }

void close_hash_log_file() { the_log().close(); }

bool hash_log_open() { return the_log().is_open(); }

std::string format_hash_line(std::uint32_t frame, std::uint64_t hash) {
  char line[48];
  // The longest line is 10 digits, a blank, 16 hex digits and a newline, 28 characters, so it
  // fits.
  int n = std::snprintf(line, sizeof line, "%u %016llx\n", static_cast<unsigned>(frame),
                        static_cast<unsigned long long>(hash));
  return std::string(line, static_cast<std::size_t>(n));
}

void write_hash_line(std::uint32_t frame, std::uint64_t hash) { the_log().write_now(frame, hash); }

StateSnapshot take_spare_snapshot() { return the_log().take_spare(); }

void submit_snapshot(StateSnapshot snapshot) { the_log().submit(std::move(snapshot)); }

void drain_hash_log() { the_log().drain(); }

}  // namespace qn
