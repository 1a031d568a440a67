/*
 * Finds a folder's music by trying a sequence, then Ogg, then WAV, and returns the first that
 * decodes. A candidate that fails leads on to the next; one that was read but not decoded is
 * logged. File reading is bounded, so an oversized file is refused rather than loaded.
 */
#include "engine/audio/bgm.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/audio/ogg.h"
#include "engine/audio/seq.h"
#include "engine/audio/wav.h"
#include "engine/core/log.h"

namespace qn {
Result<std::vector<std::uint8_t>> read_audio_file(const std::filesystem::path& path,
                                                  std::uint64_t max_bytes) {
  // Without O_NONBLOCK, opening a named pipe that has no writer would hang here, before the file
  // type check can refuse it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return make_error(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return make_error("not a regular file");
  }
  // Refuses by the reported size first, which also bounds the reserve below.
  if (static_cast<std::uint64_t>(st.st_size) > max_bytes) {
    ::close(fd);
    return make_error("file too large");
  }
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(st.st_size));
  std::uint8_t buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved because close may overwrite errno.
      const int e = errno;
      ::close(fd);
      return make_error(std::strerror(e));
    }
    if (n == 0) break;
    // The file may have grown since fstat, so the bound is checked again before each append;
    // exactly max_bytes is still accepted.
    if (out.size() + static_cast<std::size_t>(n) > max_bytes) {
      ::close(fd);
      return make_error("file too large");
    }
    out.insert(out.end(), buf, buf + n);
  }
  ::close(fd);
  return out;
}

namespace {

// Whether a regular file opens at path, without reading it: parse_seq reads
// a sequence under its own bound, far below the music's.
bool opens_as_regular_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return regular;
}

}  // namespace

std::optional<Music> load_bgm(const std::filesystem::path& folder) {
  const std::filesystem::path seq_path = folder / "bgm.seq";
  // Checked apart from parsing so that an absent sequence is passed over silently and only a
  // present but broken one is logged.
  if (opens_as_regular_file(seq_path)) {
    auto seq = parse_seq(seq_path);
    if (seq) return Music{std::move(seq).value()};
    log_warn(seq_path.string() + ": " + seq.error());
  }
  struct Candidate {
    const char* name;
    Result<Sound> (*decode)(std::span<const std::uint8_t>, std::uint8_t, std::uint64_t);
  };
  // The order is the preference: with both files present, the WAV is used only if the Ogg fails.
  const Candidate candidates[] = {{"bgm.ogg", decode_ogg}, {"bgm.wav", decode_wav}};
  for (const Candidate& c : candidates) {
    const std::filesystem::path path = folder / c.name;
    auto bytes = read_audio_file(path, kMaxMusicFileBytes);
    // Any read failure, a missing file or one over the limit alike, moves on without a log line.
    if (!bytes) continue;
    auto sound = c.decode(*bytes, 1, kMaxMusicFrames);
    if (!sound) {
      log_warn(path.string() + ": " + sound.error());
      continue;
    }
    return Music{std::move(sound).value()};
  }
  return std::nullopt;
}

}  // namespace qn
