#include "shooter/game/hashlog/writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace qn {
namespace {

constexpr std::size_t kBufferSize = 8192;

struct LogFile {
  std::FILE* file = nullptr;
  std::unique_ptr<char[]> buffer;
  ~LogFile() {
    if (file) std::fclose(file);
  }
};

std::mutex g_mutex;
std::unique_ptr<LogFile> g_log;

}  // namespace

Status open_hash_log_file(const std::string& path) {
  auto log = std::make_unique<LogFile>();
  log->file = std::fopen(path.c_str(), "wb");
  if (!log->file) return make_error(path + ": " + std::strerror(errno));
  log->buffer = std::make_unique<char[]>(kBufferSize);
  std::setvbuf(log->file, log->buffer.get(), _IOFBF, kBufferSize);
  std::lock_guard<std::mutex> lock(g_mutex);
  g_log = std::move(log);
  return {};
}

void close_hash_log_file() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_log.reset();
}

bool hash_log_open() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_log != nullptr;
}

std::string format_hash_line(std::uint32_t frame, std::uint64_t hash) {
  char line[48];
  int n = std::snprintf(line, sizeof line, "%u %016llx\n", static_cast<unsigned>(frame),
                        static_cast<unsigned long long>(hash));
  return std::string(line, static_cast<std::size_t>(n));
}

void write_hash_line(std::uint32_t frame, std::uint64_t hash) {
  const std::string line = format_hash_line(frame, hash);
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_log) return;
  std::fwrite(line.data(), 1, line.size(), g_log->file);
  std::fflush(g_log->file);
}

}  // namespace qn
