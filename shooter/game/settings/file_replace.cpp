#include "shooter/game/settings/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace qn {
namespace {

namespace fs = std::filesystem;

SyncCall g_sync = ::fsync;

Error os_error(int err) { return make_error(std::strerror(err)); }

fs::path folder_of(const fs::path& target) {
  const fs::path parent = target.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// The rename is only as durable as the folder that holds it. A file system
// that cannot flush a folder says EINVAL: there is nothing more to do.
int sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int err = g_sync(fd) != 0 && errno != EINVAL ? errno : 0;
  ::close(fd);
  return err;
}

// Writes the bytes to a fresh temporary beside the target and flushes them;
// 0 or the error, with no temporary left behind on failure.
int write_temp(const fs::path& temp, std::string_view bytes) {
  // A leftover temporary (or anything planted under its name, a link
  // included) is removed, and the new one is created exclusively, so the
  // write never lands in a file someone else prepared.
  if (::unlink(temp.c_str()) != 0 && errno != ENOENT) return errno;
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return errno;
  const auto fail = [&](int err) {
    ::close(fd);
    ::unlink(temp.c_str());
    return err;
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  if (g_sync(fd) != 0) return fail(errno);
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return err;
  }
  return 0;
}

// The files the game keeps in its home folder; records live in rec/.
constexpr std::array<std::string_view, 4> kHomeFiles = {"qn.ini", "qn-vode.ini", "qn.sco", "qn-hd.sco"};

bool is_home_file(const std::string& name) {
  for (const std::string_view n : kHomeFiles) {
    if (name == n) return true;
  }
  return false;
}

bool two_digits(std::string_view s) { return s.size() == 2 && s[0] >= '0' && s[0] <= '9' && s[1] >= '0' && s[1] <= '9'; }

// temp.rec, last.rec, best.rec, stageNN.rec, bossNN.rec.
bool is_record_name(std::string_view name) {
  if (name.size() < 4 || name.substr(name.size() - 4) != ".rec") return false;
  const std::string_view stem = name.substr(0, name.size() - 4);
  if (stem == "temp" || stem == "last" || stem == "best") return true;
  if (stem.rfind("stage", 0) == 0) return two_digits(stem.substr(5));
  return stem.rfind("boss", 0) == 0 && two_digits(stem.substr(4));
}

// Only a plain file of ours under the exact temporary name of one of our
// files goes; links, folders and anything of another owner stay.
void remove_if_our_temp(const fs::path& temp) {
  struct stat st {};
  if (::lstat(temp.c_str(), &st) != 0) return;
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return;
  ::unlink(temp.c_str());
}

// The home folder of one of the game's own files, or empty for any other.
fs::path home_of(const fs::path& target) {
  const fs::path folder = folder_of(target);
  const std::string name = target.filename().string();
  if (is_home_file(name)) return folder;
  if (target.parent_path().filename() == "rec" && is_record_name(name)) return folder_of(target.parent_path());
  return {};
}

// A run killed between writing a temporary and renaming it leaves the
// temporary; the next save of any file in the home clears them all.
void remove_stale_temps(const fs::path& target) {
  const fs::path home = home_of(target);
  if (home.empty()) return;
  for (const std::string_view n : kHomeFiles) remove_if_our_temp(home / (std::string(n) + ".tmp"));
  std::error_code ec;
  for (fs::directory_iterator it(home / "rec", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() > 4 && name.ends_with(".tmp") && is_record_name(std::string_view(name).substr(0, name.size() - 4))) {
      remove_if_our_temp(it->path());
    }
  }
}

}  // namespace

SyncCall set_sync_call(SyncCall call) {
  const SyncCall before = g_sync;
  g_sync = call ? call : ::fsync;
  return before;
}

fs::path replace_temp_path(const fs::path& target) {
  fs::path temp = target;
  temp += ".tmp";
  return temp;
}

Status replace_file(const fs::path& target, std::string_view bytes) {
  const fs::path temp = replace_temp_path(target);
  if (const int err = write_temp(temp, bytes)) return os_error(err);
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return os_error(err);
  }
  // The new bytes are in place either way; a failed flush of the folder is
  // still a failed save, so the caller keeps what it could not make durable.
  const int err = sync_folder(folder_of(target));
  remove_stale_temps(target);
  if (err != 0) return os_error(err);
  return {};
}

NewFile write_new_file(const fs::path& target, std::string_view bytes, std::string* error) {
  const auto failed = [&](int err) {
    if (error) *error = std::strerror(err);
    return err == EEXIST ? NewFile::Exists : NewFile::Failed;
  };
  const fs::path temp = replace_temp_path(target);
  if (const int err = write_temp(temp, bytes)) return failed(err);
  // A link, unlike a rename, never replaces a file that is already there.
  const int linked = ::link(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
  ::unlink(temp.c_str());
  if (linked != 0) return failed(linked);
  if (const int err = sync_folder(folder_of(target))) return failed(err);
  return NewFile::Written;
}

}  // namespace qn
