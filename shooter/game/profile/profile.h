#pragma once
// The older game's profile qn.ini, as sections of key/value lines.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace qn {

struct ProfileSection {
  std::string name;
  std::vector<std::pair<std::string, std::string>> entries;  // in file order
};

struct Profile {
  std::filesystem::path path;  // empty until loaded
  std::vector<ProfileSection> sections;
};

}  // namespace qn
