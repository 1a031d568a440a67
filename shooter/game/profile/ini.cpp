/*
 * Reads, queries and rewrites an INI profile held in memory as ordered sections of entries.
 * Parsing fills the sections; a caller then selects a section by name, and the getters and setters
 * work on that selection. A set changes memory first and then rewrites the whole file, unless a
 * ProfileChanges object holds writing back until it is destroyed.
 */
#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/core/log.h"
#include "shooter/data/file_bytes.h"
#include "shooter/game/profile/profile.h"
#include "shooter/game/settings/file_replace.h"
#include "shooter/game/settings/text_fold.h"

namespace qn {
namespace {

// qn.ini holds a few dozen lines; anything far larger is not a profile.
constexpr std::uint64_t kIniMaxBytes = 4u << 20;

// Works on ASCII letters alone, whatever the locale, so bytes above 0x7F are compared as they
// stand.
char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Searches on through later sections of the same name when the first lacks the key, and the first
// match wins. The pointer leads into the profile's vectors, so it must not be kept across a set.
const ProfileEntry* find_entry(const Profile& p, std::string_view key) {
  if (!p.path || p.current_section.empty()) return nullptr;
  for (const ProfileSection& sec : p.sections) {
    if (!ini_names_equal(sec.name, p.current_section)) continue;
    for (const ProfileEntry& e : sec.entries) {
      if (ini_names_equal(e.key, key)) return &e;
    }
  }
  return nullptr;
}

// The start value 99 is above both letter and digit values, so a character that is no digit fails
// the base test. So does 9 in base 8.
int digit_value(char c, int base) {
  int v = 99;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v < base ? v : -1;
}

}  // namespace

bool ini_names_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// One trimming rule whatever else the file holds: Unicode white space where
// the bytes are UTF-8, never a byte that is not (a Shift_JIS value keeps its
// bytes), so a value reads back the same after any number of rewrites.
void parse_ini_text(Profile& p, std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trim_white_space(line);
    // Skipped lines are not stored, so comments, blank lines and lines without an equals sign are
    // gone after the next write.
    if (line.empty() || line.front() == ';') continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      p.sections.push_back(ProfileSection{std::string(trim_white_space(line.substr(1, line.size() - 2))), {}});
      continue;
    }
    // Only the first equals sign splits the line: "a=b=c" gives key "a" and value "b=c".
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    // Entries before any header go into a section without a name. The getters cannot reach it, but
    // it is written back as "[]" and parses the same again.
    if (p.sections.empty()) p.sections.push_back(ProfileSection{});
    p.sections.back().entries.push_back(ProfileEntry{std::string(trim_white_space(line.substr(0, eq))),
                                                     std::string(trim_white_space(line.substr(eq + 1)))});
  }
}

Profile parse_ini(const std::optional<std::filesystem::path>& path) {
  Profile p;
  p.path = path;
  if (!path) return p;
  const FileRead f = read_file_bounded(*path, kIniMaxBytes);
  if (f.status != FileRead::Status::Ok) {
    if (!f.missing) {
      p.unread = file_read_failure(f);
      log_warn(unread_file_warning(*path, p.unread));
    }
    return p;
  }
  parse_ini_text(p, std::string_view(reinterpret_cast<const char*>(f.bytes.data()), f.bytes.size()));
  return p;
}

std::string ini_text(const Profile& p) {
  std::string out;
  for (const ProfileSection& sec : p.sections) {
    out += '[';
    out += sec.name;
    out += "]\n";
    for (const ProfileEntry& e : sec.entries) {
      out += e.key;
      out += '=';
      out += e.value;
      out += '\n';
    }
  }
  return out;
}

void ini_set_section(Profile& p, std::string_view name) { p.current_section = std::string(name); }

// A key that is present with an empty value returns that empty value; the integer and boolean
// getters use the fallback there.
std::string ini_get_str(const Profile& p, std::string_view key, std::string_view fallback) {
  const ProfileEntry* e = find_entry(p, key);
  return e ? e->value : std::string(fallback);
}

std::int32_t ini_parse_int(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  s.remove_prefix(i);
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  // The sign is already removed, so "-0x1F" gives -31. "010" gives 8, "08" gives 0 because 8 ends
  // an octal number, and a lone "0" stays decimal.
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  } else if (s.size() >= 2 && s[0] == '0') {
    base = 8;
    s.remove_prefix(1);
  }
  constexpr std::uint64_t kHeld = 4294967296ull;
  std::uint64_t magnitude = 0;
  for (const char c : s) {
    const int d = digit_value(c, base);
    if (d < 0) break;
    // Holding the sum at 2^32 keeps the 64-bit arithmetic from overflowing on long digit strings,
    // yet lies beyond both 32-bit limits. So 9999999999 ends as 2147483647, and with a minus sign
    // as -2147483648.
    magnitude = std::min(magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d), kHeld);
  }
  const std::int64_t v = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

std::int32_t ini_get_int(const Profile& p, std::string_view key, std::int32_t fallback) {
  const ProfileEntry* e = find_entry(p, key);
  if (!e || e->value.empty()) return fallback;
  // Text without leading digits reads as 0 and does not bring back the fallback.
  return ini_parse_int(e->value);
}

bool ini_get_bool(const Profile& p, std::string_view key, bool fallback) {
  const ProfileEntry* e = find_entry(p, key);
  if (!e || e->value.empty()) return fallback;
  return e->value[0] != '0';
}

bool ini_write(Profile& p) {
  if (!p.path) return false;
  // Cleared before the attempt, so a failed write is not repeated when a hold ends. The values
  // stay in memory and go out with the next write that succeeds.
  p.unsaved = false;
  if (!p.unread.empty()) return false;
  const Status s = replace_file(*p.path, ini_text(p));
  if (!s.ok()) {
    log_warn("cannot write " + p.path->string() + ": " + s.error());
    return false;
  }
  return true;
}

void ini_set_str(Profile& p, std::string_view key, std::string_view value) {
  if (!p.path || p.current_section.empty()) return;
  // Takes the first section of that name even if a later duplicate holds the key. The new entry
  // then comes first in find_entry's search, so reads return the value just set.
  auto sec = std::find_if(p.sections.begin(), p.sections.end(),
                          [&](const ProfileSection& s) { return ini_names_equal(s.name, p.current_section); });
  if (sec == p.sections.end()) {
    p.sections.push_back(ProfileSection{p.current_section, {}});
    // push_back may move the sections, so the iterator has to be taken anew.
    sec = std::prev(p.sections.end());
  }
  auto e = std::find_if(sec->entries.begin(), sec->entries.end(),
                        [&](const ProfileEntry& x) { return ini_names_equal(x.key, key); });
  if (e == sec->entries.end()) {
    sec->entries.push_back(ProfileEntry{std::string(key), std::string(value)});
  } else {
    e->value = std::string(value);
  }
  if (p.write_holds > 0) {
    p.unsaved = true;
    return;
  }
  ini_write(p);
}

void ini_set_int(Profile& p, std::string_view key, std::int32_t value) { ini_set_str(p, key, std::to_string(value)); }

void ini_set_bool(Profile& p, std::string_view key, bool value) { ini_set_str(p, key, value ? "1" : "0"); }

ProfileChanges::ProfileChanges(Profile& profile) : profile_(profile) { ++profile_.write_holds; }

ProfileChanges::~ProfileChanges() {
  // Holds nest: with two alive, the inner one brings the count to 1 and writes nothing, and the
  // outer one writes. The test keeps the unsigned count from wrapping if a fresh profile was
  // assigned meanwhile.
  if (profile_.write_holds > 0) --profile_.write_holds;
  if (profile_.write_holds == 0 && profile_.unsaved) ini_write(profile_);
}

}  // namespace qn
