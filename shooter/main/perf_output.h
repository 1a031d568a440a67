#pragma once
// The perf CSV's file: its temporary file is made when the report starts, so
// an unwritable path fails before any rendering; the text goes into it whole
// at the end and the temporary is renamed over the target.
#include <filesystem>
#include <string_view>

#include "engine/core/result.h"

namespace qn {

class PerfOutput {
 public:
  // Errors read "{path}: {the system's error text}".
  static Result<PerfOutput> open(const std::filesystem::path& target);
  PerfOutput(PerfOutput&& other) noexcept;
  PerfOutput& operator=(PerfOutput&&) = delete;
  PerfOutput(const PerfOutput&) = delete;
  // The temporary goes unless commit succeeded.
  ~PerfOutput();

  // Writes the bytes, flushes them to disk and replaces the target. Once.
  Status commit(std::string_view bytes);

 private:
  PerfOutput(std::filesystem::path target, std::filesystem::path temp, int fd);
  Status fail(int err);
  std::filesystem::path target_, temp_;
  int fd_ = -1;
};

}  // namespace qn
