// Reading and writing score files (.sco): a header, then records at offset
// 12 + i * step, each a rule key and eight rows (and eight arena sizes in the
// HD file). Only the records walked to are looked at, so a damaged record
// further on costs nothing to the ones before it.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "shooter/data/file_bytes.h"
#include "shooter/game/score_table/score_table.h"
#include "shooter/game/settings/file_replace.h"

namespace qn {
namespace {

namespace fs = std::filesystem;

// A file of every rule key a player could reach stays far below this; a save
// never makes a file the next start could not read.
constexpr std::uint64_t kScoreFileMaxBytes = 16u << 20;
constexpr std::uint64_t kHeaderBytes = 12;
constexpr std::uint64_t kEntryBytes = 16;
constexpr std::uint64_t kEntriesBytes = kEntryBytes * kScoreRows;  // 128
constexpr std::uint64_t kSizesBytes = 4 * kScoreRows;              // 32
// Copies of broken files are kept under fresh names, this many at most.
constexpr int kBrokenCopies = 100;

using Bytes = std::vector<std::uint8_t>;

std::uint16_t get16(const Bytes& b, std::uint64_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::uint32_t get32(const Bytes& b, std::uint64_t at) {
  return static_cast<std::uint32_t>(get16(b, at)) | static_cast<std::uint32_t>(get16(b, at + 2)) << 16;
}
std::uint64_t get64(const Bytes& b, std::uint64_t at) {
  return static_cast<std::uint64_t>(get32(b, at)) | static_cast<std::uint64_t>(get32(b, at + 4)) << 32;
}
void set16(Bytes& b, std::uint64_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void set32(Bytes& b, std::uint64_t at, std::uint32_t v) {
  set16(b, at, static_cast<std::uint16_t>(v));
  set16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}
void set64(Bytes& b, std::uint64_t at, std::uint64_t v) {
  set32(b, at, static_cast<std::uint32_t>(v));
  set32(b, at + 4, static_cast<std::uint32_t>(v >> 32));
}
std::int64_t signed32(const Bytes& b, std::uint64_t at) { return static_cast<std::int32_t>(get32(b, at)); }

std::uint32_t record_size(bool hd) { return hd ? kScoreRecordHd : kScoreRecordClassic; }

Bytes record_bytes(const ScoreRecord& r, bool hd) {
  Bytes out(record_size(hd), 0);
  set64(out, 0, r.rule_key);
  for (std::size_t i = 0; i < kScoreRows; ++i) {
    const ScoreEntry& e = r.entries[i];
    const std::uint64_t at = 8 + i * kEntryBytes;
    set32(out, at, e.score);
    set32(out, at + 4, e.time);
    set16(out, at + 8, e.stage);
    set16(out, at + 10, e.dead);
    std::memcpy(out.data() + at + 12, e.name.data(), 3);
  }
  if (hd) {
    for (std::size_t i = 0; i < kScoreRows; ++i) {
      set16(out, 8 + kEntriesBytes + i * 4, r.arena_sizes[i].width);
      set16(out, 8 + kEntriesBytes + i * 4 + 2, r.arena_sizes[i].height);
    }
  }
  return out;
}

Bytes empty_file(bool hd) {
  Bytes out(kHeaderBytes, 0);
  set32(out, 0, kScoreMagic);
  set32(out, 8, record_size(hd));
  return out;
}

std::string_view bytes_view(const Bytes& b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

enum class Found { Yes, No, Broken };
struct Place {
  Found found = Found::No;
  std::uint64_t at = 0;
};

// Walks the records up to the one of the key. A record is broken only when
// it is reached and its key lies outside the file. Offsets grow (or shrink)
// by the step each record, so the walk ends within the file's size.
Place find_record(const Bytes& b, std::uint64_t key) {
  if (b.size() < kHeaderBytes || get32(b, 0) != kScoreMagic) return {Found::Broken};
  const std::int64_t count = signed32(b, 4);
  const std::int64_t step = signed32(b, 8);
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t at = static_cast<std::int64_t>(kHeaderBytes) + i * step;
    if (at < 0 || static_cast<std::uint64_t>(at) + 8 > b.size()) return {Found::Broken};
    if (get64(b, static_cast<std::uint64_t>(at)) == key) return {Found::Yes, static_cast<std::uint64_t>(at)};
    if (step == 0) break;  // every record is this one
  }
  return {Found::No};
}

// Puts one record into the file's bytes: over the record of its key, else
// after the last record. Empty, or why the file cannot take it.
std::string put_record(Bytes& b, const ScoreRecord& r, bool hd) {
  const Place p = find_record(b, r.rule_key);
  if (p.found == Found::Broken) return "score data is broken";
  const std::int64_t count = std::max<std::int64_t>(signed32(b, 4), 0);
  const std::int64_t step = signed32(b, 8);
  const Bytes rec = record_bytes(r, hd);
  const bool append = p.found == Found::No;
  // A record wider than the step would run into its neighbour.
  if (count + (append ? 1 : 0) > 1 && step < static_cast<std::int64_t>(rec.size())) {
    return "its records are " + std::to_string(step) + " bytes apart, too close for one of " +
           std::to_string(rec.size());
  }
  const std::uint64_t at = append ? kHeaderBytes + static_cast<std::uint64_t>(count * step) : p.at;
  if (at + rec.size() > kScoreFileMaxBytes) return "it would grow past 16 MiB";
  if (b.size() < at + rec.size()) b.resize(at + rec.size(), 0);
  std::copy(rec.begin(), rec.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
  if (append) set32(b, 4, static_cast<std::uint32_t>(count + 1));
  return {};
}

std::string read_failure(const FileRead& f) {
  switch (f.status) {
    case FileRead::Status::NotRegular: return "not a regular file";
    case FileRead::Status::TooLarge: return "larger than 16 MiB";
    default: return f.error;
  }
}

// The first free name of "<file>.broken", "<file>.broken.2", ...; the copy
// never replaces an earlier one.
bool keep_broken_copy(const fs::path& file, const Bytes& bytes, std::string& why) {
  for (int n = 1; n <= kBrokenCopies; ++n) {
    fs::path copy = file;
    copy += n == 1 ? std::string(".broken") : ".broken." + std::to_string(n);
    if (file_there(copy)) continue;
    switch (write_new_file(copy, bytes_view(bytes), &why)) {
      case NewFile::Written: return true;
      case NewFile::Exists: continue;
      case NewFile::Failed: return false;
    }
  }
  why = "every name for a copy is taken";
  return false;
}

// A broken file is replaced only once its bytes are kept beside it: a
// player's scores never vanish without a copy.
void reset_broken_from(ScoreTable& t, const Bytes* bytes) {
  log_warn("Score data was broken.");
  default_scores(t);
  if (!t.path) return;
  FileRead f;
  if (!bytes && file_there(*t.path)) {
    f = read_file_bounded(*t.path, kScoreFileMaxBytes);
    if (f.status != FileRead::Status::Ok) {
      log_warn("cannot keep a copy of " + t.path->string() + ": " + read_failure(f) + "; it is left as it is");
      return;
    }
    bytes = &f.bytes;
  }
  std::string why;
  if (bytes && !keep_broken_copy(*t.path, *bytes, why)) {
    log_warn("cannot keep a copy of " + t.path->string() + ": " + why + "; it is left as it is");
    return;
  }
  (void)write_score_file(t);
}

void take_record(ScoreTable& t, const ScoreRecord& r) {
  t.entries = r.entries;
  t.arena_sizes = t.hd ? r.arena_sizes : std::array<ArenaSize, kScoreRows>{};
}

const ScoreRecord* unsaved_record(const ScoreTable& t) {
  for (const ScoreRecord& r : t.unsaved) {
    if (r.rule_key == t.rule_key) return &r;
  }
  return nullptr;
}

void keep_unsaved(ScoreTable& t) {
  const ScoreRecord r = score_record(t);
  for (ScoreRecord& u : t.unsaved) {
    if (u.rule_key == r.rule_key) {
      u = r;
      return;
    }
  }
  t.unsaved.push_back(r);
}

bool load_from_file(ScoreTable& t) {
  FileRead f = read_file_bounded(*t.path, kScoreFileMaxBytes);
  if (f.status != FileRead::Status::Ok) {
    // A missing file is made by the next save; one that is there but
    // could not be read is left alone for the whole run.
    if (file_there(*t.path) && t.unreadable.empty()) {
      t.unreadable = read_failure(f);
      log_warn("cannot read " + t.path->string() + ": " + t.unreadable + "; scores are not saved in this run");
    }
    return false;
  }
  const Bytes& b = f.bytes;
  const Place p = find_record(b, t.rule_key);
  if (p.found == Found::No) return false;
  if (p.found == Found::Broken || p.at + 8 + kEntriesBytes > b.size()) {
    reset_broken_from(t, &b);
    return false;
  }
  for (std::size_t r = 0; r < kScoreRows; ++r) {
    const std::uint64_t e = p.at + 8 + r * kEntryBytes;
    ScoreEntry& x = t.entries[r];
    x.score = get32(b, e);
    x.time = get32(b, e + 4);
    x.stage = get16(b, e + 8);
    x.dead = get16(b, e + 10);
    std::memcpy(x.name.data(), b.data() + e + 12, 3);
    x.name[3] = 0;
  }
  if (t.hd) {
    const std::uint64_t s = p.at + 8 + kEntriesBytes;
    const bool whole = s + kSizesBytes <= b.size();
    for (std::size_t r = 0; r < kScoreRows; ++r) {
      t.arena_sizes[r] = whole ? ArenaSize{get16(b, s + r * 4), get16(b, s + r * 4 + 2)} : ArenaSize{};
    }
  }
  return true;
}

// The bytes to write: the file with the unsaved records and this table's
// record put in. Empty, or why nothing can be written.
std::string bytes_to_save(ScoreTable& t, Bytes& out) {
  if (!t.unreadable.empty()) return "file cannot be read (" + t.unreadable + ")";
  FileRead f = read_file_bounded(*t.path, kScoreFileMaxBytes);
  if (f.status == FileRead::Status::Ok) {
    out = std::move(f.bytes);
  } else if (!file_there(*t.path)) {
    out = empty_file(t.hd);
  } else {
    t.unreadable = read_failure(f);
    return "file cannot be read (" + t.unreadable + ")";
  }
  for (const ScoreRecord& u : t.unsaved) {
    if (u.rule_key == t.rule_key) continue;  // the table holds its newer rows
    if (std::string why = put_record(out, u, t.hd); !why.empty()) return why;
  }
  return put_record(out, score_record(t), t.hd);
}

}  // namespace

bool file_there(const fs::path& p) {
  struct stat st {};
  // Anything there, a dangling link included, is not a missing file; nor is
  // one whose folder cannot be looked into.
  return ::lstat(p.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}


ScoreRecord score_record(const ScoreTable& t) {
  ScoreRecord r{t.rule_key, t.entries, {}};
  if (t.hd) r.arena_sizes = t.arena_sizes;
  return r;
}

bool write_score_file(const ScoreTable& t) {
  if (!t.path || !t.unreadable.empty()) return false;
  Bytes out = empty_file(t.hd);
  (void)put_record(out, score_record(t), t.hd);
  const Status s = replace_file(*t.path, bytes_view(out));
  if (!s.ok()) {
    log_warn("cannot write " + t.path->string() + ": " + s.error());
    return false;
  }
  return true;
}

void reset_broken_scores(ScoreTable& t) { reset_broken_from(t, nullptr); }

bool load_scores(ScoreTable& t) {
  if (!t.path) return false;
  const bool loaded = load_from_file(t);
  // Rows whose save failed are newer than the file's.
  if (const ScoreRecord* u = unsaved_record(t)) {
    take_record(t, *u);
    return true;
  }
  return loaded;
}

bool save_scores(ScoreTable& t) {
  if (!t.path) return false;
  Bytes out;
  std::string why = bytes_to_save(t, out);
  if (why.empty()) {
    const Status s = replace_file(*t.path, bytes_view(out));
    if (s.ok()) {
      t.unsaved.clear();
      return true;
    }
    why = s.error();
  }
  log_warn("cannot write " + t.path->string() + ": " + why);
  keep_unsaved(t);
  return false;
}

}  // namespace qn
