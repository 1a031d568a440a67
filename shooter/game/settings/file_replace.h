#pragma once
// Replacing a file whole: the bytes go to a fresh temporary file beside the
// target, are flushed to disk, and the temporary is renamed over the target;
// then the folder is flushed, so the rename itself survives a power cut.
// A crash or a full disk leaves the old file intact, never a truncated one.
#include <filesystem>
#include <string_view>

#include "engine/core/result.h"

namespace qn {

// The temporary file's name: the target's name with ".tmp" appended.
std::filesystem::path replace_temp_path(const std::filesystem::path& target);

// On failure the result carries the operating system's error text and the
// target is as it was. Saving one of the game's own files in its home
// folder also removes what a killed run left of our temporaries there.
Status replace_file(const std::filesystem::path& target, std::string_view bytes);

// Writes a file that must not exist yet (written and flushed as above, then
// linked in place); Exists when the name is taken, so nothing is replaced.
enum class NewFile { Written, Exists, Failed };
NewFile write_new_file(const std::filesystem::path& target, std::string_view bytes, std::string* error = nullptr);

// The flush call, replaceable so tests can count it or make it fail; returns
// the one in force before.
using SyncCall = int (*)(int fd);
SyncCall set_sync_call(SyncCall call);

}  // namespace qn
