/*
 * Keeps the high-score rows of one rule key in memory, from start-up to the text of the score
 * screen. At start-up a table gets its path, and a file if none exists, through import_old_scores
 * or open_hd_scores. key_score_tables then sets the rule key and loads that key's rows, which has
 * to happen before a finished run is entered. insert_score relies on the rows running from highest
 * to lowest score and keeps them so. It leaves the row it made in new_entry, which
 * score_screen_text reads to colour that row.
 */
#include "shooter/game/score_table/score_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <system_error>
#include <vector>

#include "shooter/game/profile/profile.h"

namespace qn {
namespace {

namespace fs = std::filesystem;

// A signed 64-bit decimal with an optional sign; anything else reads 0.
std::int64_t parse_i64(std::string_view s) {
  // The sign is taken off first and the digits are gathered unsigned, so that the magnitude of
  // INT64_MIN, one more than INT64_MAX, can be held on the way.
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
    // Tests before multiplying that v * 10 + d stays within 2^63. With v = 922337203685477580 a
    // next digit 8 passes, while 9 lowers the limit to 922337203685477579 and the text reads 0.
    if (v > (static_cast<std::uint64_t>(INT64_MAX) + 1 - d) / 10) return 0;
    v = v * 10 + d;
  }
  // A magnitude of exactly 2^63 is valid only with a minus sign, and is returned directly because
  // negating it as a signed value would overflow.
  if (negative) return v == static_cast<std::uint64_t>(INT64_MAX) + 1 ? INT64_MIN : -static_cast<std::int64_t>(v);
  return v > static_cast<std::uint64_t>(INT64_MAX) ? 0 : static_cast<std::int64_t>(v);
}

// Splits at runs of blanks, so no field is empty. The views point into the caller's text, which
// must outlive them.
std::vector<std::string_view> fields(std::string_view s) {
  std::vector<std::string_view> out;
  const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && space(s[i])) ++i;
    const std::size_t start = i;
    while (i < s.size() && !space(s[i])) ++i;
    // After trailing blanks both indexes stand at the end, and nothing is added.
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

std::uint16_t clamp_size(float v) {
  // Written as a negated comparison so that NaN gives 0 too. The two tests come before the cast
  // because converting a float outside the target's range is undefined.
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
    // Row 0 gets 80000 and row 7 gets 80000 - 70000 = 10000, so the rows start out in the falling
    // order insert_score needs.
    t.entries[i] = ScoreEntry{static_cast<std::uint32_t>(80000 - 10000 * i), 0, 1, 0, {'-', '-', '-', 0}};
    t.arena_sizes[i] = ArenaSize{};
  }
  t.new_entry = -1;
}

void import_old_scores(ScoreTable& t, const fs::path& path, Profile& profile) {
  t.path = path;
  t.rule_key = kDefaultRuleKey;
  const bool exists = file_there(path);
  if (!exists && !profile.unread.empty()) {
    // The old scores are in a profile this run could not read: a file made
    // now would hide them from every later run, so none is made or saved
    // (the profile's own warning says why).
    t.unreadable = "the older profile's scores are not imported yet: " + profile.unread;
  } else if (!exists) {
    // The reads below name only a key, so the section is chosen first.
    ini_set_section(profile, "Score");
    for (int n = 1; n <= static_cast<int>(kScoreRows); ++n) {
      const std::string value = ini_get_str(profile, std::to_string(n), "");
      // One missing row discards the whole import: even if rows 1 to 4 were read, an empty row 5
      // puts the defaults in all eight.
      if (value.empty()) {
        default_scores(t);
        break;
      }
      const std::vector<std::string_view> f = fields(value);
      // A row with too few fields is accepted, and the absent ones read 0.
      const auto field = [&](std::size_t i) { return i < f.size() ? parse_i64(f[i]) : 0; };
      ScoreEntry& e = t.entries[static_cast<std::size_t>(n - 1)];
      e.score = static_cast<std::uint32_t>(field(0));
      e.stage = static_cast<std::uint16_t>(field(1));
      e.dead = static_cast<std::uint16_t>(field(2));
      e.time = 0;
      const std::string name = ini_get_str(profile, std::to_string(n) + "name", "---");
      // Zeroing the name first leaves the fourth byte, and those after a shorter name, zero once
      // at most three are copied.
      e.name = {};
      std::memcpy(e.name.data(), name.data(), std::min<std::size_t>(name.size(), 3));
    }
    // The file is made by the next save that can; these rows go in then.
    if (!write_score_file(t)) t.unsaved.push_back(score_record(t));
  }
  // The kept rows come back when the rule key is loaded.
  default_scores(t);
}

void open_hd_scores(ScoreTable& t, const fs::path& path) {
  t.path = path;
  t.rule_key = kDefaultRuleKey;
  t.hd = true;
  // The rows must be set before the write below, since they are what the new file or the unsaved
  // record holds.
  default_scores(t);
  if (!file_there(path) && !write_score_file(t)) t.unsaved.push_back(score_record(t));
}

void key_score_tables(std::array<ScoreTable, 2>& tables, std::uint64_t rule_key) {
  for (ScoreTable& t : tables) {
    // The key comes first because load_scores looks for the record of the table's current key.
    t.rule_key = rule_key;
    if (!load_scores(t)) default_scores(t);
    t.new_entry = -1;
  }
}

void insert_score(ScoreTable& t, std::uint32_t score, std::uint32_t time, std::uint16_t stage, std::uint16_t dead,
                  const std::array<char, 4>& name, float arena_width, float arena_height) {
  // The arena size is kept in the table even when the score is too low to enter.
  t.arena_width = clamp_size(arena_width);
  t.arena_height = clamp_size(arena_height);
  if (score < t.entries[kScoreRows - 1].score) {
    t.new_entry = -1;
    return;
  }
  // The score is at least the last row's, so the search stops at row 7 or earlier. In the default
  // table 70000 stops at row 1: the older 70000 moves to row 2 and the 10000 row drops out.
  std::size_t p = 0;
  while (p < kScoreRows && t.entries[p].score > score) ++p;
  // Runs from the bottom up so that each row is copied before it is overwritten; sizes move with
  // their entries.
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
    // Tests the stored bytes, so placeholder rows keep "---" and only other names are starred.
    if (hide_names && name_bytes(e) != "---") name = "***";
    // Shorter names are padded to three characters to keep the columns aligned.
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
    // The time is split as hours, minutes and seconds: 3725 prints as 01:02:05.
    std::snprintf(row, sizeof row, " %010u %3u %3u  %02u:%02u:%02u%s%s\n\n\n", e.score, static_cast<unsigned>(e.stage),
                  static_cast<unsigned>(e.dead), e.time / 3600, e.time % 3600 / 60, e.time % 60, arena,
                  is_new ? "@@0" : "");
    out.text += row;
  }
  // The marked row carries "@@1" and "@@0", three bytes each, which take no room on the screen.
  out.visible_length = out.text.size() - (marked ? 6 : 0);
  return out;
}

}  // namespace qn
