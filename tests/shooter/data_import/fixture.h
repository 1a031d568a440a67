/*
 * Gives a test its own folder under the system's temporary directory, and helpers that move whole
 * files between disk and memory as bytes. A TempDir makes its folder when constructed and deletes
 * it with all its contents when destroyed, so it must outlive any use of the paths below it.
 */
#pragma once
// Temporary folders and the stand-in files the build generated.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "tests/support/test_dirs.h"

namespace qn::test {

namespace fs = std::filesystem;

inline fs::path make_temp_dir(const std::string& tag) {
  fs::path base = fs::temp_directory_path() / ("qn-" + tag + "-XXXXXX");
  std::string s = base.string();
  // mkdtemp overwrites the six X characters inside s, so the result is built from s after the call
  // and not from base.
  char* made = ::mkdtemp(s.data());
  EXPECT_NE(made, nullptr);
  return fs::path(s);
}

struct TempDir {
  fs::path path;
  explicit TempDir(const std::string& tag) : path(make_temp_dir(tag)) {}
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// A file that cannot be opened gives an empty vector, not an error.
inline std::vector<std::uint8_t> read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_all(const fs::path& p, const std::vector<std::uint8_t>& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline void write_text(const fs::path& p, const std::string& s) { write_all(p, {s.begin(), s.end()}); }

// <build>/standin/, written by the build before the tests run.
inline fs::path standin_dir() {
  return build_dir() / "standin";
}

}  // namespace qn::test
