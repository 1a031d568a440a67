#include "engine/core/utf8.h"

namespace qn {

std::string utf8_lossy(std::span<const std::uint8_t> b) {
  static const char kReplacement[] = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(b.size());
  std::size_t i = 0;
  while (i < b.size()) {
    const std::uint8_t c = b[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    // Length and the allowed range of the second byte (rules out overlong
    // forms, surrogates and values past U+10FFFF).
    std::size_t n = 0;
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c == 0xE0) { n = 3; lo = 0xA0; }
    else if (c >= 0xE1 && c <= 0xEC) n = 3;
    else if (c == 0xED) { n = 3; hi = 0x9F; }
    else if (c >= 0xEE && c <= 0xEF) n = 3;
    else if (c == 0xF0) { n = 4; lo = 0x90; }
    else if (c >= 0xF1 && c <= 0xF3) n = 4;
    else if (c == 0xF4) { n = 4; hi = 0x8F; }
    if (n == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    // A maximal valid prefix of a sequence counts as one replacement.
    std::size_t k = 1;
    for (; k < n && i + k < b.size(); ++k) {
      const std::uint8_t t = b[i + k];
      const std::uint8_t tlo = k == 1 ? lo : 0x80, thi = k == 1 ? hi : 0xBF;
      if (t < tlo || t > thi) break;
    }
    if (k == n) {
      out.append(reinterpret_cast<const char*>(b.data() + i), n);
    } else {
      out += kReplacement;
    }
    i += k;
  }
  return out;
}

}  // namespace qn
