#include "shooter/game/settings/file_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace qn {
namespace {

Error os_error(int err) { return make_error(std::strerror(err)); }

}  // namespace

std::filesystem::path replace_temp_path(const std::filesystem::path& target) {
  std::filesystem::path temp = target;
  temp += ".tmp";
  return temp;
}

Status replace_file(const std::filesystem::path& target, std::string_view bytes) {
  const std::filesystem::path temp = replace_temp_path(target);
  // A leftover temporary (or anything planted under its name, a link
  // included) is removed, and the new one is created exclusively, so the
  // write never lands in a file someone else prepared.
  if (::unlink(temp.c_str()) != 0 && errno != ENOENT) return os_error(errno);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return os_error(errno);

  const auto fail = [&](int err) -> Status {
    ::close(fd);
    ::unlink(temp.c_str());
    return os_error(err);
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
  if (::fsync(fd) != 0) return fail(errno);
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return os_error(err);
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return os_error(err);
  }
  return {};
}

}  // namespace qn
