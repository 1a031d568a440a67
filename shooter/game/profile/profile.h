#pragma once
// The older game's profile qn.ini: sections of key=value lines, kept in file
// order (duplicate sections stay separate), read once at start-up and
// rewritten whole when a value is set. Names compare ASCII case-blind.
// Values are bytes as read: the older game wrote Shift_JIS, which is kept
// as it is when the file is written back.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qn {

struct ProfileEntry {
  std::string key;
  std::string value;
};

struct ProfileSection {
  std::string name;
  std::vector<ProfileEntry> entries;
};

struct Profile {
  std::vector<ProfileSection> sections;
  std::string current_section;  // what the getters and setters address
  // None: inert (getters give their defaults, setters do nothing).
  std::optional<std::filesystem::path> path;
  // Why the file at path exists but was not read whole; while set, nothing
  // is written over it (sets change memory only).
  std::string unread;
  // While held, sets change memory only; the file is written once when the
  // last hold is released.
  std::uint32_t write_holds = 0;
  bool unsaved = false;
};

// Only A-Z and a-z fold; lengths must be equal.
bool ini_names_equal(std::string_view a, std::string_view b);

// Never fails: an unreadable or missing file gives an empty profile that
// keeps the path, so that a later set creates a missing one. A file that
// exists but cannot be read whole is marked unread, with one warning.
Profile parse_ini(const std::optional<std::filesystem::path>& path);
// Parses file bytes (a leading UTF-8 byte order mark is skipped).
void parse_ini_text(Profile& profile, std::string_view text);
// The file as a set writes it: "[name]\n" then "key=value\n" per entry.
std::string ini_text(const Profile& profile);

void ini_set_section(Profile& profile, std::string_view name);
std::string ini_get_str(const Profile& profile, std::string_view key, std::string_view fallback);
std::int32_t ini_get_int(const Profile& profile, std::string_view key, std::int32_t fallback);
// True for a non-empty value unless its first byte is the digit 0.
bool ini_get_bool(const Profile& profile, std::string_view key, bool fallback);
// The integer reading of a value: automatic base (0x hex, leading 0 octal),
// digits up to the first other character, clamped to 32 bits.
std::int32_t ini_parse_int(std::string_view value);

void ini_set_str(Profile& profile, std::string_view key, std::string_view value);
void ini_set_int(Profile& profile, std::string_view key, std::int32_t value);
void ini_set_bool(Profile& profile, std::string_view key, bool value);

// Writes the whole file now (temporary file, then rename); a failure is
// logged as "cannot write {path}: {reason}". False on failure, and for an
// unread file, which is left alone.
bool ini_write(Profile& profile);

// Groups sets into one write of the file, e.g. all keys of the options
// screen when it is left.
class ProfileChanges {
 public:
  explicit ProfileChanges(Profile& profile);
  ~ProfileChanges();
  ProfileChanges(const ProfileChanges&) = delete;
  ProfileChanges& operator=(const ProfileChanges&) = delete;

 private:
  Profile& profile_;
};

}  // namespace qn
