#include "shooter/data_import/import.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "shooter/data/file_bytes.h"
#include "shooter/data_import/search.h"

namespace qn {
namespace fs = std::filesystem;
namespace {

ImportError io(std::string text) { return ImportError{ImportError::Kind::Io, std::move(text)}; }

// Writes the part file created fresh: an old one (or a link planted in its
// place) is removed first and the new one is created exclusively.
std::optional<ImportError> write_part(const fs::path& part, const std::vector<std::uint8_t>& bytes) {
  if (::unlink(part.c_str()) != 0 && errno != ENOENT) return io(std::strerror(errno));
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return io(std::strerror(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      ::close(fd);
      ::unlink(part.c_str());
      return io(std::strerror(e));
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    const int e = errno;
    ::unlink(part.c_str());
    return io(std::strerror(e));
  }
  return std::nullopt;
}

}  // namespace

std::optional<ImportError> import_data_file(const fs::path& source, const fs::path& destination) {
  // The read is bounded and refuses non-regular files even where the
  // metadata cannot be read, so a FIFO or a device cannot hang the screen.
  FileRead r = read_file_bounded(source, kMaxDataFileBytes);
  switch (r.status) {
    case FileRead::Status::Ok: break;
    case FileRead::Status::NotRegular:
    case FileRead::Status::TooLarge: return ImportError{ImportError::Kind::NotDataFile, {}};
    case FileRead::Status::Failed: return ImportError{ImportError::Kind::Read, r.error};
  }
  auto decoded = decode_data_file(r.bytes);
  if (auto* e = std::get_if<ImportError>(&decoded)) return *e;
  const auto& bytes = std::get<std::vector<std::uint8_t>>(decoded);

  const fs::path parent = destination.parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) return io(ec.message());
  }
  fs::path part = destination;
  part.replace_extension("bin.part");
  if (auto e = write_part(part, bytes)) return e;
  if (::rename(part.c_str(), destination.c_str()) != 0) {
    const int e = errno;
    ::unlink(part.c_str());
    return io(std::strerror(e));
  }
  return std::nullopt;
}

}  // namespace qn
