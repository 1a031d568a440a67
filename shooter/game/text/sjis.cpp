#include "shooter/game/text/sjis.h"

namespace qn {

std::uint16_t sjis_code(std::uint32_t cp) {
  if (cp < 0x80) return static_cast<std::uint16_t>(cp);
  if (cp >= 0x30A1 && cp <= 0x30F6) {
    // The katakana row: 0x8340 on, skipping 0x837F, which is no character.
    const std::uint32_t i = cp - 0x30A1;
    return static_cast<std::uint16_t>(0x8340 + i + (0x8340 + i >= 0x837F ? 1 : 0));
  }
  switch (cp) {
    case 0x3000: return 0x8140;  // ideographic space
    case 0x30FC: return 0x815B;  // prolonged sound mark
    case 0x301C:                 // wave dash
    case 0xFF5E: return 0x8160;  // fullwidth tilde, which Windows writes for it
    case 0x2605: return 0x819A;  // black star
    case 0x2606: return 0x8199;  // white star
    default: return 0;
  }
}

namespace {

// Decodes one UTF-8 sequence at s[i]; returns its length, or 0 when it is
// not a well-formed, shortest-form scalar value.
std::size_t decode(std::string_view s, std::size_t i, std::uint32_t& cp) {
  const auto b0 = static_cast<std::uint8_t>(s[i]);
  std::size_t len;
  std::uint32_t min;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2, min = 0x80, cp = b0 & 0x1Fu;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, min = 0x800, cp = b0 & 0x0Fu;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, min = 0x10000, cp = b0 & 0x07u;
  } else {
    return 0;
  }
  if (s.size() - i < len) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<std::uint8_t>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (b & 0x3Fu);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

bool plain_ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<std::uint8_t>(c) >= 0x80) return false;
  return true;
}

}  // namespace

std::string to_sjis(std::string_view utf8) {
  if (plain_ascii(utf8)) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    std::uint32_t cp = 0;
    const std::size_t len = decode(utf8, i, cp);
    if (len == 0) {
      // Skip the lead byte and its continuation bytes as one bad character.
      ++i;
      while (i < utf8.size() && (static_cast<std::uint8_t>(utf8[i]) & 0xC0) == 0x80) ++i;
      out.push_back('?');
      continue;
    }
    i += len;
    const std::uint16_t code = sjis_code(cp);
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (code == 0) {
      out.push_back('?');
    } else {
      out.push_back(static_cast<char>(code >> 8));
      out.push_back(static_cast<char>(code & 0xFF));
    }
  }
  return out;
}

}  // namespace qn
