// Whole-file replacement: the flushes that make it durable, the temporaries a
// killed run leaves, and files that must never be replaced.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shooter/game/settings/file_replace.h"

namespace qn {
namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What each flush saw: a folder or a file, which one, and whether the target
// already held the new bytes.
struct Flush {
  bool folder;
  ino_t inode;
  bool target_new;
};
std::vector<Flush> g_flushes;
fs::path g_target;
std::string g_new;
int g_fail_folder = 0;  // errno for a folder flush, 0 to let it pass

int counted_sync(int fd) {
  struct stat st {};
  ::fstat(fd, &st);
  g_flushes.push_back({S_ISDIR(st.st_mode), st.st_ino, fs::exists(g_target) && read_file(g_target) == g_new});
  if (S_ISDIR(st.st_mode) && g_fail_folder != 0) {
    errno = g_fail_folder;
    return -1;
  }
  return ::fsync(fd);
}

struct FileReplace : testing::Test {
  fs::path dir;
  SyncCall before = nullptr;
  void SetUp() override {
    dir = fs::path(testing::TempDir()) /
          ("qn_replace_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    g_flushes.clear();
    g_fail_folder = 0;
    before = set_sync_call(counted_sync);
  }
  void TearDown() override {
    set_sync_call(before);
    fs::remove_all(dir);
  }
};

ino_t inode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_ino;
}

TEST_F(FileReplace, TheFolderIsFlushedAfterTheRename) {
  g_target = dir / "qn.sco";
  write_file(g_target, "old");
  g_new = "new bytes";
  ASSERT_TRUE(replace_file(g_target, g_new).ok());
  ASSERT_EQ(g_flushes.size(), 2u);
  // First the temporary's bytes, before the rename...
  EXPECT_FALSE(g_flushes[0].folder);
  EXPECT_FALSE(g_flushes[0].target_new);
  // ...then the folder holding the renamed file.
  EXPECT_TRUE(g_flushes[1].folder);
  EXPECT_EQ(g_flushes[1].inode, inode_of(dir));
  EXPECT_TRUE(g_flushes[1].target_new);
}

TEST_F(FileReplace, AFailedFolderFlushIsAFailedSave) {
  g_target = dir / "qn.ini";
  g_new = "x";
  g_fail_folder = EIO;
  const Status s = replace_file(g_target, g_new);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), std::strerror(EIO));
  // A file system that cannot flush folders at all is no failure.
  g_fail_folder = EINVAL;
  EXPECT_TRUE(replace_file(g_target, g_new).ok());
}

TEST_F(FileReplace, ASaveInTheHomeRemovesOnlyOurStaleTemporaries) {
  fs::create_directory(dir / "rec");
  const std::vector<fs::path> ours = {dir / "qn.ini.tmp", dir / "qn-vode.ini.tmp", dir / "qn-hd.sco.tmp",
                                      dir / "rec" / "last.rec.tmp", dir / "rec" / "stage07.rec.tmp",
                                      dir / "rec" / "boss12.rec.tmp", dir / "rec" / "temp.rec.tmp"};
  for (const fs::path& p : ours) write_file(p, "left by a kill");
  // Names we never write, and a link under one of ours.
  const std::vector<fs::path> theirs = {dir / "notes.tmp", dir / "qn.sco.broken.tmp", dir / "rec" / "mine.rec.tmp",
                                        dir / "rec" / "stage7.rec.tmp", dir / "qn.ini.bak.tmp"};
  for (const fs::path& p : theirs) write_file(p, "the player's");
  write_file(dir / "victim", "precious");
  fs::create_symlink(dir / "victim", dir / "qn.sco.tmp.link");
  fs::remove(dir / "qn-hd.sco.tmp");
  fs::create_symlink(dir / "victim", dir / "qn-hd.sco.tmp");

  // Any file that is not one of the home's leaves them all.
  ASSERT_TRUE(replace_file(dir / "other.txt", "x").ok());
  for (const fs::path& p : ours) EXPECT_TRUE(fs::exists(fs::symlink_status(p))) << p;

  ASSERT_TRUE(replace_file(dir / "qn.sco", "scores").ok());
  for (const fs::path& p : ours) {
    if (p.filename() == "qn-hd.sco.tmp") continue;
    EXPECT_FALSE(fs::exists(p)) << p;
  }
  EXPECT_TRUE(fs::is_symlink(dir / "qn-hd.sco.tmp"));
  for (const fs::path& p : theirs) EXPECT_EQ(read_file(p), "the player's") << p;
  EXPECT_EQ(read_file(dir / "victim"), "precious");

  // A record's save clears the home's temporaries too.
  write_file(dir / "qn.ini.tmp", "left by a kill");
  ASSERT_TRUE(replace_file(dir / "rec" / "last.rec", "rec").ok());
  EXPECT_FALSE(fs::exists(dir / "qn.ini.tmp"));
}

TEST_F(FileReplace, ANewFileNeverReplacesOne) {
  g_target = dir / "copy";
  g_new = "first";
  EXPECT_EQ(write_new_file(g_target, g_new), NewFile::Written);
  EXPECT_EQ(read_file(g_target), "first");
  EXPECT_TRUE(g_flushes.back().folder);
  EXPECT_EQ(write_new_file(g_target, "second"), NewFile::Exists);
  EXPECT_EQ(read_file(g_target), "first");
  // A dangling link holds the name as well.
  fs::create_symlink(dir / "nowhere", dir / "link");
  EXPECT_EQ(write_new_file(dir / "link", "x"), NewFile::Exists);
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  std::string why;
  EXPECT_EQ(write_new_file(dir / "no" / "copy", "x", &why), NewFile::Failed);
  EXPECT_EQ(why, std::strerror(ENOENT));
  EXPECT_FALSE(fs::exists(replace_temp_path(g_target)));
}

}  // namespace
}  // namespace qn
