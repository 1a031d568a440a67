/*
 * Builds what the renderer tests share: a renderer over the test pack on the headless device,
 * canvases and transforms with short defaults, and comparison of RGBA8 pictures. A test fills a
 * canvas from canvas_of, places items with place, renders it, and passes the pixel bytes to
 * compare or pixel.
 */
#pragma once
#include <string>
#include <vector>
// A renderer over the test pack on the headless device.
#include "engine/gfx/renderer/renderer.h"
#include "tests/engine/gfx/gpu/gpu_fixture.h"
#include "tests/engine/gfx/renderer/reference.h"
#include "tests/engine/gfx/renderer/test_pack.h"

namespace qn::test {

inline Renderer make_test_renderer(gpu::TextureFormat format = gpu::TextureFormat::Rgba8Unorm) {
  auto& g = headless_gpu();
  return Renderer::create(g.device, g.queue, format, test_pack().pack);
}

inline Canvas canvas_of(float w, float h, uint32_t clear = 0xFF000000u) {
  Canvas c;
  c.clear();
  c.size = {w, h};
  c.clear_color = clear;
  return c;
}

// The offset is added to m[6] and m[7] last, so it is neither scaled nor turned: with x = 20 and s
// = 2, local (1, 0) lands at x = 22.
inline Transform place(float x, float y, float s = 1, float degrees = 0) {
  Transform t = Transform::scaling(s, s);
  rotate(t, degrees * 3.14159265f / 180.0f);
  t.m[6] += x;
  t.m[7] += y;
  return t;
}

struct Diff {
  int max = 0;
  size_t over = 0;  // channels beyond the tolerance
  uint32_t at_x = 0, at_y = 0;
};

// Walks channel bytes, not pixels, so one wrong pixel can add up to 4 to over. The strict
// comparison with max keeps the first place where the largest difference occurs.
inline Diff compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, uint32_t w, int tolerance) {
  Diff d;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    int e = std::abs(int(a[i]) - int(b[i]));
    if (e > tolerance) d.over += 1;
    if (e > d.max) {
      d.max = e;
      d.at_x = static_cast<uint32_t>((i / 4) % w);
      d.at_y = static_cast<uint32_t>((i / 4) / w);
    }
  }
  return d;
}

// With QN_TEST_DUMP set to a folder, writes the picture there to look at.
void dump_png(const std::string& name, uint32_t w, uint32_t h, const std::vector<uint8_t>& rgba);

inline const uint8_t* pixel(const std::vector<uint8_t>& img, uint32_t w, uint32_t x, uint32_t y) {
  return img.data() + (size_t(y) * w + x) * 4;
}

}  // namespace qn::test
