/*
 * Launches the program with posix_spawn, its output going to two files in the given folder, waits
 * for it to end and reads the files back. The folder must exist beforehand, since the output files
 * are opened there. The wait has no time limit, so a program that does not end blocks the test.
 */
#pragma once
// Runs the built qnplus in a folder of its own: HOME is that folder (so the
// data search never sees the tester's Downloads), the program's own
// variables are dropped, and the caller may add variables (PATH for fake
// helpers, SDL drivers).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace qn::test {

struct QnplusRun {
  // Stays -1 when the start or the wait fails or a signal ends the program; out and err are then
  // left empty.
  int code = -1;
  std::string out, err;
};

inline std::filesystem::path build_dir() {
  const char* build = std::getenv("QN_BUILD_DIR");
  // Without the variable the program is looked for in the current working directory.
  return build ? build : ".";
}

inline QnplusRun run_qnplus_in(const std::filesystem::path& dir, const std::vector<std::string>& args,
                               const std::vector<std::string>& env_extra = {}) {
  namespace fs = std::filesystem;
  QnplusRun r;
  const fs::path exe = build_dir() / "qnplus";
  const fs::path out = dir / "stdout", err = dir / "stderr";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Truncating keeps a second run in the same folder from showing the first one's output.
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> argv_s = {exe.string()};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers refer to the strings in argv_s, which must stay unchanged until the spawn.
  for (std::string& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_s;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string v = *e;
    if (v.rfind("QN_DATA=", 0) == 0 || v.rfind("QN_HOME=", 0) == 0 || v.rfind("QN_LOG=", 0) == 0) continue;
    if (v.rfind("HOME=", 0) == 0 || v.rfind("USERPROFILE=", 0) == 0) continue;
    bool replaced = false;
    // Names are compared up to and including '=', so an extra PATH=... displaces the inherited
    // PATH but not a variable whose name merely begins with PATH.
    for (const std::string& x : env_extra) replaced |= v.substr(0, v.find('=') + 1) == x.substr(0, x.find('=') + 1);
    if (!replaced) env_s.push_back(v);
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

}  // namespace qn::test
