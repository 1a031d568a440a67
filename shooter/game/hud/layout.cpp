/*
 * Turns the window or arena size into the anchors the HUD draws with, and a file time into the
 * date shown for a replay. Both are computed from their arguments alone and keep no state, so
 * hud_layout can be called again in the same step, as the name entry does for hit tests.
 */
#include "shooter/game/hud/layout.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "shooter/game/task/game_state.h"

namespace qn {

namespace {

bool guide_band_shown(const GameState& s) {
  // These two conditions win over the setting, even over Always.
  if (s.canvas.full_window != 0 || s.guide_mode == 255) return false;
  const InputGuideMode mode = s.settings.input_guide;
  if (mode == InputGuideMode::Off) return false;
  // A device chosen in the settings replaces the one last used for input.
  const std::uint8_t device = s.settings.guide_device ? static_cast<std::uint8_t>(*s.settings.guide_device)
                                                      : s.menu_input.input_device;
  return mode == InputGuideMode::Always || s.guide_mode == 6 ||
         device == static_cast<std::uint8_t>(InputDevice::Touch);
}

}  // namespace

HudLayout hud_layout(const GameState& s) {
  HudLayout l;
  if (s.arena.hd) {
    // An HD arena starts at 0 and may be narrower than 640. A width of 480 gives right = -160 and
    // scale = 0.75.
    l.w = s.arena.width;
    l.left = 0;
  } else {
    // At least 1, so a window without height cannot cause a division by zero.
    const float pw = static_cast<float>(std::max<std::uint32_t>(s.window_pixels.width, 1));
    const float ph = static_cast<float>(std::max<std::uint32_t>(s.window_pixels.height, 1));
    // The height counts as 480 units. A 1920x1080 window gives w = 853.3, left = -106.7 and right
    // = 106.7; a 4:3 or narrower one stays at 640 with both at 0.
    l.w = std::max(pw * 480.0f / ph, 640.0f);
    l.left = (640.0f - l.w) / 2.0f;
  }
  l.right = l.w + l.left - 640.0f;
  l.scale = std::min(l.w / 640.0f, 1.0f);
  l.guide = guide_band_shown(s) ? 20.0f : 0.0f;
  return l;
}

std::string replay_date_text(std::uint32_t low, std::uint32_t high, std::int64_t utc_offset) {
  constexpr std::uint64_t kUnixEpoch = 116444736000000000ull;
  constexpr std::uint64_t kTicks = 10000000ull;
  const std::uint64_t ft = static_cast<std::uint64_t>(high) << 32 | low;
  // Whole seconds, rounded down before 1970 so the date stays the calendar's.
  const std::int64_t secs = ft >= kUnixEpoch ? static_cast<std::int64_t>((ft - kUnixEpoch) / kTicks)
                                             : -static_cast<std::int64_t>((kUnixEpoch - ft + kTicks - 1) / kTicks);
  const std::int64_t t = secs + utc_offset;
  std::int64_t days = t / 86400, rem = t % 86400;
  // Division truncates toward zero, so a negative time needs its remainder moved into the day
  // before: t = -1 becomes day -1 with 86399 seconds, 23:59 on 1969-12-31.
  if (rem < 0) rem += 86400, days -= 1;
  // Civil date from days since 1970-01-01: 400-year eras, years from March.
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Counting months from March puts the leap day at the end of the year. Day 0 gives yoe 369, doy
  // 306 and mp 10, hence January 1; January and February add one to the year, giving 1970.
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld.%02lld.%02lld %02lld:%02lld", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(rem / 3600),
                static_cast<long long>(rem % 3600 / 60));
  return buf;
}

}  // namespace qn
