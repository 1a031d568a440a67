#pragma once
// Runs the built qnplus as a child process for the end-to-end tests.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include "tests/support/test_dirs.h"

extern char** environ;

namespace qn::test {

namespace fs = std::filesystem;

// Runs the built program with the given arguments and environment.
struct ProgramRun {
  int code = -1;
  std::string out, err;
};

// A run that outlives `hard_limit` seconds is killed and reported as code -1,
// so a program that never ends fails the test instead of hanging it. With
// `interrupt_after`, SIGINT is sent that many seconds after the start (with
// debug logs asked for, after the loop's start: a loaded machine can take
// longer than that to get there, and SIGINT before it kills); with
// `interrupt_when`, as soon as that file exists (a loaded machine takes its
// time to get there).
inline ProgramRun run_qnplus(const std::vector<std::string>& args, const std::vector<std::string>& env_extra,
                      const fs::path& dir, std::optional<double> interrupt_after = std::nullopt,
                      double hard_limit = 120, const fs::path& interrupt_when = {}) {
  ProgramRun r;
  const fs::path exe = build_dir() / "qnplus";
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
    // An extra of the same name (PATH with fake tools first) replaces it.
    bool replaced = false;
    for (const std::string& x : env_extra) replaced |= v.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0;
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
  const auto start = std::chrono::steady_clock::now();
  bool interrupted = false;
  bool debug_log = false;
  for (const std::string& x : env_extra) debug_log |= x == "QN_LOG=debug";
  std::optional<std::chrono::steady_clock::time_point> loop_start;
  if (!debug_log) loop_start = start;
  for (;;) {
    const pid_t got = ::waitpid(pid, &status, WNOHANG);
    if (got == pid) break;
    if (got < 0) return r;
    const auto now = std::chrono::steady_clock::now();
    const double t = std::chrono::duration<double>(now - start).count();
    if (!loop_start && interrupt_after) {
      std::ifstream in(err, std::ios::binary);
      const std::string text(std::istreambuf_iterator<char>(in), {});
      if (text.find("lifecycle: loop started") != std::string::npos) loop_start = now;
    }
    const bool due = interrupt_after && loop_start &&
                     std::chrono::duration<double>(now - *loop_start).count() >= *interrupt_after;
    const bool arrived = !interrupt_when.empty() && fs::exists(interrupt_when);
    if (!interrupted && (arrived || due)) {
      ::kill(pid, SIGINT);
      interrupted = true;
    }
    if (t >= hard_limit) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return r;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!WIFEXITED(status)) return r;
  r.code = WEXITSTATUS(status);
  const auto slurp = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  r.out = slurp(out);
  r.err = slurp(err);
  return r;
}


inline fs::path standin_data() {
  return build_dir() / "standin" / "data.bin";
}

inline std::string slurp_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace qn::test
