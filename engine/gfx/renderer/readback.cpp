// Offscreen rendering and the readbacks of a frame: RGBA rows, or the
// counting variant's per-pixel work summed.
#include <cmath>
#include <cstring>

#include "engine/core/check.h"
#include "engine/gfx/renderer/renderer.h"

namespace qn {

namespace BufferUsage = gpu::BufferUsage;
namespace TextureUsage = gpu::TextureUsage;
using gpu::Buffer; using gpu::CommandEncoder; using gpu::RenderPass; using gpu::RenderPassDescriptor; using gpu::RenderPassTimestampWrites; using gpu::LoadOp; using gpu::TextureView; using gpu::Texture; using gpu::TextureDescriptor; using gpu::TextureFormat;

namespace {

// A zero side becomes 1, since a texture can't be empty; the readbacks therefore take their size
// from the texture, not from their arguments. The format is the renderer's own because its screen
// pipelines are built for it.
Texture make_offscreen(Renderer& r, const char* label, uint32_t w, uint32_t h, uint32_t usage) {
  TextureDescriptor td;
  td.label = label;
  td.size = {std::max(w, 1u), std::max(h, 1u), 1};
  td.format = r.target_format;
  td.usage = usage;
  return r.device.create_texture(td);
}

// Copies the texture into a fresh map-read buffer, waits and returns the
// padded rows; the internal-check messages name the caller's operation.
std::vector<uint8_t> copy_out(Renderer& r, const Texture& t, uint32_t pitch, const char* buffer_label,
                              const char* encoder_label, const char* map_message, const char* mapped_message) {
  // The pitch must be a multiple of 256, as buffer copies require, and at least a row of texels
  // long. Both callers round it up.
  const uint32_t w = t.width(), h = t.height();
  Buffer b = r.device.create_buffer(
      {buffer_label, uint64_t(pitch) * h, BufferUsage::MAP_READ | BufferUsage::COPY_DST, false});
  CommandEncoder enc = r.device.create_command_encoder(encoder_label);
  enc.copy_texture_to_buffer(t, 0, 0, b, 0, pitch, h, {w, h, 1});
  r.queue.submit(enc.finish());
  // The map is asked for after the copy is submitted, and the blocking poll comes before the range
  // is read, so the bytes are those of the finished copy.
  b.map_async([map_message](bool ok) { QN_CHECK(ok, map_message); });
  QN_CHECK(r.device.poll(true), "poll");
  auto bytes = b.get_mapped_range();
  QN_CHECK(!bytes.empty(), mapped_message);
  // The bytes are copied out here because the mapped range ends with the unmap.
  std::vector<uint8_t> out(bytes.begin(), bytes.end());
  b.unmap();
  return out;
}

}  // namespace

// Works on four-byte texels, so it suits the 8-bit targets and not the half-float one of a
// counting renderer. The result is tightly packed, without the row padding.
std::vector<uint8_t> read_back_frame(Renderer& r, const Canvas& canvas, uint32_t width, uint32_t height) {
  Texture t = make_offscreen(r, "offscreen", width, height, TextureUsage::RENDER_ATTACHMENT | TextureUsage::COPY_SRC);
  const uint32_t w = t.width(), h = t.height();
  render_frame(r, canvas, t.create_view(), w, h, w, h);
  // At a width of 100 the row has 400 bytes and the pitch is 512; at 64 it has 256 and needs no
  // padding.
  const uint32_t pitch = (4 * w + 255) / 256 * 256;
  std::vector<uint8_t> padded = copy_out(r, t, pitch, "readback", "readback", "map readback", "mapped readback");
  const bool bgra = r.target_format == TextureFormat::Bgra8Unorm || r.target_format == TextureFormat::Bgra8UnormSrgb;
  std::vector<uint8_t> out(size_t(w) * h * 4);
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* src = padded.data() + size_t(y) * pitch;
    uint8_t* dst = out.data() + size_t(y) * w * 4;
    for (uint32_t x = 0; x < w; ++x) {
      dst[4 * x + 0] = src[4 * x + (bgra ? 2 : 0)];
      dst[4 * x + 1] = src[4 * x + 1];
      dst[4 * x + 2] = src[4 * x + (bgra ? 0 : 2)];
      // The target's alpha is dropped and the image comes out opaque.
      dst[4 * x + 3] = 255;
    }
  }
  return out;
}

// Widens a 16-bit float by hand. For 0x3E00 the exponent field is 15 and the mantissa 512, which
// gives 1.5.
float half_to_float(uint16_t h) {
  const int sign = (h >> 15) & 1, e = (h >> 10) & 31, m = h & 1023;
  double v;
  if (e == 0) {
    // Zero and the subnormals have no implied leading one; they count in steps of 2 to the minus
    // 24.
    v = std::ldexp(static_cast<double>(m), -24);
  } else if (e == 31) {
    v = INFINITY;  // a NaN half counts as infinity too
  } else {
    v = (1.0 + m / 1024.0) * std::ldexp(1.0, e - 15);
  }
  return static_cast<float>(sign ? -v : v);
}

// Needs a renderer from create_counting: the loop reads four halves, eight bytes a texel, and that
// renderer's screen pipelines add overlapping draws instead of covering them.
VisitCounts measure_visits(Renderer& r, const Canvas& canvas, uint32_t width, uint32_t height) {
  Texture t = make_offscreen(r, "visits", width, height, TextureUsage::RENDER_ATTACHMENT | TextureUsage::COPY_SRC);
  const uint32_t w = t.width(), h = t.height();
  Canvas copy = canvas;
  // Black keeps the clear out of the three summed channels, and the alpha is not read. The change
  // is made on a copy, so the caller's canvas keeps its colour.
  copy.clear_color = 0xFF000000u;
  render_frame(r, copy, t.create_view(), w, h, w, h);
  const uint32_t tb = texel_bytes(r.target_format);
  const uint32_t pitch = (tb * w + 255) / 256 * 256;
  std::vector<uint8_t> padded = copy_out(r, t, pitch, "visits readback", "visits", "map visits", "mapped visits");
  VisitCounts v;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      uint16_t px[4];
      std::memcpy(px, padded.data() + size_t(y) * pitch + size_t(x) * 8, 8);
      // The channels hold counts divided by 64, so a stored 0.5 adds 32.
      v.curve_visits += half_to_float(px[0]) * 64.0;
      v.texel_fetches += half_to_float(px[1]) * 64.0;
      v.edge_tests += half_to_float(px[2]) * 64.0;
    }
  }
  return v;
}

void render_offscreen(Renderer& r, const Canvas& canvas, uint32_t width, uint32_t height) {
  if (!r.offscreen || r.offscreen->width != width || r.offscreen->height != height) {
    Texture t = make_offscreen(r, "offscreen", width, height, TextureUsage::RENDER_ATTACHMENT);
    // The size is stored as asked for, not as clamped, so a repeated request for 0 by 0 matches
    // and keeps its 1 by 1 texture.
    r.offscreen = Renderer::Offscreen{t, t.create_view(), width, height};
  }
  render_frame(r, canvas, r.offscreen->view, std::max(width, 1u), std::max(height, 1u), std::max(width, 1u),
               std::max(height, 1u));
  (void)r.device.poll(true);
}

// The wait goes through the timer; with none this returns at once.
void wait_idle(Renderer& r) {
  if (!r.timer) return;
  r.timer->wait_idle(r.device);
}

}  // namespace qn
