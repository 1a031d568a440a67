/*
 * Reads a whole regular file into memory up to a byte limit and words the outcome for messages.
 * read_file_bounded checks type and size on the open descriptor, then reads to the end, closing
 * the descriptor on every path after a successful open. file_read_failure turns the result into
 * text that can serve as the reason in unread_file_warning.
 */
#include "shooter/data/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qn {

FileRead read_file_bounded(const std::filesystem::path& path, std::uint64_t max_bytes) {
  FileRead r;
  // O_NONBLOCK keeps open() of a FIFO from waiting for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // A path through a plain file names nothing either.
    r.missing = errno == ENOENT || errno == ENOTDIR;
    r.error = std::strerror(errno);
    return r;
  }
  struct stat st {};
  // Checking the descriptor rather than the path means the file examined is the one read. If fstat
  // fails, the loop below still enforces the limit.
  if (::fstat(fd, &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      ::close(fd);
      r.status = FileRead::Status::NotRegular;
      return r;
    }
    if (static_cast<std::uint64_t>(st.st_size) > max_bytes) {
      ::close(fd);
      r.status = FileRead::Status::TooLarge;
      return r;
    }
    r.bytes.reserve(static_cast<std::size_t>(st.st_size));
  }
  std::uint8_t buf[65536];
  for (;;) {
    // Never more than one byte past the limit, whatever the file claims.
    const std::uint64_t room = max_bytes + 1 - r.bytes.size();
    // With a limit of 10 and 10 bytes held, one more byte is asked for: getting it proves the file
    // too large, getting none proves an exact fit.
    const std::size_t want = room < sizeof buf ? static_cast<std::size_t>(room) : sizeof buf;
    const ssize_t n = ::read(fd, buf, want);
    if (n < 0) {
      // A signal interrupted the call before any data came, so the same read is tried again.
      if (errno == EINTR) continue;
      // The message is taken before close, which may change errno.
      r.error = std::strerror(errno);
      ::close(fd);
      r.bytes.clear();
      return r;
    }
    if (n == 0) break;
    // Still needed after the size check, since the file can grow while it is read.
    if (r.bytes.size() + static_cast<std::uint64_t>(n) > max_bytes) {
      ::close(fd);
      r.bytes.clear();
      r.status = FileRead::Status::TooLarge;
      return r;
    }
    r.bytes.insert(r.bytes.end(), buf, buf + n);
  }
  ::close(fd);
  r.status = FileRead::Status::Ok;
  return r;
}

std::string file_read_failure(const FileRead& read) {
  switch (read.status) {
    case FileRead::Status::Ok: return {};
    case FileRead::Status::NotRegular: return "not a regular file";
    case FileRead::Status::TooLarge: return "file too large";
    case FileRead::Status::Failed: break;
  }
  return read.error;
}

std::string unread_file_warning(const std::filesystem::path& path, const std::string& why) {
  return "cannot read " + path.string() + ": " + why + "; it is kept as it is and not written in this run";
}

}  // namespace qn
