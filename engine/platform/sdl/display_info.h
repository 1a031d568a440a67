#pragma once
// What the platform knows of the window's display: the desktop refresh rate
// and size and the sizes offered for exclusive fullscreen. Process-wide,
// written by the platform at start and when the window changes display;
// readers never touch SDL. A run without a window sees none and an empty list.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qn {

using DisplaySize = std::pair<std::uint32_t, std::uint32_t>;  // (width, height) in pixels

// A display mode as SDL reports it: size in points, refresh rate (0 when
// unknown) and pixel density.
struct DisplayModeInfo {
  float width = 0, height = 0;
  float refresh_rate = 0;
  float pixel_density = 1;
};

// Each side times the density (at least 1; NaN counts as 1), rounded half
// away from zero, saturated to the u32 range.
DisplaySize mode_pixel_size(const DisplayModeInfo& mode);

std::optional<float> desktop_refresh_rate();
std::optional<DisplaySize> desktop_size();
// A copy, taken under the list's lock.
std::vector<DisplaySize> fullscreen_modes();

// Drops sizes with a zero side, sorts (larger area first, as a u32 product;
// then wider first; stable) and drops repeats, then stores the list.
void set_fullscreen_modes(std::vector<DisplaySize> sizes);

// One refresh from what SDL reported: the desktop mode when it could be
// read, the fullscreen modes in SDL's order when they could be read. A known
// desktop size and rate are only replaced by new valid values.
void update_display_info(const std::optional<DisplayModeInfo>& desktop,
                         const std::optional<std::vector<DisplayModeInfo>>& modes);

// The start-up line's form of a rate: "None", or "Some(60.0)", "Some(59.94)"
// (the shortest text that reads back as the same f32, ".0" after a whole
// number).
std::string rate_debug_text(std::optional<float> rate);

// Forgets everything (tests; a run starts empty).
void reset_display_info();

// The orders of the aspect and resolution choices (both stable):
// sizes of one aspect, smaller area (u64) first, then narrower first;
void sort_sizes_of_one_aspect(std::vector<DisplaySize>& sizes);
// distinct aspects, ascending width / height (f64, IEEE total order).
void sort_distinct_aspects(std::vector<DisplaySize>& sizes);

// The first mode, in the given order, whose pixel size is exactly `size`.
std::optional<std::size_t> find_mode_of_size(std::span<const DisplayModeInfo> modes, DisplaySize size);

}  // namespace qn
