/*
 * Keeps the desktop size, refresh rate and fullscreen sizes, and offers sorting and lookup helpers
 * for size lists. update_display_info converts modes to pixels, keeps earlier desktop values where
 * new ones are unusable, and replaces the list through set_fullscreen_modes, which filters, sorts
 * and stores it. The two desktop readers return none until a usable value has arrived.
 */
#include "engine/platform/sdl/display_info.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <compare>
#include <mutex>

namespace qn {

namespace {

// Written on the main thread only; the mode list is also handed out as a
// copy under its lock.
float g_refresh_rate = 0;
DisplaySize g_desktop{0, 0};
std::mutex g_modes_mutex;
std::vector<DisplaySize> g_modes;

std::uint32_t saturate_u32(double v) {
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0) return 4294967295u;
  return std::uint32_t(v);
}

}  // namespace

DisplaySize mode_pixel_size(const DisplayModeInfo& m) {
  float d = m.pixel_density;
  // 1280x800 at density 1.5 becomes 1920x1200; a density below 1 or NaN counts as 1.
  if (std::isnan(d) || d < 1.0f) d = 1.0f;
  return {saturate_u32(std::round(double(m.width * d))), saturate_u32(std::round(double(m.height * d)))};
}

std::optional<float> desktop_refresh_rate() {
  if (g_refresh_rate > 0) return g_refresh_rate;
  return std::nullopt;
}

std::optional<DisplaySize> desktop_size() {
  if (g_desktop == DisplaySize{0, 0}) return std::nullopt;
  return g_desktop;
}

std::vector<DisplaySize> fullscreen_modes() {
  std::lock_guard lock(g_modes_mutex);
  return g_modes;
}

void set_fullscreen_modes(std::vector<DisplaySize> sizes) {
  std::erase_if(sizes, [](const DisplaySize& s) { return s.first == 0 || s.second == 0; });
  std::stable_sort(sizes.begin(), sizes.end(), [](const DisplaySize& a, const DisplaySize& b) {
    // The area wraps in 32 bits as the option lists compute it.
    std::uint32_t aa = a.first * a.second, ba = b.first * b.second;
    if (aa != ba) return aa > ba;
    return a.first > b.first;
  });
  // unique drops only neighbours, so it relies on the sort above. Of two equal areas the wider
  // comes first: 1600x900 before 1440x1000.
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  std::lock_guard lock(g_modes_mutex);
  g_modes = std::move(sizes);
}

void update_display_info(const std::optional<DisplayModeInfo>& desktop,
                         const std::optional<std::vector<DisplayModeInfo>>& modes) {
  if (desktop) {
    DisplaySize size = mode_pixel_size(*desktop);
    if (size.first != 0 && size.second != 0) g_desktop = size;
    if (desktop->refresh_rate > 0 && std::isfinite(desktop->refresh_rate)) g_refresh_rate = desktop->refresh_rate;
  }
  std::vector<DisplaySize> list;
  if (modes)
    for (const DisplayModeInfo& m : *modes) list.push_back(mode_pixel_size(m));
  // The desktop size is listed even when no modes were given, and an earlier one serves if this
  // call brought none; set_fullscreen_modes drops the duplicate.
  if (desktop_size()) list.push_back(g_desktop);
  set_fullscreen_modes(std::move(list));
}

std::string rate_debug_text(std::optional<float> rate) {
  if (!rate) return "None";
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, *rate);
  std::string t(buf, r.ptr);
  // The shortest form of 60 is "60", which ends as "Some(60.0)"; text with a point, an exponent,
  // inf or nan is left as it is.
  if (t.find_first_of(".en") == std::string::npos) t += ".0";
  return "Some(" + t + ")";
}

void reset_display_info() {
  g_refresh_rate = 0;
  g_desktop = {0, 0};
  std::lock_guard lock(g_modes_mutex);
  g_modes.clear();
}

void sort_sizes_of_one_aspect(std::vector<DisplaySize>& sizes) {
  std::stable_sort(sizes.begin(), sizes.end(), [](const DisplaySize& a, const DisplaySize& b) {
    // 64-bit areas cannot wrap here, and the order is smallest first, the reverse of
    // set_fullscreen_modes.
    std::uint64_t aa = std::uint64_t(a.first) * a.second, ba = std::uint64_t(b.first) * b.second;
    if (aa != ba) return aa < ba;
    return a.first < b.first;
  });
}

void sort_distinct_aspects(std::vector<DisplaySize>& sizes) {
  std::stable_sort(sizes.begin(), sizes.end(), [](const DisplaySize& a, const DisplaySize& b) {
    double ra = double(a.first) / double(a.second), rb = double(b.first) / double(b.second);
    // strong_order ranks even the NaN of 0/0, so the comparison stays a valid order; 4:3 (1.33)
    // comes before 16:9 (1.78).
    return std::strong_order(ra, rb) < 0;
  });
}

std::optional<std::size_t> find_mode_of_size(std::span<const DisplayModeInfo> modes, DisplaySize size) {
  // Sizes are compared in pixels, so {1920, 1200} finds a 1280x800 mode of density 1.5; the first
  // match wins.
  for (std::size_t i = 0; i < modes.size(); ++i)
    if (mode_pixel_size(modes[i]) == size) return i;
  return std::nullopt;
}

}  // namespace qn
