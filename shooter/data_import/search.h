#pragma once
// Finding the older game's data: loose data.bin files and qn108 archives in
// the usual folders.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace qn {

// Larger files are never candidates and never read for an import.
inline constexpr std::uint64_t kMaxDataFileBytes = 64ull << 20;

struct DataCandidate {
  std::uint64_t time = 0;  // archives: modification time; loose files: the epoch
  std::uint8_t kind = 0;   // 0 loose data.bin, 1 archive
  std::filesystem::path path;
};

struct DataFile {
  bool is_zip = false;
  std::filesystem::path path;
};

std::vector<std::filesystem::path> data_search_dirs();
std::vector<std::filesystem::path> scan_data_candidates(const std::vector<std::filesystem::path>& folders);
std::optional<DataFile> probe_data_file(const std::filesystem::path& path);
std::optional<DataFile> find_data_file(const std::vector<std::filesystem::path>& folders);

}  // namespace qn
