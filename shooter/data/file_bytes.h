#pragma once
// Whole-file reads of outside files, bounded so that a FIFO, a device or a
// huge file cannot hang or exhaust the program.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qn {

struct FileRead {
  enum class Status : std::uint8_t { Ok, Failed, NotRegular, TooLarge };
  Status status = Status::Failed;
  std::vector<std::uint8_t> bytes;  // Ok only
  std::string error;                // the platform's text for Failed
  bool missing = false;             // Failed because nothing is at the path
};

// Reads at most max_bytes; more is TooLarge. Non-regular files are refused
// (the check is made on the opened file, so a swapped path cannot slip by).
FileRead read_file_bounded(const std::filesystem::path& path, std::uint64_t max_bytes);

// Why a read did not give the file: the platform's text, "not a regular file"
// or "file too large"; empty for Ok.
std::string file_read_failure(const FileRead& read);

// The one warning for a player's file that exists but was not read whole,
// which the program then leaves alone for the rest of the run.
std::string unread_file_warning(const std::filesystem::path& path, const std::string& why);

}  // namespace qn
