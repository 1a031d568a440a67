/*
 * Keeps a temporary file open from the start of a job to its end, with fd_ as the state: 0 or more
 * means the temporary is still this object's to write and remove, -1 means it was committed,
 * failed or moved away. open creates it, commit fills and renames it, and the destructor cleans up
 * when commit never ran.
 */
#include "shooter/main/perf_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "shooter/game/settings/file_replace.h"

namespace qn {

namespace {

Error path_error(const std::filesystem::path& path, int err) {
  return make_error(path.string() + ": " + std::strerror(err));
}

}  // namespace

PerfOutput::PerfOutput(std::filesystem::path target, std::filesystem::path temp, int fd)
    : target_(std::move(target)), temp_(std::move(temp)), fd_(fd) {}

// The source is left with -1, so only one of the two objects closes and unlinks.
PerfOutput::PerfOutput(PerfOutput&& other) noexcept
    : target_(std::move(other.target_)), temp_(std::move(other.temp_)), fd_(std::exchange(other.fd_, -1)) {}

PerfOutput::~PerfOutput() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(temp_.c_str());
}

Result<PerfOutput> PerfOutput::open(const std::filesystem::path& target) {
  // The rename at the end could never replace a folder.
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return path_error(target, EISDIR);
  const std::filesystem::path temp = replace_temp_path(target);
  // As every file the program writes: a leftover temporary (or anything
  // planted under its name) goes, and a fresh one is made exclusively.
  if (::unlink(temp.c_str()) != 0 && errno != ENOENT) return path_error(target, errno);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return path_error(target, errno);
  return PerfOutput(target, temp, fd);
}

// Taking errno as an argument saves it before close and unlink can overwrite it. Setting fd_ to -1
// keeps the destructor from closing the descriptor again.
Status PerfOutput::fail(int err) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ::unlink(temp_.c_str());
  return path_error(target_, err);
}

Status PerfOutput::commit(std::string_view bytes) {
  // A second commit, or one on a moved-from object, ends here with EBADF.
  if (fd_ < 0) return path_error(target_, EBADF);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    // A short write is carried on: 4 of 10 bytes written leaves 6 to send from offset 4.
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd_) != 0) return fail(errno);
  // From here the destructor no longer cleans up, so both failures below unlink the temporary
  // themselves.
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp_.c_str());
    return path_error(target_, err);
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp_.c_str());
    return path_error(target_, err);
  }
  return {};
}

}  // namespace qn
