#pragma once
// The build and source folders of the tests. CTest names them in
// QN_BUILD_DIR and QN_SOURCE_DIR; a test binary run by hand finds them from
// its own place, <build>/tests/, and the source folder CMake recorded in
// the build's cache.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace qn::test {

inline std::filesystem::path build_dir() {
  if (const char* b = std::getenv("QN_BUILD_DIR")) return b;
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path(".") : exe.parent_path().parent_path();
}

inline std::filesystem::path source_dir() {
  if (const char* s = std::getenv("QN_SOURCE_DIR")) return s;
  constexpr std::string_view kKey = "CMAKE_HOME_DIRECTORY:INTERNAL=";
  std::ifstream cache(build_dir() / "CMakeCache.txt");
  for (std::string line; std::getline(cache, line);) {
    if (line.starts_with(kKey)) return line.substr(kKey.size());
  }
  return ".";
}

}  // namespace qn::test
