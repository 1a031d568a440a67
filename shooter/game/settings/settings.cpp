/*
 * Moves settings between an ini-style text and a sorted map of lower-case "section.name" keys.
 * Loading reads the file with a size limit and feeds settings_parse; typed getters then parse the
 * stored text on each call, and setters put text into the map without touching the file.
 * settings_save rebuilds the whole file from the map, so comments and layout of the loaded file
 * are not kept. A load that fails on an existing file sets unread, and that mark later stops the
 * save.
 */
#include "shooter/game/settings/settings.h"

#include "engine/core/log.h"
#include "shooter/data/file_bytes.h"
#include "shooter/game/settings/file_replace.h"
#include "shooter/game/settings/number_text.h"
#include "shooter/game/settings/text_fold.h"

namespace qn {
namespace {

// Far beyond any real settings file; a larger file is not read at all.
constexpr std::size_t kMaxSettingsBytes = 1u << 20;

// Points into the map, so it holds only while that entry stays. Parser and setters store keys in
// lower case, so a key asked for with capitals misses them.
const std::string* find_value(const Settings& settings, std::string_view key) {
  const auto it = settings.key_values.find(std::string(key));
  return it == settings.key_values.end() ? nullptr : &it->second;
}

}  // namespace

void settings_parse(Settings& settings, std::string_view text) {
  std::string section;
  std::size_t pos = 0;
  // pos may equal the size, for an empty text or one ending in a line break, and substr allows
  // that; the last line then sets pos to size + 1, which ends the loop.
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    // Trimming also takes the carriage return of a CRLF line.
    const std::string_view line = trim_white_space(text.substr(pos, end - pos));
    pos = end + 1;

    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    // An empty "[]" clears the section, and keys after it get no prefix; settings_text depends on
    // this.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      section = ascii_lower(trim_white_space(line.substr(1, line.size() - 2)));
      continue;
    }
    // The first "=" splits, so "a = b=c" keeps "b=c" as its value.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string key = ascii_lower(trim_white_space(line.substr(0, eq)));
    std::string value(trim_white_space(line.substr(eq + 1)));
    if (!section.empty()) key = section + "." + key;
    settings.key_values[std::move(key)] = std::move(value);
  }
}

Settings settings_load(const std::filesystem::path& path) {
  Settings settings;
  settings.path = path;
  const FileRead f = read_file_bounded(path, kMaxSettingsBytes);
  if (f.status != FileRead::Status::Ok) {
    if (!f.missing) {
      settings.unread = file_read_failure(f);
      log_warn(unread_file_warning(path, settings.unread));
    }
    return settings;
  }
  std::string_view text(reinterpret_cast<const char*>(f.bytes.data()), f.bytes.size());
  // trim_white_space does not count the byte order mark as a blank, so left in place it would hide
  // a section header or comment on the first line.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  settings_parse(settings, text);
  return settings;
}

namespace {

// Whether the section line and the entry line read back as exactly this
// entry and nothing else: blanks around names, a name that reads as a
// comment or a section, an "=" in a name, a line break or upper case would
// not.
bool entry_survives(std::string_view key, std::string_view value, std::string_view section, std::string_view name) {
  // Same layout as settings_text writes; the two have to change together. A value with a line
  // break comes back cut at the break and is refused.
  std::string lines = "[";
  lines += section;
  lines += "]\n";
  lines += name;
  lines += " = ";
  lines += value;
  lines += '\n';
  Settings probe;
  settings_parse(probe, lines);
  return probe.key_values.size() == 1 && probe.key_values.begin()->first == key &&
         probe.key_values.begin()->second == value;
}

}  // namespace

std::string settings_text(const Settings& settings) {
  std::string text = "# Quenvar+ engine settings.\n";
  std::string_view previous;
  for (const auto& [key, value] : settings.key_values) {
    const std::string_view k = key;
    const std::size_t dot = k.find('.');
    const std::string_view section = dot == std::string_view::npos ? std::string_view() : k.substr(0, dot);
    const std::string_view name = dot == std::string_view::npos ? k : k.substr(dot + 1);
    if (!entry_survives(key, value, section, name)) continue;
    // Sorting keeps a section's keys together, so one header serves them all. A key without a
    // section that sorts after "[input]" entries gets "[]" to return to the top level.
    if (section != previous) {
      text += "\n[";
      text += section;
      text += "]\n";
      previous = section;
    }
    text += name;
    text += " = ";
    text += value;
    text += '\n';
  }
  return text;
}

Status settings_save(const Settings& settings) {
  if (!settings.path || !settings.unread.empty()) return {};
  return replace_file(*settings.path, settings_text(settings));
}

std::optional<std::string> settings_get(const Settings& settings, std::string_view key) {
  const std::string* value = find_value(settings, key);
  if (value == nullptr) return std::nullopt;
  return *value;
}

// A missing key and a text that does not parse, such as "-1" here, both give the fallback.
std::uint32_t settings_get_u32(const Settings& settings, std::string_view key, std::uint32_t fallback) {
  const std::string* value = find_value(settings, key);
  if (value == nullptr) return fallback;
  return parse_u32(*value).value_or(fallback);
}

float settings_get_f32(const Settings& settings, std::string_view key, float fallback) {
  const std::string* value = find_value(settings, key);
  if (value == nullptr) return fallback;
  return parse_f32(*value).value_or(fallback);
}

double settings_get_f64(const Settings& settings, std::string_view key, double fallback) {
  const std::string* value = find_value(settings, key);
  if (value == nullptr) return fallback;
  return parse_f64(*value).value_or(fallback);
}

std::optional<bool> parse_setting_bool(std::string_view text) {
  const std::string v = ascii_lower(text);
  if (v == "1" || v == "on" || v == "yes" || v == "true") return true;
  if (v == "0" || v == "off" || v == "no" || v == "false") return false;
  return std::nullopt;
}

bool settings_get_bool(const Settings& settings, std::string_view key, bool fallback) {
  const std::string* value = find_value(settings, key);
  if (value == nullptr) return fallback;
  return parse_setting_bool(*value).value_or(fallback);
}

std::vector<std::pair<std::string, std::string>> settings_section(const Settings& settings,
                                                                  std::string_view prefix) {
  std::vector<std::pair<std::string, std::string>> out;
  std::string start(prefix);
  start += '.';
  // Starts at the first key not below "prefix." and stops at the first without it, as matching
  // keys are adjacent. The dot keeps "input2.x" out of section "input".
  for (auto it = settings.key_values.lower_bound(start); it != settings.key_values.end(); ++it) {
    if (it->first.compare(0, start.size(), start) != 0) break;
    out.emplace_back(it->first.substr(start.size()), it->second);
  }
  return out;
}

void settings_set_text(Settings& settings, std::string_view key, std::string value) {
  // The other setters end here, so folding the key in this one place covers them all.
  settings.key_values[ascii_lower(key)] = std::move(value);
}

void settings_set_str(Settings& settings, std::string_view key, std::string_view value) {
  settings_set_text(settings, key, std::string(value));
}

void settings_set_bool(Settings& settings, std::string_view key, bool value) {
  settings_set_text(settings, key, value ? "true" : "false");
}

void settings_set_u32(Settings& settings, std::string_view key, std::uint32_t value) {
  settings_set_text(settings, key, std::to_string(value));
}

void settings_set_f32(Settings& settings, std::string_view key, float value) {
  settings_set_text(settings, key, format_f32(value));
}

void settings_set_f64(Settings& settings, std::string_view key, double value) {
  settings_set_text(settings, key, format_f64(value));
}

}  // namespace qn
