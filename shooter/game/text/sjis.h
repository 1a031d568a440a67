#pragma once
// Unicode text to the Shift_JIS bytes the fonts are indexed by. Our own small
// table covers what the fonts can draw: ASCII, the katakana row and the few
// marks the kana font reaches through aliases. Anything else becomes "?".
#include <cstdint>
#include <string>
#include <string_view>

namespace qn {

// The Shift_JIS code of one code point (one byte below 0x80, else the
// big-endian pair); 0 when the table has no code for it.
std::uint16_t sjis_code(std::uint32_t code_point);

// UTF-8 to Shift_JIS. Invalid UTF-8 and characters outside the table give
// one "?" each, never a stray byte.
std::string to_sjis(std::string_view utf8);

}  // namespace qn
