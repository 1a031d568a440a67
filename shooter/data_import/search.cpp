/*
 * Finds a usable data file in a few likely folders. Candidates are first gathered by name, type
 * and size without opening them, then sorted by preference, and then read and decoded one at a
 * time until one is accepted. A folder or file that cannot be examined is passed over without an
 * error. The result holds a path and not the decoded bytes, so an import has to read the file
 * again.
 */
#include "shooter/data_import/search.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <system_error>

#include "shooter/data/file_bytes.h"
#include "shooter/data_import/data_file.h"

namespace qn {
namespace fs = std::filesystem;
namespace {

bool valid_utf8(const std::string& s) {
  std::size_t i = 0;
  const auto* b = reinterpret_cast<const unsigned char*>(s.data());
  while (i < s.size()) {
    const unsigned char c = b[i];
    std::size_t n;
    // These bounds apply to the second byte only. They shut out overlong forms (after E0 and F0),
    // surrogates (after ED) and values above U+10FFFF (after F4): E0 80 80 fails because 80 is
    // below A0.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c < 0x80) { ++i; continue; }
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c == 0xE0) { n = 3; lo = 0xA0; }
    else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) n = 3;
    else if (c == 0xED) { n = 3; hi = 0x9F; }
    else if (c == 0xF0) { n = 4; lo = 0x90; }
    else if (c >= 0xF1 && c <= 0xF3) n = 4;
    else if (c == 0xF4) { n = 4; hi = 0x8F; }
    else return false;
    // A sequence cut off by the end of the string is refused before its missing bytes are read.
    if (s.size() - i < n) return false;
    for (std::size_t k = 1; k < n; ++k) {
      const unsigned char t = b[i + k];
      if (t < (k == 1 ? lo : 0x80) || t > (k == 1 ? hi : 0xBF)) return false;
    }
    i += n;
  }
  return true;
}

std::string lower_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A path that cannot be resolved, such as a missing folder, stands for itself.
fs::path canonical_or_same(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::canonical(p, ec);
  return ec ? p : c;
}

}  // namespace

std::vector<fs::path> data_search_dirs() {
  std::vector<fs::path> dirs;
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (!ec && !cwd.empty()) dirs.push_back(cwd);
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.has_parent_path()) dirs.push_back(exe.parent_path());
  const char* home = std::getenv("USERPROFILE");
  if (home == nullptr) home = std::getenv("HOME");
  // The folder need not exist, since the scan skips one it cannot open.
  if (home != nullptr) dirs.push_back(fs::path(home) / "Downloads");

  // Folders are compared in resolved form but returned as first spelled. If the program runs from
  // its own folder, that folder is searched once.
  std::vector<fs::path> out, seen;
  for (const fs::path& d : dirs) {
    fs::path c = canonical_or_same(d);
    if (std::find(seen.begin(), seen.end(), c) != seen.end()) continue;
    seen.push_back(std::move(c));
    out.push_back(d);
  }
  return out;
}

std::vector<fs::path> scan_data_candidates(const std::vector<fs::path>& folders) {
  std::vector<DataCandidate> found;
  for (const fs::path& folder : folders) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) continue;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      // A listing that fails midway ends this folder but keeps the candidates already found.
      if (ec) break;
      const fs::directory_entry& entry = *it;
      const std::string listed = entry.path().filename().string();
      if (!valid_utf8(listed)) continue;
      const std::string name = lower_ascii(listed);
      std::uint8_t kind;
      if (name == "data.bin") kind = 0;
      else if (name.size() >= 9 && name.starts_with("qn108") && name.ends_with(".zip")) kind = 1;
      else continue;
      std::error_code sec;
      const fs::file_status st = fs::symlink_status(entry.path(), sec);
      if (sec || !fs::is_regular_file(st)) continue;  // folders, links, devices
      const std::uintmax_t size = fs::file_size(entry.path(), sec);
      if (sec || size > kMaxDataFileBytes) continue;
      std::uint64_t time = 0;
      if (kind == 1) {
        const auto t = fs::last_write_time(entry.path(), sec);
        if (sec) continue;
        // Only the order matters; shift so that older than the clock's epoch still sorts.
        const auto ticks = t.time_since_epoch().count();
        // Flipping the top bit turns signed order into unsigned order: -1 becomes 2^63 - 1 and 0
        // becomes 2^63, so the earlier time stays smaller.
        time = static_cast<std::uint64_t>(ticks) ^ (1ull << 63);
      }
      found.push_back({time, kind, folder / listed});
    }
  }
  // Loose files come before archives, and archives run from newest to oldest. Loose files all have
  // time 0, so the stable sort leaves them in the order of the folders.
  std::stable_sort(found.begin(), found.end(), [](const DataCandidate& a, const DataCandidate& b) {
    if (a.kind != b.kind) return a.kind < b.kind;
    return a.time > b.time;
  });
  std::vector<fs::path> out;
  out.reserve(found.size());
  for (DataCandidate& c : found) out.push_back(std::move(c.path));
  return out;
}

std::optional<DataFile> probe_data_file(const fs::path& path) {
  FileRead r = read_file_bounded(path, kMaxDataFileBytes);
  if (r.status != FileRead::Status::Ok) return std::nullopt;
  if (!std::holds_alternative<std::vector<std::uint8_t>>(decode_data_file(r.bytes))) return std::nullopt;
  const bool is_zip = r.bytes.size() >= 2 && r.bytes[0] == 'P' && r.bytes[1] == 'K';
  return DataFile{is_zip, path};
}

std::optional<DataFile> find_data_file(const std::vector<fs::path>& folders) {
  // A candidate that fails to decode does not end the search, so a data.bin of the wrong version
  // cannot hide a good archive.
  for (const fs::path& p : scan_data_candidates(folders))
    if (auto f = probe_data_file(p)) return f;
  return std::nullopt;
}

}  // namespace qn
