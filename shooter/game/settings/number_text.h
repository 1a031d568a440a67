#pragma once
// Number texts of the settings file and the command line. Stricter than
// from_chars in what they refuse (blanks, hex, "nan(...)") and kinder in what
// they take (a leading "+", decimals beyond the range become infinity or 0).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qn {

// One or more decimal digits, optionally after a single "+", at most 4294967295.
std::optional<std::uint32_t> parse_u32(std::string_view text);

// Optional sign, digits with an optional point (at least one digit), an
// optional exponent; or "inf", "infinity", "nan" in any letter case with an
// optional sign. The result is the nearest value of the type.
std::optional<float> parse_f32(std::string_view text);
std::optional<double> parse_f64(std::string_view text);

// The shortest decimal text that parses back to the same number, never in
// exponent form, without a fraction when whole ("1", "2.5", "0.35").
std::string format_f32(float value);
std::string format_f64(double value);

}  // namespace qn
