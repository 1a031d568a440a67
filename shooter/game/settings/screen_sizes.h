#pragma once
// The lists behind the options screen's aspect and resolution rows: the
// fullscreen size candidates, a size's aspect ratio snapped to well-known
// ratios within 3 %, the distinct aspects of a list, the sizes of one aspect,
// and a nearest-value search for preset rows.
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qn {

// (width, height) in pixels; the platform's display sizes are the same pairs.
using PixelSize = std::pair<std::uint32_t, std::uint32_t>;

struct Aspect {
  std::uint32_t w = 0, h = 0;
  friend bool operator==(const Aspect&, const Aspect&) = default;
};

// The sizes the platform reported for the window's display, in its order,
// or the nine default sizes when it reported none.
std::vector<PixelSize> fullscreen_sizes(std::span<const PixelSize> reported);
std::span<const PixelSize> default_fullscreen_sizes();

Aspect aspect_ratio(std::uint32_t width, std::uint32_t height);
// "16:9"
std::string format_aspect(Aspect aspect);
// Ascending by w / h, without repeats.
std::vector<Aspect> distinct_aspects(std::span<const PixelSize> sizes);
// The sizes of that aspect, by area then width, without repeats.
std::vector<PixelSize> sizes_with_aspect(std::span<const PixelSize> sizes, Aspect aspect);
// The first of the nearest elements; 0 for an empty list.
std::size_t nearest_index(std::span<const float> values, float x);

}  // namespace qn
