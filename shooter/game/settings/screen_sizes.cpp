/*
 * Sorts display sizes into aspect groups. aspect_ratio maps a size to a named ratio or to its
 * reduced fraction, and both distinct_aspects and sizes_with_aspect go through it, so an aspect
 * taken from the first finds its sizes again in the second. Both sort before dropping repeats,
 * because std::unique compares neighbours only.
 */
#include "shooter/game/settings/screen_sizes.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <numeric>

namespace qn {
namespace {

struct Named {
  double value;
  Aspect result;
};
// Table order decides ties.
const Named kNamed[] = {
    {1.0, {1, 1}},         {1.25, {5, 4}},        {4.0 / 3.0, {4, 3}},   {1.5, {3, 2}},   {1.6, {16, 10}},
    {5.0 / 3.0, {5, 3}},   {16.0 / 9.0, {16, 9}}, {17.0 / 9.0, {17, 9}}, {7.0 / 3.0, {21, 9}}, {32.0 / 9.0, {32, 9}},
};

constexpr PixelSize kDefaults[] = {{1280, 720},  {1600, 900}, {1920, 1080}, {2560, 1440}, {3840, 2160},
                                   {640, 480},   {1024, 768}, {1280, 960},  {2560, 1080}};

double value_of(Aspect a) { return static_cast<double>(a.w) / static_cast<double>(a.h); }

}  // namespace

std::span<const PixelSize> default_fullscreen_sizes() { return kDefaults; }

std::vector<PixelSize> fullscreen_sizes(std::span<const PixelSize> reported) {
  if (reported.empty()) return {std::begin(kDefaults), std::end(kDefaults)};
  return {reported.begin(), reported.end()};
}

Aspect aspect_ratio(std::uint32_t a, std::uint32_t b) {
  // A portrait size is solved as landscape and turned back, so the table needs only ratios of 1
  // and above: 1080x1920 gives 9:16.
  if (a < b) {
    const Aspect r = aspect_ratio(b, a);
    return {r.h, r.w};
  }
  const double x = static_cast<double>(a) / static_cast<double>(b == 0 ? 1 : b);
  const Named* best = nullptr;
  double best_err = 0;
  for (const Named& n : kNamed) {
    const double err = std::abs(n.value / x - 1.0);
    if (!best || err < best_err) {
      best = &n;
      best_err = err;
    }
  }
  // 2560x1080 is 2.370, about 1.6 % off 7/3, and becomes 21:9; 2000x1000 is over 5 % from 17/9,
  // its nearest entry, and reduces to 2:1.
  if (best_err <= 0.03) return best->result;
  std::uint32_t g = std::gcd(a, b);
  if (g == 0) g = 1;
  return {a / g, b / g};
}

std::string format_aspect(Aspect a) { return std::to_string(a.w) + ":" + std::to_string(a.h); }

std::vector<Aspect> distinct_aspects(std::span<const PixelSize> sizes) {
  std::vector<Aspect> out;
  out.reserve(sizes.size());
  for (const PixelSize& s : sizes) out.push_back(aspect_ratio(s.first, s.second));
  // A 0:0 or 1:0 aspect has a NaN or infinite value: IEEE total order keeps the sort sound.
  std::stable_sort(out.begin(), out.end(), [](Aspect l, Aspect r) {
    const double a = value_of(l), b = value_of(r);
    return std::strong_order(a, b) < 0;
  });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<PixelSize> sizes_with_aspect(std::span<const PixelSize> sizes, Aspect aspect) {
  std::vector<PixelSize> out;
  for (const PixelSize& s : sizes) {
    // Compared by terms, not by value: 1280x800 snaps to 16:10, so asking for 8:5 finds nothing.
    if (aspect_ratio(s.first, s.second) == aspect) out.push_back(s);
  }
  std::stable_sort(out.begin(), out.end(), [](PixelSize l, PixelSize r) {
    // Widened to 64 bits, since 65536x65536 would wrap to 0 in 32.
    const std::uint64_t la = std::uint64_t{l.first} * l.second, ra = std::uint64_t{r.first} * r.second;
    return la != ra ? la < ra : l.first < r.first;
  });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::size_t nearest_index(std::span<const float> values, float x) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < values.size(); ++i) {
    // Only a strictly nearer value wins, so ties keep the earlier index; a NaN x never compares
    // nearer and gives 0.
    if (std::abs(values[i] - x) < std::abs(values[best] - x)) best = i;
  }
  return best;
}

}  // namespace qn
