/*
 * Turns integers and floats into text and passes the characters to a TextOut sink. Integers are
 * formatted straight into a stack buffer. A float has its special values written first, is then
 * split into a digit string and a decimal exponent, and is put together again in plain or exponent
 * notation. format_debug_f32 runs the same path into a StringOut, so both give identical text.
 */
#include "shooter/game/actor/debug_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace qn {

void write_u64(TextOut& out, std::uint64_t value) {
  // 24 bytes hold the longest value, 20 digits here or a sign and 19 digits in write_i64, so r.ec
  // needs no check.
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
  const float mag = std::fabs(value);
  auto r = std::to_chars(sci, sci + sizeof sci, mag, std::chars_format::scientific);
  const char* e = std::find(sci, r.ptr, 'e');
  char digits[16];
  std::size_t n = 0;
  for (const char* c = sci; c != e; ++c) {
    if (*c != '.' && n < sizeof digits) digits[n++] = *c;
  }
  int exp10 = 0;
  const char* exp_begin = e + 1;
  if (exp_begin < r.ptr && *exp_begin == '+') ++exp_begin;
  std::from_chars(exp_begin, r.ptr, exp10);

  char text[80];
  std::size_t len = 0;
  auto put = [&](char c) {
    if (len < sizeof text) text[len++] = c;
  };
  if (negative) put('-');
  if (mag >= 1e-4f && mag < 1e16f) {
    // Plain: the point goes after digit exp10 + 1.
    const int point = exp10 + 1;
    // 0.00015 has the digits 15 and exp10 -4, so point is -3: "0.", three zeros, then 15.
    if (point <= 0) {
      put('0');
      put('.');
      for (int i = 0; i < -point; ++i) put('0');
      for (std::size_t i = 0; i < n; ++i) put(digits[i]);
    } else if (static_cast<std::size_t>(point) >= n) {
      // 1200 has the digits 12 and point 4: two zeros fill up to the point, then ".0" follows.
      for (std::size_t i = 0; i < n; ++i) put(digits[i]);
      for (std::size_t i = n; i < static_cast<std::size_t>(point); ++i) put('0');
      put('.');
      put('0');
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        if (i == static_cast<std::size_t>(point)) put('.');
        put(digits[i]);
      }
    }
  } else {
    put(digits[0]);
    if (n > 1) {
      put('.');
      for (std::size_t i = 1; i < n; ++i) put(digits[i]);
    }
    put('e');
    // to_chars adds no plus sign and no leading zero, so the scientific 1e-05 comes out as 1e-5.
    auto er = std::to_chars(text + len, text + sizeof text, exp10);
    len = static_cast<std::size_t>(er.ptr - text);
  }
  out.write(std::string_view(text, len));
}

std::string format_debug_f32(float value) {
  StringOut out;
  write_f32(out, value);
  return out.text();
}

}  // namespace qn
