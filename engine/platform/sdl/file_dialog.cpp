// The open-file dialog. SDL 2 has none, so zenity shows it: started without
// a shell, its answer read from a non-blocking pipe each time the loop polls
// events, and reaped without waiting. No thread of our own.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

#include "engine/core/log.h"
#include "engine/platform/sdl/platform_state.h"

extern char** environ;

namespace qn {

namespace {

// A path longer than this is no answer of a file chooser.
constexpr std::size_t kMaxAnswer = 64 * 1024;

std::atomic<bool> g_dialog_busy{false};
std::mutex g_chosen_mutex;
std::vector<std::filesystem::path> g_chosen;

// "zip;bin" -> "*.zip *.bin"; "*" stays "*".
std::string zenity_patterns(std::string_view patterns) {
  std::string out;
  while (!patterns.empty()) {
    std::size_t cut = patterns.find(';');
    std::string_view p = patterns.substr(0, cut);
    patterns = cut == std::string_view::npos ? std::string_view{} : patterns.substr(cut + 1);
    if (p.empty()) continue;
    if (!out.empty()) out += ' ';
    if (p == "*") {
      out += '*';
    } else {
      out += "*.";
      out += p;
    }
  }
  return out;
}

void read_available(DialogProcess& d) {
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(d.fd, buf, sizeof buf);
    if (n > 0) {
      if (d.answer.size() + std::size_t(n) > kMaxAnswer) {
        d.too_long = true;
        d.answer.clear();
      } else if (!d.too_long) {
        d.answer.append(buf, std::size_t(n));
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return;  // empty for now (EAGAIN), closed, or failed
  }
}

void finish(DialogProcess& d, bool exited_ok) {
  if (d.fd >= 0) ::close(d.fd);
  std::string answer = std::move(d.answer);
  bool deliver = exited_ok && !d.too_long;
  d = DialogProcess{};
  if (!answer.empty() && answer.back() == '\n') answer.pop_back();
  if (deliver && !answer.empty()) {
    std::lock_guard lock(g_chosen_mutex);
    g_chosen.emplace_back(std::move(answer));
  }
  g_dialog_busy.store(false);
}

}  // namespace

void open_file_dialog(Platform& platform, std::string_view filter_name, std::string_view patterns) {
  if (g_dialog_busy.exchange(true)) return;
  DialogProcess& d = platform.state_->dialog;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    g_dialog_busy.store(false);
    return;
  }
  ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  std::string filter = "--file-filter=" + std::string(filter_name) + " | " + zenity_patterns(patterns);
  std::string all = "--file-filter=All files | *";
  std::string prog = "zenity", mode = "--file-selection";
  char* argv[] = {prog.data(), mode.data(), filter.data(), all.data(), nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  // GTK's chatter would mix into our log.
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, "zenity", &fa, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    log_info(std::string("file dialog unavailable: zenity: ") + std::strerror(rc));
    g_dialog_busy.store(false);
    return;
  }
  d.pid = pid;
  d.fd = fds[0];
}

void poll_dialog(DialogProcess& d) {
  if (d.pid <= 0) return;
  read_available(d);
  int status = 0;
  pid_t r = ::waitpid(d.pid, &status, WNOHANG);
  if (r == 0) return;  // still open
  if (r == d.pid) {
    read_available(d);  // what it wrote just before it ended
    finish(d, WIFEXITED(status) && WEXITSTATUS(status) == 0);
  } else if (errno != EINTR) {
    finish(d, false);  // reaped elsewhere: no answer to trust
  }
}

void end_dialog(DialogProcess& d) {
  if (d.pid <= 0) return;
  ::kill(d.pid, SIGTERM);
  int status = 0;
  while (::waitpid(d.pid, &status, 0) < 0 && errno == EINTR) {
  }
  finish(d, false);
}

bool file_dialog_open() { return g_dialog_busy.load(); }

std::vector<std::filesystem::path> take_chosen_files(Platform& platform) {
  std::vector<std::filesystem::path> out = std::move(platform.state_->dropped_files);
  platform.state_->dropped_files.clear();
  std::lock_guard lock(g_chosen_mutex);
  for (auto& p : g_chosen) out.push_back(std::move(p));
  g_chosen.clear();
  return out;
}

}  // namespace qn
