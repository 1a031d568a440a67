/*
 * Trims, splits and lower-cases text held as UTF-8 bytes. Trimming and splitting decode one code
 * point at a time and test it against the Unicode white space set, while bytes that do not decode
 * count as text and are kept. Both return views into the caller's text, so that text has to
 * outlive them.
 */
#include "shooter/game/settings/text_fold.h"

#include <cstdint>
#include <optional>

namespace qn {
namespace {

bool is_white_space(std::uint32_t cp) {
  if (cp >= 0x09 && cp <= 0x0D) return true;
  switch (cp) {
    case 0x20: case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

// Decodes one code point at text[i]; its length goes to len. None when the
// bytes there are not a well-formed UTF-8 sequence.
std::optional<std::uint32_t> decode_at(std::string_view text, std::size_t i, std::size_t& len) {
  // i must be below the size, as byte(i) is read unchecked. len counts only with a result, since a
  // failed decode can leave it untouched or at the claimed length.
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  const std::uint8_t b0 = byte(i);
  std::uint32_t cp = 0;
  std::uint32_t min = 0;
  if (b0 < 0x80) {
    len = 1;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2; cp = b0 & 0x1F; min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3; cp = b0 & 0x0F; min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4; cp = b0 & 0x07; min = 0x10000;
  } else {
    return std::nullopt;
  }
  if (i + len > text.size()) return std::nullopt;
  for (std::size_t k = 1; k < len; ++k) {
    const std::uint8_t b = byte(i + k);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  // min refuses overlong forms: C0 A0 decodes to 0x20, below the 0x80 that two bytes require.
  // Surrogates are refused too.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return cp;
}

}  // namespace

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Bytes of 0x80 and above pass unchanged, so letters outside ASCII keep their case.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t len = 0;
    const auto cp = decode_at(text, begin, len);
    if (!cp || !is_white_space(*cp)) break;
    begin += len;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last sequence (at most 4 bytes).
    std::size_t start = end - 1;
    while (start > begin && end - start < 4 && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t len = 0;
    const auto cp = decode_at(text, start, len);
    // For a space followed by a lone 0x80, start lands on the space with length 1, short of end,
    // so trimming stops and the stray byte stays.
    if (!cp || start + len != end || !is_white_space(*cp)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = 0, i = 0;
  bool in_word = false;
  while (i < text.size()) {
    std::size_t len = 0;
    const auto cp = decode_at(text, i, len);
    if (!cp) len = 1;  // a stray byte belongs to a word
    const bool space = cp && is_white_space(*cp);
    // Only the first blank after a word closes it: in "ab  c" the push comes at i = 2, and "c" is
    // added after the loop.
    if (space && in_word) words.push_back(text.substr(start, i - start));
    if (!space && !in_word) start = i;
    in_word = !space;
    i += len;
  }
  if (in_word) words.push_back(text.substr(start));
  return words;
}

}  // namespace qn
