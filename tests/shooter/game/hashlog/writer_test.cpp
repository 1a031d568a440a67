/*
 * Checks the hash log from its hash function through the line format to the file on disk. The file
 * tests work through one log shared by free functions: open_hash_log_file sets it, write_hash_line
 * appends to it and close_hash_log_file drops it, so a test that leaves it open would affect the
 * next.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "shooter/game/hashlog/fnv.h"
#include "shooter/game/hashlog/writer.h"

namespace qn {
namespace {

TEST(Fnv1a64, KnownVectors) {
  struct Case {
    const char* text;
    std::uint64_t hash;
  };
  const Case cases[] = {
      {"", 0xcbf29ce484222325ull},
      {"a", 0xaf63dc4c8601ec8cull},
      {"foobar", 0x85944171f73967e8ull},
  };
  for (const Case& c : cases) EXPECT_EQ(fnv1a64(c.text), c.hash) << c.text;
}

TEST(Fnv1a64, PiecewiseEqualsWhole) {
  Fnv1a64 h;
  h.write("foo");
  // An empty piece must leave the running hash as it was.
  h.write("");
  h.write("bar");
  EXPECT_EQ(h.value(), fnv1a64("foobar"));
}

TEST(HashLine, SixteenDigitsWithLeadingZeros) {
  EXPECT_EQ(format_hash_line(0, 0x1234), "0 0000000000001234\n");
  EXPECT_EQ(format_hash_line(4294967295u, 0xcbf29ce484222325ull), "4294967295 cbf29ce484222325\n");
}

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(HashLogFile, EachLineIsOnDiskAtOnceAndReopenTruncates) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("qn-hashlog-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / "log.txt";
  ASSERT_TRUE(open_hash_log_file(path.string()).ok());
  write_hash_line(7, 0xabc);
  EXPECT_EQ(read_file(path), "7 0000000000000abc\n");  // flushed without closing
  write_hash_line(8, 0xffffffffffffffffull);
  EXPECT_EQ(read_file(path), "7 0000000000000abc\n8 ffffffffffffffff\n");
  // Reopened with the first log still open, so no close is needed in between.
  ASSERT_TRUE(open_hash_log_file(path.string()).ok());
  EXPECT_EQ(read_file(path), "");
  close_hash_log_file();
  write_hash_line(9, 1);  // no log: ignored
  EXPECT_FALSE(hash_log_open());
  std::filesystem::remove_all(dir);
}

TEST(HashLogFile, MissingFolderIsAnErrorNamingThePath) {
  const std::string path = "/nonexistent-qn-folder/log.txt";
  const Status s = open_hash_log_file(path);
  ASSERT_FALSE(s.ok());
  // rfind from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(s.error().rfind(path + ": ", 0), 0u) << s.error();
}

}  // namespace
}  // namespace qn
