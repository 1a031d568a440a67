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
};

// Reads at most max_bytes; more is TooLarge. Non-regular files are refused
// (the check is made on the opened file, so a swapped path cannot slip by).
FileRead read_file_bounded(const std::filesystem::path& path, std::uint64_t max_bytes);

}  // namespace qn
