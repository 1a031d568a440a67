/*
 * Filters messages by an atomic threshold, writes those that pass to stderr, and remembers recent
 * lifecycle events. log_lifecycle stores an event in the recorder first and hands it to log
 * afterwards, so events are kept even when the threshold hides them. The recorder's mutex guards
 * its fields, and events are sorted by whether the calling thread is the recorded main one.
 */
#include "engine/core/log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

namespace qn {
namespace {

std::atomic<std::uint8_t> g_threshold{static_cast<std::uint8_t>(LogLevel::Warn)};

const char* level_name(LogLevel level) {
  switch (level) {
    case LogLevel::Error: return "error";
    case LogLevel::Warn: return "warn";
    case LogLevel::Info: return "info";
    case LogLevel::Debug: return "debug";
  }
  return "warn";
}

struct LifecycleRecorder {
  std::mutex mu;
  std::thread::id main_id = std::this_thread::get_id();  // the thread that first logs one
  // While false, the first thread to log an event claims the main role; init_log_level settles it
  // beforehand.
  bool main_known = false;
  std::deque<std::string> main_events;
  std::string other_event;
};

// Built on first use, so an event logged during static initialisation still finds a live recorder.
LifecycleRecorder& recorder() {
  static LifecycleRecorder r;
  return r;
}

}  // namespace

// Case is ignored for ASCII letters only; an unset or unknown value falls back to Warn.
LogLevel parse_log_level(const char* value) {
  if (value == nullptr) return LogLevel::Warn;
  std::string v(value);
  for (char& c : v) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (v == "error") return LogLevel::Error;
  if (v == "info") return LogLevel::Info;
  if (v == "debug") return LogLevel::Debug;
  return LogLevel::Warn;
}

void init_log_level() {
  set_log_level(parse_log_level(std::getenv("QN_LOG")));
  // The entry calls this first, on the main thread: that is whose events the
  // recorder keeps eight of.
  auto& r = recorder();
  std::lock_guard<std::mutex> lock(r.mu);
  r.main_id = std::this_thread::get_id();
  r.main_known = true;
}

void set_log_level(LogLevel level) { g_threshold.store(static_cast<std::uint8_t>(level)); }
LogLevel log_level() { return static_cast<LogLevel>(g_threshold.load()); }

std::string format_log_line(LogLevel level, std::string_view message) {
  std::string line = "[";
  line += level_name(level);
  line += "] ";
  line += message;
  line += '\n';
  return line;
}

void log(LogLevel level, std::string_view message) {
  // A higher number is more verbose: at threshold Warn (1), Info (2) is dropped, while Error (0)
  // always passes.
  if (static_cast<std::uint8_t>(level) > g_threshold.load()) return;
  const std::string line = format_log_line(level, message);
  // One write per line, so lines of different threads never interleave.
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void log_lifecycle(std::string_view event) {
  {
    auto& r = recorder();
    std::lock_guard<std::mutex> lock(r.mu);
    if (!r.main_known) {
      r.main_id = std::this_thread::get_id();
      r.main_known = true;
    }
    if (std::this_thread::get_id() == r.main_id) {
      r.main_events.emplace_back(event);
      // The ninth event pushes out the oldest.
      if (r.main_events.size() > 8) r.main_events.pop_front();
    } else {
      r.other_event = std::string(event);
    }
  }
  // The lock is released by now, so a slow write to stderr doesn't hold up other recorders.
  std::string text = "lifecycle: ";
  text += event;
  log(LogLevel::Debug, text);
}

std::vector<std::string> recent_lifecycle_events() {
  auto& r = recorder();
  std::lock_guard<std::mutex> lock(r.mu);
  return {r.main_events.begin(), r.main_events.end()};
}

std::string last_other_thread_lifecycle_event() {
  auto& r = recorder();
  std::lock_guard<std::mutex> lock(r.mu);
  return r.other_event;
}

}  // namespace qn
