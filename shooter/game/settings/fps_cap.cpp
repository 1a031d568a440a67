#include "shooter/game/settings/fps_cap.h"

#include <cmath>

#include "shooter/game/settings/number_text.h"
#include "shooter/game/settings/text_fold.h"

namespace qn {

std::optional<FpsCap> fps_cap_parse(std::string_view text) {
  const std::string t = ascii_lower(trim_white_space(text));
  if (t == "0" || t == "off" || t == "unlimited") return FpsCap::off();
  if (t == "vsync") return FpsCap::vsync();
  const std::optional<double> rate = parse_f64(t);
  // NaN fails the comparison too.
  if (!rate || !(*rate >= 1.0)) return std::nullopt;
  // An endless rate has no frame period: it means no cap.
  if (std::isinf(*rate)) return FpsCap::off();
  return FpsCap::fixed(*rate);
}

std::string fps_cap_text(const FpsCap& cap) {
  switch (cap.kind) {
    case FpsCap::Kind::Off: return "OFF";
    case FpsCap::Kind::Vsync: return "VSYNC";
    case FpsCap::Kind::Fixed: return format_f64(cap.rate);
  }
  return "OFF";
}

}  // namespace qn
