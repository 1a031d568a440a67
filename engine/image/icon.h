#pragma once
// The program's built-in window icon: a 256x256 opaque RGBA PNG drawn from
// our art (art/icon.png, made by qn-icon) and embedded at build time.
#include <cstdint>
#include <optional>
#include <span>

#include "engine/image/png.h"

namespace qn {

// The embedded PNG bytes.
std::span<const std::uint8_t> builtin_icon_png();

// Decodes PNG bytes with palettes and low bit depths expanded and an alpha
// channel added where there is none; only an 8-bit RGBA result is taken
// (grey or 16-bit images give none). Any failure gives none, quietly: the
// window then has no icon. Sides above 16,384 are refused.
std::optional<DecodedImage> decode_icon_png(std::span<const std::uint8_t> png);

// The built-in icon's pixels for set_window_icon.
std::optional<DecodedImage> decode_window_icon();

}  // namespace qn
