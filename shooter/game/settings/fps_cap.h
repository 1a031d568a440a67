#pragma once
// The window mode and the frame-rate cap with their text forms. The display
// settings record reads and writes them under display.mode and
// display.fps_cap; the command line takes the same cap texts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qn {

enum class DisplayMode : std::uint8_t { Windowed = 0, Fullscreen = 1, Borderless = 2 };

struct FpsCap {
  enum class Kind : std::uint8_t { Off = 0, Vsync = 1, Fixed = 2 };
  Kind kind = Kind::Off;
  double rate = 0.0;  // frames per second, at least 1, for Fixed only

  static FpsCap off() { return {}; }
  static FpsCap vsync() { return {Kind::Vsync, 0.0}; }
  static FpsCap fixed(double rate) { return {Kind::Fixed, rate}; }
  bool operator==(const FpsCap&) const = default;
};

// Blanks around the text and letter case are ignored: "0", "off",
// "unlimited" give Off, "vsync" Vsync, a number of at least 1 a fixed rate.
// "inf" is no cap either. Anything else (0.5, -60, nan, empty) is invalid.
std::optional<FpsCap> fps_cap_parse(std::string_view text);

// "OFF", "VSYNC", or the rate in its shortest decimal form ("60", "59.94").
std::string fps_cap_text(const FpsCap& cap);

}  // namespace qn
