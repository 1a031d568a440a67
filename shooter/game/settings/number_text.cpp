/*
 * Turns number texts into values and back. A decimal is first checked against the accepted syntax,
 * which also records its order of magnitude; std::from_chars then does the rounding, and that
 * magnitude settles what an out-of-range result becomes. The whole text has to be used up, or the
 * parse gives none. Formatting relies on std::to_chars, so a finite value written here reads back
 * unchanged.
 */
#include "shooter/game/settings/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace qn {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only the first text is folded, so the second must already be in lower case.
bool equals_folded(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != lower[i]) return false;
  }
  return true;
}

// What the decimal syntax check learned about the text.
struct Decimal {
  bool negative = false;
  bool all_zero = true;
  // Power of ten of the leading non-zero digit, saturated; meaningful when
  // !all_zero. Decides overflow against underflow when from_chars refuses.
  std::int64_t magnitude = 0;
};

std::optional<Decimal> check_decimal(std::string_view s) {
  Decimal d;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    d.negative = s[i] == '-';
    ++i;
  }
  std::int64_t int_digits = 0;          // significant integer digits
  std::int64_t leading_frac_zeros = 0;  // zeros after the point before the first non-zero
  bool any_digit = false;
  while (i < s.size() && is_digit(s[i])) {
    any_digit = true;
    // Leading zeros are skipped and later ones counted: "0120" gives 3 digits.
    if (s[i] != '0' || !d.all_zero) {
      d.all_zero = false;
      if (int_digits < (std::int64_t{1} << 40)) ++int_digits;
    }
    ++i;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) {
      any_digit = true;
      if (d.all_zero) {
        if (s[i] == '0') {
          if (leading_frac_zeros < (std::int64_t{1} << 40)) ++leading_frac_zeros;
        } else {
          d.all_zero = false;
        }
      }
      ++i;
    }
  }
  if (!any_digit) return std::nullopt;
  std::int64_t exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool exp_negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      exp_negative = s[i] == '-';
      ++i;
    }
    bool exp_digit = false;
    while (i < s.size() && is_digit(s[i])) {
      exp_digit = true;
      // The limit is tested before the multiplication, so a very long exponent stops growing near
      // 10^13 instead of overflowing.
      if (exponent < (std::int64_t{1} << 40)) exponent = exponent * 10 + (s[i] - '0');
      ++i;
    }
    if (!exp_digit) return std::nullopt;
    if (exp_negative) exponent = -exponent;
  }
  if (i != s.size()) return std::nullopt;
  // "120e2" has 3 integer digits, so 2 + 3 - 1 = 4, as in 1.2e4; ".05" has one zero after the
  // point, so 0 - 1 - 1 = -2, as in 5e-2.
  d.magnitude = int_digits > 0 ? exponent + int_digits - 1 : exponent - leading_frac_zeros - 1;
  return d;
}

template <class F>
std::optional<F> parse_float(std::string_view text) {
  std::string_view body = text;
  bool negative = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (equals_folded(body, "inf") || equals_folded(body, "infinity")) {
    const F inf = std::numeric_limits<F>::infinity();
    return negative ? -inf : inf;
  }
  if (equals_folded(body, "nan")) {
    const F nan = std::numeric_limits<F>::quiet_NaN();
    return negative ? -nan : nan;
  }
  // The check gets the text with its sign still on. For "+-1" the body is "-1", which from_chars
  // would take; the check refuses the second sign.
  const std::optional<Decimal> d = check_decimal(text);
  if (!d) return std::nullopt;
  // from_chars takes no "+"; the sign is put back afterwards.
  F value{};
  const char* first = body.data();
  const char* last = body.data() + body.size();
  const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  // from_chars leaves value untouched here. As a double, "1e400" has magnitude 400 and becomes
  // infinity, while "1e-400" has -400 and becomes 0.
  if (ec == std::errc::result_out_of_range) {
    value = d->magnitude > 0 ? std::numeric_limits<F>::infinity() : F{0};
  } else if (ec != std::errc() || ptr != last) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

template <class F>
std::string format_float(F value) {
  char buffer[1200];  // enough for the longest fixed form of a double
  const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (ec != std::errc()) return {};
  return std::string(buffer, ptr);
}

}  // namespace

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Testing after each digit keeps value within 32 bits before the next multiplication, so the
    // 64-bit sum cannot overflow however long the text is.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::optional<float> parse_f32(std::string_view text) { return parse_float<float>(text); }
std::optional<double> parse_f64(std::string_view text) { return parse_float<double>(text); }

std::string format_f32(float value) { return format_float(value); }
std::string format_f64(double value) { return format_float(value); }

}  // namespace qn
