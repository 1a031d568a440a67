/*
 * Reads a range of awkward paths in a scratch directory through read_file_bounded and checks the
 * status, the missing flag and the message made from the result.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "shooter/data/file_bytes.h"

namespace qn {
namespace {

namespace fs = std::filesystem;
using S = FileRead::Status;

TEST(ReadFileBounded, LimitsAndFileKinds) {
  std::string t = (fs::temp_directory_path() / "qn-read-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so the path is taken from t only afterwards.
  ASSERT_NE(::mkdtemp(t.data()), nullptr);
  const fs::path dir = t;
  std::ofstream(dir / "ten") << "0123456789";
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);

  // The limit is inclusive: ten bytes pass with a limit of 10 and are too large for 9.
  const FileRead whole = read_file_bounded(dir / "ten", 10);
  EXPECT_EQ(whole.status, S::Ok);
  EXPECT_EQ(whole.bytes.size(), 10u);
  EXPECT_EQ(read_file_bounded(dir / "ten", 9).status, S::TooLarge);
  EXPECT_EQ(read_file_bounded(dir, 100).status, S::NotRegular);
  EXPECT_EQ(read_file_bounded(dir / "fifo", 100).status, S::NotRegular);  // no writer: must not wait
  EXPECT_EQ(read_file_bounded("/dev/zero", 100).status, S::NotRegular);
  const FileRead missing = read_file_bounded(dir / "none", 100);
  EXPECT_EQ(missing.status, S::Failed);
  EXPECT_EQ(missing.error, "No such file or directory");
  EXPECT_TRUE(missing.missing);
  // A path that goes through a regular file counts as missing too.
  EXPECT_TRUE(read_file_bounded(dir / "ten" / "x", 100).missing);
  // Something in the way is no missing file: callers must not write over it.
  fs::create_symlink("loop", dir / "loop");
  // The link names itself, so resolving it never reaches a file and fails with an error other than
  // absence.
  const FileRead blocked = read_file_bounded(dir / "loop", 100);
  EXPECT_EQ(blocked.status, S::Failed);
  EXPECT_FALSE(blocked.missing);
  EXPECT_EQ(file_read_failure(blocked), "Too many levels of symbolic links");
  EXPECT_EQ(file_read_failure(read_file_bounded(dir / "ten", 9)), "file too large");
  EXPECT_EQ(file_read_failure(read_file_bounded(dir / "fifo", 100)), "not a regular file");
  EXPECT_EQ(file_read_failure(whole), "");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qn
