#include "shooter/game/score_table/score_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/core/log.h"
#include "shooter/data/file_bytes.h"
#include "shooter/game/profile/profile.h"
#include "shooter/game/settings/file_replace.h"

namespace qn {
namespace {

namespace fs = std::filesystem;

// A file of every possible rule key would still be far below this.
constexpr std::uint64_t kScoreFileMaxBytes = 16u << 20;
constexpr std::size_t kHeaderBytes = 12;
constexpr std::size_t kEntryBytes = 16;
constexpr std::size_t kEntriesBytes = kEntryBytes * kScoreRows;  // 128
constexpr std::size_t kSizesBytes = 4 * kScoreRows;              // 32

using Bytes = std::vector<std::uint8_t>;

std::uint16_t get16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::uint32_t get32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(get16(b, at)) | static_cast<std::uint32_t>(get16(b, at + 2)) << 16;
}
std::uint64_t get64(const Bytes& b, std::size_t at) {
  return static_cast<std::uint64_t>(get32(b, at)) | static_cast<std::uint64_t>(get32(b, at + 4)) << 32;
}
void set16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void set32(Bytes& b, std::size_t at, std::uint32_t v) {
  set16(b, at, static_cast<std::uint16_t>(v));
  set16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}
void set64(Bytes& b, std::size_t at, std::uint64_t v) {
  set32(b, at, static_cast<std::uint32_t>(v));
  set32(b, at + 4, static_cast<std::uint32_t>(v >> 32));
}

std::uint32_t record_size(const ScoreTable& t) { return t.hd ? kScoreRecordHd : kScoreRecordClassic; }

Bytes record_bytes(const ScoreTable& t) {
  Bytes r(record_size(t), 0);
  set64(r, 0, t.rule_key);
  for (std::size_t i = 0; i < kScoreRows; ++i) {
    const ScoreEntry& e = t.entries[i];
    const std::size_t at = 8 + i * kEntryBytes;
    set32(r, at, e.score);
    set32(r, at + 4, e.time);
    set16(r, at + 8, e.stage);
    set16(r, at + 10, e.dead);
    std::memcpy(r.data() + at + 12, e.name.data(), 3);
  }
  if (t.hd) {
    for (std::size_t i = 0; i < kScoreRows; ++i) {
      set16(r, 8 + kEntriesBytes + i * 4, t.arena_sizes[i].width);
      set16(r, 8 + kEntriesBytes + i * 4 + 2, t.arena_sizes[i].height);
    }
  }
  return r;
}

// The records of a score file, checked before any is used: the record size
// must be the table's own, and every record must lie inside the file (the
// last one may end after its entries, without the HD sizes).
struct Layout {
  bool broken = false;
  std::uint64_t count = 0;
  std::uint64_t step = 0;
};

Layout read_layout(const Bytes& b, const ScoreTable& t) {
  Layout l;
  if (b.size() < kHeaderBytes || get32(b, 0) != kScoreMagic) return Layout{true};
  const std::int64_t count = static_cast<std::int32_t>(get32(b, 4));
  const std::int64_t step = static_cast<std::int32_t>(get32(b, 8));
  if (step != static_cast<std::int64_t>(record_size(t))) return Layout{true};
  l.step = static_cast<std::uint64_t>(step);
  if (count > 0) {
    l.count = static_cast<std::uint64_t>(count);
    const std::uint64_t needed = kHeaderBytes + (l.count - 1) * l.step + 8 + kEntriesBytes;
    if (needed > b.size()) return Layout{true};
  }
  return l;
}

std::string_view bytes_view(const Bytes& b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

fs::path broken_copy_path(const fs::path& p) {
  fs::path c = p;
  c += ".broken";
  return c;
}

void reset_broken_from(ScoreTable& t, const Bytes* bytes) {
  log_warn("Score data was broken.");
  // The broken file is kept beside, so no one's scores vanish without a copy.
  if (t.path) {
    FileRead f;
    if (!bytes) f = read_file_bounded(*t.path, kScoreFileMaxBytes);
    const Bytes* keep = bytes ? bytes : (f.status == FileRead::Status::Ok ? &f.bytes : nullptr);
    if (keep) {
      const fs::path copy = broken_copy_path(*t.path);
      const Status s = replace_file(copy, bytes_view(*keep));
      if (!s.ok()) log_warn("cannot write " + copy.string() + ": " + s.error());
    }
  }
  default_scores(t);
  (void)write_score_file(t);
}

bool file_exists(const fs::path& p) {
  std::error_code ec;
  // A file that cannot even be looked at counts as there: it is never
  // overwritten.
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

// A signed 64-bit decimal with an optional sign; anything else reads 0.
std::int64_t parse_i64(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return 0;
  std::uint64_t v = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return 0;
    const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    if (v > (static_cast<std::uint64_t>(INT64_MAX) + 1 - d) / 10) return 0;
    v = v * 10 + d;
  }
  if (negative) return v == static_cast<std::uint64_t>(INT64_MAX) + 1 ? INT64_MIN : -static_cast<std::int64_t>(v);
  return v > static_cast<std::uint64_t>(INT64_MAX) ? 0 : static_cast<std::int64_t>(v);
}

std::vector<std::string_view> fields(std::string_view s) {
  std::vector<std::string_view> out;
  const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && space(s[i])) ++i;
    const std::size_t start = i;
    while (i < s.size() && !space(s[i])) ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

std::uint16_t clamp_size(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 65535.0f) return 65535;
  return static_cast<std::uint16_t>(v);
}

std::string name_bytes(const ScoreEntry& e) {
  std::size_t n = 0;
  while (n < 3 && e.name[n] != 0) ++n;
  return std::string(e.name.data(), n);
}

}  // namespace

ScoreTable empty_score_table() { return ScoreTable{}; }

void default_scores(ScoreTable& t) {
  for (std::size_t i = 0; i < kScoreRows; ++i) {
    t.entries[i] = ScoreEntry{static_cast<std::uint32_t>(80000 - 10000 * i), 0, 1, 0, {'-', '-', '-', 0}};
    t.arena_sizes[i] = ArenaSize{};
  }
  t.new_entry = -1;
}

bool write_score_file(const ScoreTable& t) {
  if (!t.path) return false;
  Bytes out(kHeaderBytes, 0);
  set32(out, 0, kScoreMagic);
  set32(out, 4, 1);
  set32(out, 8, record_size(t));
  const Bytes r = record_bytes(t);
  out.insert(out.end(), r.begin(), r.end());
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
  FileRead f = read_file_bounded(*t.path, kScoreFileMaxBytes);
  if (f.status != FileRead::Status::Ok) return false;
  const Bytes& b = f.bytes;
  const Layout l = read_layout(b, t);
  if (l.broken) {
    reset_broken_from(t, &b);
    return false;
  }
  for (std::uint64_t i = 0; i < l.count; ++i) {
    const std::size_t at = static_cast<std::size_t>(kHeaderBytes + i * l.step);
    if (get64(b, at) != t.rule_key) continue;
    for (std::size_t r = 0; r < kScoreRows; ++r) {
      const std::size_t e = at + 8 + r * kEntryBytes;
      ScoreEntry& x = t.entries[r];
      x.score = get32(b, e);
      x.time = get32(b, e + 4);
      x.stage = get16(b, e + 8);
      x.dead = get16(b, e + 10);
      std::memcpy(x.name.data(), b.data() + e + 12, 3);
      x.name[3] = 0;
    }
    if (t.hd) {
      const std::size_t s = at + 8 + kEntriesBytes;
      const bool whole = s + kSizesBytes <= b.size();
      for (std::size_t r = 0; r < kScoreRows; ++r) {
        t.arena_sizes[r] = whole ? ArenaSize{get16(b, s + r * 4), get16(b, s + r * 4 + 2)} : ArenaSize{};
      }
    }
    return true;
  }
  return false;
}

bool save_scores(ScoreTable& t) {
  if (!t.path) return false;
  FileRead f = read_file_bounded(*t.path, kScoreFileMaxBytes);
  if (f.status != FileRead::Status::Ok) return false;
  Bytes& b = f.bytes;
  const Layout l = read_layout(b, t);
  if (l.broken) return false;
  std::uint64_t place = kHeaderBytes + l.count * l.step;
  bool append = true;
  for (std::uint64_t i = 0; i < l.count; ++i) {
    const std::uint64_t at = kHeaderBytes + i * l.step;
    if (get64(b, static_cast<std::size_t>(at)) == t.rule_key) {
      place = at;
      append = false;
      break;
    }
  }
  const Bytes r = record_bytes(t);
  const std::size_t end = static_cast<std::size_t>(place) + r.size();
  if (b.size() < end) b.resize(end, 0);
  std::memcpy(b.data() + place, r.data(), r.size());
  if (append) set32(b, 4, static_cast<std::uint32_t>(l.count + 1));
  const Status s = replace_file(*t.path, bytes_view(b));
  if (!s.ok()) {
    log_warn("cannot write " + t.path->string() + ": " + s.error());
    return false;
  }
  return true;
}

void import_old_scores(ScoreTable& t, const fs::path& path, Profile& profile) {
  t.path = path;
  t.rule_key = kDefaultRuleKey;
  if (!file_exists(path)) {
    ini_set_section(profile, "Score");
    for (int n = 1; n <= static_cast<int>(kScoreRows); ++n) {
      const std::string value = ini_get_str(profile, std::to_string(n), "");
      if (value.empty()) {
        default_scores(t);
        break;
      }
      const std::vector<std::string_view> f = fields(value);
      const auto field = [&](std::size_t i) { return i < f.size() ? parse_i64(f[i]) : 0; };
      ScoreEntry& e = t.entries[static_cast<std::size_t>(n - 1)];
      e.score = static_cast<std::uint32_t>(field(0));
      e.stage = static_cast<std::uint16_t>(field(1));
      e.dead = static_cast<std::uint16_t>(field(2));
      e.time = 0;
      const std::string name = ini_get_str(profile, std::to_string(n) + "name", "---");
      e.name = {};
      std::memcpy(e.name.data(), name.data(), std::min<std::size_t>(name.size(), 3));
    }
    if (!write_score_file(t)) t.path.reset();
  }
  // The kept rows come back when the rule key is loaded.
  default_scores(t);
}

void open_hd_scores(ScoreTable& t, const fs::path& path) {
  t.path = path;
  t.rule_key = kDefaultRuleKey;
  t.hd = true;
  default_scores(t);
  if (!file_exists(path) && !write_score_file(t)) t.path.reset();
}

void key_score_tables(std::array<ScoreTable, 2>& tables, std::uint64_t rule_key) {
  for (ScoreTable& t : tables) {
    t.rule_key = rule_key;
    if (!load_scores(t)) default_scores(t);
    t.new_entry = -1;
  }
}

void insert_score(ScoreTable& t, std::uint32_t score, std::uint32_t time, std::uint16_t stage, std::uint16_t dead,
                  const std::array<char, 4>& name, float arena_width, float arena_height) {
  t.arena_width = clamp_size(arena_width);
  t.arena_height = clamp_size(arena_height);
  if (score < t.entries[kScoreRows - 1].score) {
    t.new_entry = -1;
    return;
  }
  std::size_t p = 0;
  while (p < kScoreRows && t.entries[p].score > score) ++p;
  for (std::size_t i = kScoreRows - 1; i > p; --i) {
    t.entries[i] = t.entries[i - 1];
    t.arena_sizes[i] = t.arena_sizes[i - 1];
  }
  ScoreEntry e{score, time, stage, dead, name};
  e.name[3] = 0;
  t.entries[p] = e;
  if (t.hd) t.arena_sizes[p] = ArenaSize{t.arena_width, t.arena_height};
  t.new_entry = static_cast<std::int32_t>(p);
}

std::string score_name_text(const ScoreEntry& e) {
  std::string s = name_bytes(e);
  for (char& c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7F || c == '@') c = '?';
  }
  return s;
}

ScoreScreenText score_screen_text(const ScoreTable& t, bool hide_names) {
  static constexpr const char* kRanks[kScoreRows] = {"1ST", "2ND", "3RD", "4TH", "5TH", "6TH", "7TH", "8TH"};
  ScoreScreenText out;
  out.text = t.hd ? "   NAME SCORE      STG DEAD TIME     ARENA\n\n\n" : "   NAME SCORE      STG DEAD TIME\n\n\n";
  const bool marked = t.new_entry >= 0 && t.new_entry < static_cast<std::int32_t>(kScoreRows);
  for (std::size_t i = 0; i < kScoreRows; ++i) {
    const ScoreEntry& e = t.entries[i];
    const bool is_new = marked && static_cast<std::size_t>(t.new_entry) == i;
    if (is_new) out.text += "@@1";
    out.text += kRanks[i];
    out.text += ' ';
    std::string name = score_name_text(e);
    if (hide_names && name_bytes(e) != "---") name = "***";
    name.resize(3, ' ');
    out.text += name;
    char arena[32] = "";
    if (t.hd) {
      if (t.arena_sizes[i].width == 0) {
        std::snprintf(arena, sizeof arena, "      ---");
      } else {
        std::snprintf(arena, sizeof arena, "  %4uX%u", t.arena_sizes[i].width, t.arena_sizes[i].height);
      }
    }
    char row[128];
    std::snprintf(row, sizeof row, " %010u %3u %3u  %02u:%02u:%02u%s%s\n\n\n", e.score, static_cast<unsigned>(e.stage),
                  static_cast<unsigned>(e.dead), e.time / 3600, e.time % 3600 / 60, e.time % 60, arena,
                  is_new ? "@@0" : "");
    out.text += row;
  }
  out.visible_length = out.text.size() - (marked ? 6 : 0);
  return out;
}

}  // namespace qn
