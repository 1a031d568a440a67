// The desktop services SDL 2 lacks or does not report well: opening a URL
// and the local time zone.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "engine/platform/sdl/platform.h"
#include "engine/platform/sdl/platform_state.h"

extern char** environ;

namespace qn {

namespace {

// Openers still running (some wait for the browser); reaped when done.
std::mutex g_openers_mutex;
std::vector<pid_t> g_openers;

}  // namespace

void reap_url_openers() {
  std::lock_guard lock(g_openers_mutex);
  std::erase_if(g_openers, [](pid_t pid) {
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    return r != 0;  // done, or not ours to wait for any more
  });
}

Status open_url(std::string_view url) {
  // SDL 2's SDL_OpenURL reports success even without an opener; starting
  // xdg-open ourselves (no shell) tells us whether it ran.
  if (url.empty()) return make_error("no URL to open");
  if (url.front() == '-') return make_error("not a URL: " + std::string(url));
  reap_url_openers();
  std::string prog = "xdg-open", arg(url);
  char* argv[] = {prog.data(), arg.data(), nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, "xdg-open", &fa, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return make_error(std::string("xdg-open: ") + std::strerror(rc));
  std::lock_guard lock(g_openers_mutex);
  g_openers.push_back(pid);
  return {};
}

std::int32_t local_utc_offset() {
  std::time_t now = std::time(nullptr);
  if (now == std::time_t(-1)) return 0;
  ::tzset();  // localtime_r need not read TZ again by itself
  std::tm local{};
  if (!::localtime_r(&now, &local)) return 0;
  return std::int32_t(local.tm_gmtoff);
}

}  // namespace qn
