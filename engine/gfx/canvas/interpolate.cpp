#include "engine/gfx/canvas/interpolate.h"

#include <cmath>
#include <unordered_map>

namespace qn {
namespace {

// Same variant, same sprite or topology, moved at most 48 units, same
// handedness, x axis turned by at most acos(0.7).
bool matches(const DrawItem& p, const DrawItem& x) {
  if (p.index() != x.index()) return false;
  if (const auto* ps = std::get_if<SpriteItem>(&p)) {
    if (ps->sprite != std::get<SpriteItem>(x).sprite) return false;
  } else if (std::get<ShapeItem>(p).topology != std::get<ShapeItem>(x).topology) {
    return false;
  }
  const auto& a = common(p).transform.m;
  const auto& b = common(x).transform.m;
  const float dx = b[6] - a[6], dy = b[7] - a[7];
  if (!(dx * dx + dy * dy <= 2304.0f)) return false;
  const float det_a = a[0] * a[4] - a[1] * a[3];
  const float det_b = b[0] * b[4] - b[1] * b[3];
  if (!(det_a * det_b > 0.0f)) return false;
  const float dot = a[0] * b[0] + a[1] * b[1];
  const float la = a[0] * a[0] + a[1] * a[1];
  const float lb = b[0] * b[0] + b[1] * b[1];
  return dot >= 0.7f * std::sqrt(la * lb);
}

}  // namespace

void interpolate_canvas(const Canvas& prev, const Canvas& cur, float t, Canvas& out) {
  // Copy-assignment reuses out's item storage where it can.
  out = cur;
  if (t >= 1.0f || prev.items.empty()) return;
  const float u = t > 0.0f ? t : 0.0f;

  std::unordered_map<std::uint32_t, const DrawItem*> by_id;
  by_id.reserve(prev.items.size());
  for (const DrawItem& item : prev.items) {
    const std::uint32_t id = common(item).item_id;
    if (id != 0) by_id[id] = &item;  // the last one with an id wins
  }
  if (by_id.empty()) return;

  for (DrawItem& x : out.items) {
    ItemCommon& xc = common(x);
    if (xc.item_id == 0) continue;
    const auto found = by_id.find(xc.item_id);
    if (found == by_id.end() || !matches(*found->second, x)) continue;
    const auto& a = common(*found->second).transform.m;
    auto& b = xc.transform.m;
    for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u}) b[i] = a[i] + (b[i] - a[i]) * u;
  }
}

}  // namespace qn
