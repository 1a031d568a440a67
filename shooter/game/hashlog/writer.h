#pragma once
// The process-wide hash log writer: one open file behind an 8 KiB buffer,
// flushed after every line, guarded by a lock.
//
// Steps are hashed off the game thread: the game thread hands over a
// snapshot of the step; a few workers format and hash snapshots in parallel
// (each step's hash depends on its own text alone) and the lines go to the
// file in hand-over order. Draining waits for every line handed over so
// far; it happens on close, on reopen, before a direct line and when the
// process ends, so the last line is on disk before the run is over.
#include <cstdint>
#include <string>

#include "engine/core/result.h"
#include "shooter/game/hashlog/snapshot.h"

namespace qn {

// Creates or truncates the file and makes it the process-wide log. An
// already open log is drained and replaced.
Status open_hash_log_file(const std::string& path);
// Drains and closes the process-wide log (tools and tests; the game never
// closes it).
void close_hash_log_file();
bool hash_log_open();
// "{frame} {hash:016x}\n", flushed at once, after every line handed over
// before it. Write errors are ignored.
void write_hash_line(std::uint32_t frame, std::uint64_t hash);
// The line as written.
std::string format_hash_line(std::uint32_t frame, std::uint64_t hash);

// A snapshot whose storage can be reused for the next step.
StateSnapshot take_spare_snapshot();
// Hands a step over: its line ("{snapshot.frame} {hash}") is written off
// this thread, in hand-over order. Waits while too many steps are still in
// flight. With no open log the step is dropped.
void submit_snapshot(StateSnapshot snapshot);
// Waits until every line handed over so far has been written.
void drain_hash_log();

}  // namespace qn
