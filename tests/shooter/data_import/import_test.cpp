#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shooter/data_import/import.h"
#include "tests/shooter/data_import/fixture.h"

namespace qn {
namespace {

using test::TempDir;
namespace fs = std::filesystem;
using Kind = ImportError::Kind;

class Import : public ::testing::Test {
 protected:
  TempDir dir{"import"};
  fs::path home = dir.path / "home";
  fs::path dest = home / "data.bin";
  std::vector<std::uint8_t> genuine = test::read_all(test::standin_dir() / "data.bin");

  void SetUp() override { ASSERT_FALSE(genuine.empty()); }
  void keep_old() {
    fs::create_directories(home);
    test::write_text(dest, "old data");
  }
  void expect_old_kept() {
    EXPECT_EQ(test::read_all(dest), (std::vector<std::uint8_t>{'o', 'l', 'd', ' ', 'd', 'a', 't', 'a'}));
  }
};

TEST_F(Import, InstallsFromALooseFileAndFromTheArchive) {
  for (const char* source : {"data.bin", "qn108.zip"}) {
    keep_old();
    const auto err = import_data_file(test::standin_dir() / source, dest);
    EXPECT_FALSE(err.has_value()) << source << ": " << (err ? import_error_text(*err) : "");
    EXPECT_EQ(test::read_all(dest), genuine) << source;
    EXPECT_FALSE(fs::exists(home / "data.bin.part"));
  }
  // Missing parents are made.
  const fs::path deep = dir.path / "a" / "b" / "data.bin";
  EXPECT_FALSE(import_data_file(test::standin_dir() / "qn108.zip", deep).has_value());
  EXPECT_EQ(test::read_all(deep), genuine);
}

TEST_F(Import, FailuresLeaveTheOldFile) {
  keep_old();
  const fs::path bad = dir.path / "qn108.zip";
  test::write_text(bad, "PK\x05\x06" + std::string(18, '\0'));
  EXPECT_EQ(import_data_file(bad, dest), (ImportError{Kind::NoDataBin, {}}));
  expect_old_kept();

  // Over 64 MiB: refused before reading (a sparse file, so nothing to read anyway).
  const fs::path huge = dir.path / "huge.bin";
  test::write_text(huge, "");
  ASSERT_EQ(::truncate(huge.c_str(), 70'000'000), 0);
  EXPECT_EQ(import_data_file(huge, dest), (ImportError{Kind::NotDataFile, {}}));
  expect_old_kept();

  // Not regular files: a folder and a FIFO without a writer (which must not hang).
  EXPECT_EQ(import_data_file(dir.path, dest), (ImportError{Kind::NotDataFile, {}}));
  const fs::path fifo = dir.path / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  EXPECT_EQ(import_data_file(fifo, dest), (ImportError{Kind::NotDataFile, {}}));
  expect_old_kept();

  // A source that cannot be read is a read failure, not a save failure.
  const auto missing = import_data_file(dir.path / "missing.zip", dest);
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(missing->kind, Kind::Read);
  EXPECT_EQ(import_error_text(*missing), "CANNOT READ THE FILE (NO SUCH FILE OR DIRECTORY)");
  expect_old_kept();
}

TEST_F(Import, UnwritableHomeReportsTheSystemMessage) {
  // Root may write anywhere; a home below a regular file cannot exist for anyone.
  const fs::path blocker = dir.path / "file";
  test::write_text(blocker, "x");
  const auto err = import_data_file(test::standin_dir() / "qn108.zip", blocker / "home" / "data.bin");
  ASSERT_TRUE(err.has_value());
  EXPECT_EQ(err->kind, Kind::Io);
  EXPECT_EQ(import_error_text(*err), "CANNOT SAVE DATA.BIN (NOT A DIRECTORY)");
}

TEST_F(Import, RenameFailureRemovesThePartFile) {
  fs::create_directories(dest);  // a folder in the destination's place
  test::write_text(dest / "keep", "x");
  const auto err = import_data_file(test::standin_dir() / "data.bin", dest);
  ASSERT_TRUE(err.has_value());
  EXPECT_EQ(err->kind, Kind::Io);
  EXPECT_TRUE(import_error_text(*err).starts_with("CANNOT SAVE DATA.BIN ("));
  EXPECT_FALSE(fs::exists(home / "data.bin.part"));
  EXPECT_TRUE(fs::exists(dest / "keep"));
}

TEST_F(Import, PartFileIsMadeFresh) {
  keep_old();
  // A stale part file and, separately, a link planted in its place.
  test::write_text(home / "data.bin.part", "stale");
  EXPECT_FALSE(import_data_file(test::standin_dir() / "data.bin", dest).has_value());
  EXPECT_EQ(test::read_all(dest), genuine);

  const fs::path victim = dir.path / "victim";
  test::write_text(victim, "victim");
  fs::create_symlink(victim, home / "data.bin.part");
  EXPECT_FALSE(import_data_file(test::standin_dir() / "data.bin", dest).has_value());
  EXPECT_EQ(test::read_all(victim), (std::vector<std::uint8_t>{'v', 'i', 'c', 't', 'i', 'm'}));
  EXPECT_EQ(test::read_all(dest), genuine);
  EXPECT_FALSE(fs::is_symlink(dest));
}

}  // namespace
}  // namespace qn
