// qn.ini through one set: the file read, a value set, the file written and
// read again. Every other section and entry comes back byte for byte, and the
// file holds exactly the "[name]" and "key=value" lines of the profile.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shooter/game/profile/profile.h"
#include "shooter/game/settings/text_fold.h"
#include "tests/fuzz/battle.h"
#include "tests/fuzz/props.h"

namespace qn::fuzz {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool same(const std::vector<ProfileSection>& a, const std::vector<ProfileSection>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const ProfileSection& x, const ProfileSection& y) {
    return x.name == y.name &&
           std::equal(x.entries.begin(), x.entries.end(), y.entries.begin(), y.entries.end(),
                      [](const ProfileEntry& e, const ProfileEntry& f) { return e.key == f.key && e.value == f.value; });
  });
}

std::string serialised(const std::vector<ProfileSection>& sections) {
  std::string out;
  for (const ProfileSection& s : sections) {
    out += "[" + s.name + "]\n";
    for (const ProfileEntry& e : s.entries) out += e.key + "=" + e.value + "\n";
  }
  return out;
}

// Whether "key=value" reads back as one entry line: no line break, no "=" in
// the key, and not a comment or a section header once trimmed.
bool entry_line_reads_back(const std::string& key, const std::string& value) {
  if (key.find_first_of("=\n") != std::string::npos || value.find('\n') != std::string::npos) return false;
  const std::string line = key + "=" + value;
  const std::string_view t = trim_white_space(line);
  return t.front() != ';' && !(t.size() >= 2 && t.front() == '[' && t.back() == ']');
}

}  // namespace

void ini_rewrite(const std::uint8_t* d, std::size_t n) {
  Draw in{{d, n}};
  const std::string section = in.text(12), key = in.text(12), value = in.text(24);
  const std::string_view file = in.all();
  const fs::path dir = scratch_dir() / "ini";
  fs::create_directories(dir);
  const fs::path path = dir / "qn.ini";
  write_file(path, {reinterpret_cast<const std::uint8_t*>(file.data()), file.size()});

  Profile p = parse_ini(path);
  if (!p.unread.empty()) property_broken("a small profile was not read");
  // The set as the format describes it, made on a copy.
  std::vector<ProfileSection> want = p.sections;
  const auto named = [](std::string_view name) {
    return [name](const auto& x) { return ini_names_equal(x.name, name); };
  };
  auto sec = std::find_if(want.begin(), want.end(), named(section));
  const bool new_section = sec == want.end();
  if (new_section) sec = want.insert(want.end(), ProfileSection{section, {}});
  auto entry = std::find_if(sec->entries.begin(), sec->entries.end(),
                            [&](const ProfileEntry& e) { return ini_names_equal(e.key, key); });
  if (entry == sec->entries.end()) entry = sec->entries.insert(sec->entries.end(), ProfileEntry{key, value});
  entry->value = value;

  ini_set_section(p, section);
  ini_set_str(p, key, value);
  const std::string written = slurp(path);
  if (section.empty()) {
    if (written != file) property_broken("a set without a section wrote the file");
    return;
  }
  if (!same(p.sections, want)) property_broken("a set changed more than its entry");
  if (written != serialised(want)) property_broken("the file is not the profile's lines");

  // Read again: what was set comes back trimmed, all else as it was.
  if (section.find('\n') != std::string::npos || !entry_line_reads_back(entry->key, value)) return;
  if (new_section) sec->name = std::string(trim_white_space(sec->name));
  entry->key = std::string(trim_white_space(entry->key));
  entry->value = std::string(trim_white_space(entry->value));
  const Profile again = parse_ini(path);
  if (!same(again.sections, want)) property_broken("a rewritten profile reads back otherwise");
}

}  // namespace qn::fuzz
