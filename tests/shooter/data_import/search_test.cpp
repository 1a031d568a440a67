/*
 * Checks how data files are looked for: which names and file types count as candidates, in what
 * order they come back, and which folders are searched. The scan and lookup tests pass their own
 * temporary folders. The SearchEnv tests instead change HOME, USERPROFILE and the working
 * directory, which the folder list depends on, and the fixture puts all three back after each
 * test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "shooter/data_import/search.h"
#include "tests/shooter/data_import/fixture.h"

namespace qn {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

void set_age(const fs::path& p, int hours_ago) {
  fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(hours_ago));
}

TEST(ScanDataCandidates, OrderAndNames) {
  TempDir a("scan-a"), b("scan-b");
  test::write_text(a.path / "DATA.BIN", "x");
  test::write_text(a.path / "QN108.ZIP", "x");
  test::write_text(a.path / "qn108(1).zip", "x");
  test::write_text(a.path / "qn108-full.zip", "x");
  test::write_text(a.path / "data.bin.zip", "x");
  test::write_text(a.path / "qn10.zip", "x");
  test::write_text(a.path / "readme.txt", "x");
  // The name starts and ends like an archive's but is not valid UTF-8. It is absent from the
  // expected list, so the scan has to pass over it without failing.
  test::write_text(a.path / "qn108\xff.zip", "x");  // not UTF-8
  test::write_text(b.path / "data.bin", "x");
  test::write_text(b.path / "qn108.zip", "x");
  // The ages are hours apart, so the expected order does not hang on how fast the files were
  // written or how fine the file system's time stamps are.
  set_age(a.path / "QN108.ZIP", 30);
  set_age(a.path / "qn108(1).zip", 10);
  set_age(a.path / "qn108-full.zip", 20);
  set_age(b.path / "qn108.zip", 5);

  // Never candidates: a link, a folder, a FIFO and a file over 64 MiB.
  fs::create_symlink(a.path / "QN108.ZIP", a.path / "qn108-link.zip");
  // The name would match in any letter case and the target is itself a candidate, so only being a
  // link keeps this entry out.
  fs::create_symlink(a.path / "DATA.BIN", b.path / "Data.Bin");
  fs::create_directory(a.path / "qn108-dir.zip");
  ASSERT_EQ(::mkfifo((a.path / "qn108-fifo.zip").c_str(), 0644), 0);
  {
    test::write_text(a.path / "qn108-big.zip", "");
    // One byte over the limit: 67108865 against 67108864. truncate extends the empty file without
    // writing data, so the test stays quick.
    ASSERT_EQ(::truncate((a.path / "qn108-big.zip").c_str(), (64 << 20) + 1), 0);
  }
  test::write_text(b.path / "qn108-limit.zip", "");
  ASSERT_EQ(::truncate((b.path / "qn108-limit.zip").c_str(), 64 << 20), 0);  // exactly 64 MiB is allowed
  set_age(b.path / "qn108-limit.zip", 40);

  const std::vector<fs::path> got = scan_data_candidates({a.path, b.path, a.path / "missing"});
  // Loose files come first, in the order of the folders given. Archives from all folders follow as
  // one list, newest first: 5, 10, 20, 30 and 40 hours old. The missing folder adds nothing and
  // does not stop the scan.
  const std::vector<fs::path> want = {
      a.path / "DATA.BIN",       b.path / "data.bin",     b.path / "qn108.zip",
      a.path / "qn108(1).zip",   a.path / "qn108-full.zip", a.path / "QN108.ZIP",
      b.path / "qn108-limit.zip",
  };
  EXPECT_EQ(got, want);
}

TEST(FindDataFile, LooseFileFailingTheCheckFallsBackToTheArchive) {
  TempDir d("find");
  test::write_text(d.path / "DATA.BIN", "not the data");
  fs::copy_file(test::standin_dir() / "qn108.zip", d.path / "QN108.ZIP");
  const auto f = find_data_file({d.path});
  ASSERT_TRUE(f.has_value());
  EXPECT_TRUE(f->is_zip);
  EXPECT_EQ(f->path, d.path / "QN108.ZIP");

  // Now a genuine loose file lies beside the genuine archive, and the loose one has to win.
  fs::copy_file(test::standin_dir() / "data.bin", d.path / "data.bin");
  fs::remove(d.path / "DATA.BIN");
  const auto loose = find_data_file({d.path});
  ASSERT_TRUE(loose.has_value());
  EXPECT_FALSE(loose->is_zip);
  EXPECT_EQ(loose->path, d.path / "data.bin");

  EXPECT_FALSE(probe_data_file(d.path / "nothing-here").has_value());
  EXPECT_FALSE(find_data_file({d.path / "nothing-here"}).has_value());
}

// Environment and working directory are process-wide: restored afterwards.
class SearchEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    save("HOME", home_);
    save("USERPROFILE", profile_);
    cwd_ = fs::current_path();
  }
  void TearDown() override {
    restore("HOME", home_);
    restore("USERPROFILE", profile_);
    // The test body's TempDir objects are already gone here, so the working directory may be a
    // deleted folder. Going back works because cwd_ holds an absolute path.
    fs::current_path(cwd_);
  }
  // An unset variable leaves v empty, which restore turns into unsetenv; a variable set to an
  // empty string stays distinct from it. The text is copied because a later setenv may invalidate
  // the pointer from getenv.
  static void save(const char* n, std::optional<std::string>& v) {
    const char* s = std::getenv(n);
    if (s) v = s;
  }
  static void restore(const char* n, const std::optional<std::string>& v) {
    if (v) ::setenv(n, v->c_str(), 1);
    else ::unsetenv(n);
  }
  std::optional<std::string> home_, profile_;
  fs::path cwd_;
};

TEST_F(SearchEnv, DownloadsUnderHomeHoldingOnlyTheArchive) {
  TempDir home("home");
  fs::create_directory(home.path / "Downloads");
  fs::copy_file(test::standin_dir() / "qn108.zip", home.path / "Downloads" / "qn108.zip");
  ::unsetenv("USERPROFILE");
  ::setenv("HOME", home.path.c_str(), 1);
  fs::current_path(home.path);

  const auto dirs = data_search_dirs();
  ASSERT_FALSE(dirs.empty());
  // Both sides are resolved first, since the system may report the working directory without the
  // links that the temporary path goes through.
  EXPECT_EQ(fs::canonical(dirs.front()), fs::canonical(home.path));
  EXPECT_EQ(dirs.back(), home.path / "Downloads");
  const auto f = find_data_file(dirs);
  ASSERT_TRUE(f.has_value());
  EXPECT_TRUE(f->is_zip);
  EXPECT_EQ(f->path, home.path / "Downloads" / "qn108.zip");
}

TEST_F(SearchEnv, UserProfileWinsAndDuplicatesAreDropped) {
  TempDir home("home2"), profile("profile");
  fs::create_directory(profile.path / "Downloads");
  ::setenv("HOME", home.path.c_str(), 1);
  ::setenv("USERPROFILE", profile.path.c_str(), 1);
  // The working directory is the Downloads folder, reached through a link.
  fs::create_directory_symlink(profile.path / "Downloads", home.path / "dl");
  fs::current_path(home.path / "dl");
  const auto dirs = data_search_dirs();
  int downloads = 0;
  for (const auto& d : dirs) {
    EXPECT_NE(d, home.path / "Downloads");
    // canonical throws for a path that does not exist, so this also requires each returned folder
    // to be there.
    if (fs::canonical(d) == fs::canonical(profile.path / "Downloads")) ++downloads;
  }
  EXPECT_EQ(downloads, 1);

  ::unsetenv("HOME");
  ::unsetenv("USERPROFILE");
  // The working directory has been the Downloads folder itself until now. Leaving it means that a
  // Downloads entry in the list could only come from a home variable, and both are unset.
  fs::current_path(home.path);
  for (const auto& d : data_search_dirs()) EXPECT_NE(d.filename(), "Downloads");
}

}  // namespace
}  // namespace qn
