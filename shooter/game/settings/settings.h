#pragma once
// The program's own key/value store and its file qn-vode.ini. Keys are
// "section.name" in lower case; values are text, read through typed getters
// that fall back to the caller's default.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/result.h"

namespace qn {

struct Settings {
  // Set for a store loaded from a file, even one that did not exist, so that
  // a later save creates it; none for a store made in memory.
  std::optional<std::filesystem::path> path;
  // Why the file at path exists but was not read whole; while set, saves
  // leave that file alone, so what could not be read is never lost.
  std::string unread;
  // Sorted byte by byte.
  std::map<std::string, std::string> key_values;
};

// Never fails: a missing, unreadable, oversized or non-regular file gives an
// empty store that still holds the path. One that exists is then marked
// unread, with one warning. Bytes that are not UTF-8 are kept as they are.
Settings settings_load(const std::filesystem::path& path);
// Adds the entries of a settings text; the last occurrence of a key wins.
void settings_parse(Settings& settings, std::string_view text);
// The whole file text as settings_save writes it. An entry that would not
// read back as itself (a line break, blanks around a name, "=" in a name, a
// name that reads as a comment or a section) is left out.
std::string settings_text(const Settings& settings);
// Replaces the file at the store's path (temporary file, then rename).
// A store without a path, or one whose file was not read, writes nothing and
// succeeds (the load has said why).
Status settings_save(const Settings& settings);

// Getters look the key up exactly as given.
std::optional<std::string> settings_get(const Settings& settings, std::string_view key);
std::uint32_t settings_get_u32(const Settings& settings, std::string_view key, std::uint32_t fallback);
float settings_get_f32(const Settings& settings, std::string_view key, float fallback);
double settings_get_f64(const Settings& settings, std::string_view key, double fallback);
bool settings_get_bool(const Settings& settings, std::string_view key, bool fallback);
// Every key "prefix.rest" in key order, as (rest, value).
std::vector<std::pair<std::string, std::string>> settings_section(const Settings& settings,
                                                                  std::string_view prefix);

// Setters fold the key to lower case and insert or replace; nothing is saved.
void settings_set_text(Settings& settings, std::string_view key, std::string value);
void settings_set_str(Settings& settings, std::string_view key, std::string_view value);
void settings_set_bool(Settings& settings, std::string_view key, bool value);
void settings_set_u32(Settings& settings, std::string_view key, std::uint32_t value);
void settings_set_f32(Settings& settings, std::string_view key, float value);
void settings_set_f64(Settings& settings, std::string_view key, double value);

// Reading accepts 1/on/yes/true and 0/off/no/false in any letter case.
std::optional<bool> parse_setting_bool(std::string_view text);

}  // namespace qn
