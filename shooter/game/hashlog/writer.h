#pragma once
// The process-wide hash log writer: one open file behind an 8 KiB buffer,
// flushed after every line, guarded by a lock.
#include <cstdint>
#include <string>

#include "engine/core/result.h"

namespace qn {

// Creates or truncates the file and makes it the process-wide log. An
// already open log is flushed and replaced.
Status open_hash_log_file(const std::string& path);
// Closes the process-wide log (tools and tests; the game never closes it).
void close_hash_log_file();
bool hash_log_open();
// "{frame} {hash:016x}\n", flushed at once. Write errors are ignored.
void write_hash_line(std::uint32_t frame, std::uint64_t hash);
// The line as written.
std::string format_hash_line(std::uint32_t frame, std::uint64_t hash);

}  // namespace qn
