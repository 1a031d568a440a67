#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shooter/main/entry.h"

extern char** environ;

namespace qn {
namespace {
namespace fs = std::filesystem;

class EntryFiles : public testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "qn-entry-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  void write(const fs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
  }
  fs::path dir_;
};

TEST(EntryRoad, ChosenFromHeadlessDataAndScreenshot) {
  struct Case {
    bool headless, data, screenshot;
    Road want;
  };
  const Case cases[] = {
      {true, true, false, Road::HeadlessGame},       {true, true, true, Road::HeadlessGame},
      {true, false, false, Road::HeadlessGame},      {true, false, true, Road::HeadlessPicture},
      {false, false, false, Road::DataMissingWindow}, {false, false, true, Road::DataMissingWindow},
      {false, true, false, Road::WindowedGame},       {false, true, true, Road::WindowedGame},
  };
  for (const Case& c : cases) {
    LaunchOptions o;
    o.headless = c.headless;
    if (c.data) o.data = DataSource{DataKind::Loose, "data.bin"};
    if (c.screenshot) o.screenshot = "out.png";
    EXPECT_EQ(choose_road(o), c.want) << c.headless << c.data << c.screenshot;
  }
}

TEST_F(EntryFiles, HomeFolderJoinsTheSearchOnce) {
  const fs::path cwd = dir_ / "cwd", exe = dir_ / "exe", downloads = dir_ / "dl", home = dir_ / "home";
  for (const fs::path& p : {cwd, exe, downloads, home}) fs::create_directory(p);
  using L = std::vector<fs::path>;
  // After the working directory's entry.
  EXPECT_EQ(data_folders_with_home(home, {cwd, exe, downloads}, cwd), (L{cwd, home, exe, downloads}));
  // First when the working directory is not listed.
  EXPECT_EQ(data_folders_with_home(home, {exe, downloads}, cwd), (L{home, exe, downloads}));
  // Already listed under another spelling: unchanged, searched once.
  EXPECT_EQ(data_folders_with_home(cwd / "." / ".." / "cwd", {cwd, exe}, cwd), (L{cwd, exe}));
  EXPECT_EQ(data_folders_with_home(".", {fs::current_path()}, fs::current_path()), (L{fs::current_path()}));
  // A home that does not exist is compared as written.
  EXPECT_EQ(data_folders_with_home(dir_ / "nothing", {cwd}, cwd), (L{cwd, dir_ / "nothing"}));
  EXPECT_EQ(data_folders_with_home(home, {}, cwd), (L{home}));
}

TEST_F(EntryFiles, GivenArchiveIsTakenAsArchive) {
  write(dir_ / "qn108.zip", std::string("PK\x03\x04rest", 8));
  write(dir_ / "data.bin", "not an archive");
  write(dir_ / "one", "P");
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    DataKind want;
  };
  for (const Case& c : {Case{"qn108.zip", DataKind::Zip}, Case{"data.bin", DataKind::Loose},
                        Case{"one", DataKind::Loose}, Case{"missing", DataKind::Loose}, Case{"fifo", DataKind::Loose},
                        Case{".", DataKind::Loose}}) {
    DataSource d{DataKind::Loose, dir_ / c.name};
    classify_given_data(d);
    EXPECT_EQ(d.kind, c.want) << c.name;
    EXPECT_EQ(d.path, dir_ / c.name);
  }
}

TEST(EntryText, NoDataErrorNamesTheDownloadPage) {
  EXPECT_EQ(no_data_error_text(), "data.bin がオープンできません (no data.bin or qn108.zip found; get qn108.zip from " +
                                      std::string(kDownloadPage) + ")");
}

// Runs the built program with the given arguments and environment.
struct ProgramRun {
  int code = -1;
  std::string out, err;
};

ProgramRun run_qnplus(const std::vector<std::string>& args, const std::vector<std::string>& env_extra, const fs::path& dir) {
  ProgramRun r;
  const char* build = std::getenv("QN_BUILD_DIR");
  const fs::path exe = fs::path(build ? build : ".") / "qnplus";
  const fs::path out = dir / "stdout", err = dir / "stderr";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> argv_s = {exe.string()};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The test's own environment without the program's variables, plus extras.
  std::vector<std::string> env_s;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string v = *e;
    if (v.rfind("QN_DATA=", 0) == 0 || v.rfind("QN_HOME=", 0) == 0 || v.rfind("QN_LOG=", 0) == 0) continue;
    // The data search looks in the user's Downloads: keep the tester's out of it.
    if (v.rfind("HOME=", 0) == 0 || v.rfind("USERPROFILE=", 0) == 0) continue;
    env_s.push_back(v);
  }
  env_s.push_back("HOME=" + dir.string());
  env_s.insert(env_s.end(), env_extra.begin(), env_extra.end());
  std::vector<char*> envp;
  for (std::string& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return r;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return r;
  r.code = WEXITSTATUS(status);
  const auto slurp = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  r.out = slurp(out);
  r.err = slurp(err);
  return r;
}

TEST_F(EntryFiles, ProgramExitCodesAndOutput) {
  const std::string usage(usage_text()), version(version_line());
  const std::string no_data = "ERROR: " + no_data_error_text() + "\n";
  write(dir_ / "data.bin", "stand-in");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    int code;
    std::string out, err;  // "*" for any non-empty error line
  };
  const Case cases[] = {
      {{"--version"}, {}, 0, version, ""},
      {{"--version", "bad"}, {}, 0, version, ""},
      {{"bad", "--version"}, {}, 2, "", usage},
      {{"--size", "800X600"}, {}, 2, "", usage},
      {{"--frames"}, {}, 2, "", usage},
      {{"--headless"}, {}, 1, "", no_data},
      {{"--headless", "--screenshot", (dir_ / "x.png").string()}, {}, 1, "", no_data},
      {{}, {"QN_HOME=" + dir_.string()}, 1, "", no_data},
      {{"--headless"}, {"QN_DATA=" + (dir_ / "data.bin").string()}, 1, "", "*"},
      {{"--data", (dir_ / "data.bin").string()}, {}, 1, "", "*"},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& a : c.args) name += a + " ";
    SCOPED_TRACE(name);
    const ProgramRun r = run_qnplus(c.args, c.env, dir_);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, c.out);
    if (c.err == "*") {
      EXPECT_EQ(r.err.rfind("ERROR: ", 0), 0u) << r.err;
      EXPECT_NE(r.err, no_data);
    } else {
      EXPECT_EQ(r.err, c.err);
    }
  }
  EXPECT_FALSE(fs::exists(dir_ / "x.png"));
}

}  // namespace
}  // namespace qn
