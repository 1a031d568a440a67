#pragma once
// Process-wide log: one line per message on stderr, "[level] message".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qn {

enum class LogLevel : std::uint8_t { Error = 0, Warn = 1, Info = 2, Debug = 3 };

// Reads QN_LOG once, before any other thread exists.
void init_log_level();
// For tests and tools: parse a QN_LOG value the way init_log_level does.
LogLevel parse_log_level(const char* value);
void set_log_level(LogLevel level);
LogLevel log_level();

void log(LogLevel level, std::string_view message);
inline void log_error(std::string_view m) { log(LogLevel::Error, m); }
inline void log_warn(std::string_view m) { log(LogLevel::Warn, m); }
inline void log_info(std::string_view m) { log(LogLevel::Info, m); }

// Lifecycle events: kept (the last eight of the main thread, the last one of
// any other thread) and logged at debug level with "lifecycle: ".
void log_lifecycle(std::string_view event);
std::vector<std::string> recent_lifecycle_events();
std::string last_other_thread_lifecycle_event();

// The line as written, without writing it (tests compare against it).
std::string format_log_line(LogLevel level, std::string_view message);

}  // namespace qn
