#pragma once
// Replacing a file whole: the bytes go to a fresh temporary file beside the
// target, are flushed to disk, and the temporary is renamed over the target.
// A crash or a full disk leaves the old file intact, never a truncated one.
#include <filesystem>
#include <string_view>

#include "engine/core/result.h"

namespace qn {

// The temporary file's name: the target's name with ".tmp" appended.
std::filesystem::path replace_temp_path(const std::filesystem::path& target);

// On failure the result carries the operating system's error text and the
// target is as it was.
Status replace_file(const std::filesystem::path& target, std::string_view bytes);

}  // namespace qn
