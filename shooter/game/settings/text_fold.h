#pragma once
// Small text helpers shared by the settings file and the command line.
#include <string>
#include <string_view>
#include <vector>

namespace qn {

// A to Z become a to z; every other byte stays.
std::string ascii_lower(std::string_view text);

// Strips Unicode white space (blank, tab, CR, LF, VT, FF, next line,
// no-break space, ideographic space and the rest of the White_Space set) from
// both ends. Bytes that are not valid UTF-8 are never stripped.
std::string_view trim_white_space(std::string_view text);

// The words of a text separated by runs of Unicode white space.
std::vector<std::string_view> split_white_space(std::string_view text);

}  // namespace qn
