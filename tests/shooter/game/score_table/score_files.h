/*
 * Builds score files byte by byte, low byte first, so tests can lay out whole, cut or
 * contradictory ones in a folder of their own. Pieces from header and record are joined with cat
 * and put on disk with write. A table pointed at the same path then loads or saves them, and read
 * with at32 shows what the file holds afterwards.
 */
#pragma once
// The fixture and file helpers of the score table tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shooter/game/score_table/score_table.h"

namespace qn::score_test {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct ScoreFiles : testing::Test {
  fs::path dir;
  void SetUp() override {
    dir = fs::path(testing::TempDir()) /
          ("qn_sco_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an earlier run left, since the folder's name depends only on the test's name.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  static void write(const fs::path& p, const Bytes& b) {
    // The temporary stream closes at the end of the statement, so a load right after sees every
    // byte.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  static Bytes read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // A missing file gives empty Bytes, just like an empty one.
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  ScoreTable table(const std::string& name, bool hd, std::uint64_t key = kDefaultRuleKey) const {
    ScoreTable t = empty_score_table();
    t.path = dir / name;
    t.hd = hd;
    t.rule_key = key;
    return t;
  }
};

inline void put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline std::uint32_t at32(const Bytes& b, std::size_t at) {
  // Unchecked: at + 3 must lie inside b.
  return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24);
}
inline void put64(Bytes& b, std::uint64_t v) {
  put32(b, static_cast<std::uint32_t>(v));
  put32(b, static_cast<std::uint32_t>(v >> 32));
}
// A record of `size` bytes: the key, then rows whose scores count down from
// `first` by 1000 (zero rows past the end of a short record).
inline Bytes record(std::uint64_t key, std::uint32_t first, std::size_t size = 136) {
  Bytes b;
  put64(b, key);
  for (std::uint32_t i = 0; i < 8; ++i) {
    // Wraps below zero: first = 1 gives row 1 the score 4294966297.
    put32(b, first - 1000 * i);
    put32(b, 0);
    put32(b, 1);
    put32(b, 0x00424241u);  // "AAB"
  }
  // Key and rows take 8 + 8 * 16 = 136 bytes; 168 appends 32 zeros.
  b.resize(size, 0);
  return b;
}
inline Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
inline Bytes header(std::uint32_t count, std::uint32_t size) {
  Bytes b;
  put32(b, 103);
  put32(b, count);
  put32(b, size);
  return b;
}
inline std::array<char, 4> name(const char* n) {
  std::array<char, 4> a{};
  // Copies at most three characters, so the last byte stays zero.
  std::memcpy(a.data(), n, std::min<std::size_t>(std::strlen(n), 3));
  return a;
}

}  // namespace qn::score_test
