#include "shooter/game/actor/debug_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace qn {

void write_u64(TextOut& out, std::uint64_t value) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.write(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

void write_i64(TextOut& out, std::int64_t value) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.write(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

void write_f32(TextOut& out, float value) {
  if (std::isnan(value)) {
    out.write("NaN");
    return;
  }
  if (std::isinf(value)) {
    out.write(value < 0 ? "-inf" : "inf");
    return;
  }
  const bool negative = std::signbit(value);
  if (value == 0.0f) {
    out.write(negative ? "-0.0" : "0.0");
    return;
  }
  // The scientific form of to_chars carries the shortest round-trip digits;
  // the notation is then chosen by the decimal exponent.
  char sci[48];
  auto r = std::to_chars(sci, sci + sizeof sci, std::fabs(value), std::chars_format::scientific);
  std::string_view s(sci, static_cast<std::size_t>(r.ptr - sci));
  const std::size_t e_pos = s.find('e');
  std::string digits;
  for (char c : s.substr(0, e_pos)) {
    if (c != '.') digits.push_back(c);
  }
  const int exp10 = std::atoi(std::string(s.substr(e_pos + 1)).c_str());

  std::string text;
  if (negative) text.push_back('-');
  const float mag = std::fabs(value);
  if (mag >= 1e-4f && mag < 1e16f) {
    // Plain: digits d0 d1 ... with the point after position exp10 + 1.
    const int point = exp10 + 1;
    if (point <= 0) {
      text += "0.";
      text.append(static_cast<std::size_t>(-point), '0');
      text += digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
      text += digits;
      text.append(static_cast<std::size_t>(point) - digits.size(), '0');
      text += ".0";
    } else {
      text += digits.substr(0, static_cast<std::size_t>(point));
      text.push_back('.');
      text += digits.substr(static_cast<std::size_t>(point));
    }
  } else {
    text.push_back(digits[0]);
    if (digits.size() > 1) {
      text.push_back('.');
      text += digits.substr(1);
    }
    text.push_back('e');
    text += std::to_string(exp10);
  }
  out.write(text);
}

std::string format_debug_f32(float value) {
  StringOut out;
  write_f32(out, value);
  return out.text();
}

}  // namespace qn
