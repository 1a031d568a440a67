// qn-vode.ini through a save and a load: a store made through the setters
// comes back with every entry the format can carry, and the typed setters'
// numbers read back as the same numbers.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "shooter/game/settings/settings.h"
#include "shooter/game/settings/text_fold.h"
#include "tests/fuzz/battle.h"
#include "tests/fuzz/props.h"

namespace qn::fuzz {
namespace {

namespace fs = std::filesystem;

bool trimmed(std::string_view t) { return trim_white_space(t) == t; }

// What the file can hold: the key "section.name" becomes a header line
// "[section]" and an entry line "name = value", which read back as that key
// and value only when nothing in them is a line break, blank at an end, an
// "=" in the name, or a comment or header once the line is read.
bool carried(const std::string& key, const std::string& value) {
  if (key.find('\n') != std::string::npos || value.find('\n') != std::string::npos) return false;
  const std::size_t dot = key.find('.');
  if (dot == 0) return false;  // an empty section cannot hold a dot
  const std::string_view k = key;
  const std::string_view section = dot == std::string::npos ? std::string_view() : k.substr(0, dot);
  const std::string_view name = dot == std::string::npos ? k : k.substr(dot + 1);
  if (!trimmed(section) || !trimmed(name) || !trimmed(value)) return false;
  if (name.find('=') != std::string_view::npos) return false;
  if (!name.empty() && (name[0] == '#' || name[0] == ';')) return false;
  return !(!name.empty() && name[0] == '[' && !value.empty() && value.back() == ']');
}

template <typename F>
bool same_number(F a, F b) {
  if (std::isnan(a)) return std::isnan(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

void settings_store(const std::uint8_t* d, std::size_t n) {
  Draw in{{d, n}};
  const std::uint32_t u = in.u32();
  const float f = in.f32();
  const double g = in.f64();
  const bool b = (in.u8() & 1) != 0;
  const fs::path dir = scratch_dir() / "settings";
  fs::create_directories(dir);
  Settings s;
  s.path = dir / "qn-vode.ini";
  fs::remove(*s.path);
  while (!in.empty()) {
    const std::string key = in.text(24);
    settings_set_str(s, key, in.text(24));
  }
  // Set last, so that no drawn key replaces them.
  settings_set_u32(s, "t.u32", u);
  settings_set_f32(s, "t.f32", f);
  settings_set_f64(s, "t.f64", g);
  settings_set_bool(s, "t.bool", b);
  if (!settings_save(s).ok()) property_broken("a store could not be saved");

  const Settings back = settings_load(*s.path);
  if (!back.unread.empty()) property_broken("a saved store was not read");
  std::map<std::string, std::string> want;
  for (const auto& [key, value] : s.key_values) {
    if (carried(key, value)) want[key] = value;
  }
  if (back.key_values != want) property_broken("the loaded store is not what the format carries");
  if (settings_get_u32(back, "t.u32", ~u) != u) property_broken("a u32 read back as another number");
  if (!same_number(settings_get_f32(back, "t.f32", 0.5f), f)) property_broken("an f32 read back as another number");
  if (!same_number(settings_get_f64(back, "t.f64", 0.5), g)) property_broken("an f64 read back as another number");
  if (settings_get_bool(back, "t.bool", !b) != b) property_broken("a flag read back otherwise");
  std::ifstream file(*s.path, std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(file), {});
  if (settings_text(back) != text) property_broken("a loaded store writes another text");
}

}  // namespace qn::fuzz
