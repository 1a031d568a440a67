// The GPU layer's own behaviour: clears, copies with their row pitch,
// scissors, blending, orientation, errors and timestamps.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/gfx/gpu/gpu.h"
#include "tests/engine/gfx/gpu/gpu_fixture.h"

namespace qn {
namespace {

using namespace gpu;

// The usages let a test draw to the texture, upload to it and read it back. Sizes are passed on
// unchecked, which the error tests use to ask for zero or oversized textures.
Texture make_target(const Device& d, uint32_t w, uint32_t h, TextureFormat f = TextureFormat::Rgba8Unorm) {
  TextureDescriptor td;
  td.label = "target";
  td.size = {w, h, 1};
  td.format = f;
  td.usage = TextureUsage::RENDER_ATTACHMENT | TextureUsage::COPY_SRC | TextureUsage::TEXTURE_BINDING |
             TextureUsage::COPY_DST;
  return d.create_texture(td);
}

// Reads a texture back through a mapped buffer with the padded row pitch.
std::vector<uint8_t> read_texture(const Device& d, const Queue& q, const Texture& t, uint32_t* pitch_out = nullptr) {
  const uint32_t tb = texel_bytes(t.format());
  // Rounds the row size up to a multiple of 256 bytes: 100 pixels of 4 bytes are 400, padded to
  // 512. The returned bytes keep this padding, so a caller must step from row to row by the pitch
  // and not by the width.
  const uint32_t pitch = (t.width() * tb + 255) / 256 * 256;
  if (pitch_out) *pitch_out = pitch;
  BufferDescriptor bd;
  bd.label = "readback";
  bd.size = uint64_t(pitch) * t.height();
  bd.usage = BufferUsage::MAP_READ | BufferUsage::COPY_DST;
  Buffer b = d.create_buffer(bd);
  auto enc = d.create_command_encoder("readback");
  enc.copy_texture_to_buffer(t, 0, 0, b, 0, pitch, t.height(), {t.width(), t.height(), 1});
  q.submit(enc.finish());
  bool done = false, ok = false;
  b.map_async([&](bool r) {
    done = true;
    ok = r;
  });
  // The callback writes to locals of this function, so the map has to finish before it returns.
  // The blocking poll sees to that.
  d.poll(true);
  EXPECT_TRUE(done && ok);
  auto span = b.get_mapped_range();
  // The bytes are copied out before unmap(), after which the mapped range is empty.
  std::vector<uint8_t> out(span.begin(), span.end());
  b.unmap();
  return out;
}

void clear(const Device& d, const Queue& q, const Texture& t, Color c) {
  auto enc = d.create_command_encoder("clear");
  RenderPassDescriptor rp;
  rp.label = "clear";
  rp.view = t.create_view();
  rp.load = LoadOp::Clear;
  rp.clear_value = c;
  // The pass draws nothing: its load operation alone does the clearing.
  auto pass = enc.begin_render_pass(rp);
  pass.end();
  q.submit(enc.finish());
}

TEST(GpuLayer, AdapterReportsGlBackendAndLimits) {
  QN_REQUIRE_GPU(g);
  auto info = g.adapter.get_info();
  EXPECT_STREQ(backend_name(info.backend), "Gl");
  EXPECT_FALSE(info.name.empty());
  // The fixture raises this limit from the downlevel defaults to the adapter's own.
  EXPECT_GE(g.device.limits().max_texture_dimension_2d, 4096u);
}

TEST(GpuLayer, ReadbackRowPitchAtSeveralWidths) {
  QN_REQUIRE_GPU(g);
  for (uint32_t w : {1u, 100u, 640u}) {
    SCOPED_TRACE(w);
    const uint32_t h = 3;
    Texture t = make_target(g.device, w, h);
    // Distinct bytes per pixel so that a wrong pitch shows.
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 7 + 3);
    // The upload has tight rows of w * 4 bytes while the readback has padded ones, so rows are
    // compared one at a time and the padding is left out.
    g.queue.write_texture(t, 0, 0, px, w * 4, h, {w, h, 1});
    uint32_t pitch = 0;
    auto out = read_texture(g.device, g.queue, t, &pitch);
    EXPECT_EQ(pitch, w == 1 ? 256u : w == 100 ? 512u : 2560u);
    ASSERT_EQ(out.size(), size_t(pitch) * h);
    for (uint32_t r = 0; r < h; ++r)
      ASSERT_EQ(0, std::memcmp(out.data() + size_t(r) * pitch, px.data() + size_t(r) * w * 4, w * 4)) << "row " << r;
  }
}

TEST(GpuLayer, ClearIgnoresEarlierScissor) {
  QN_REQUIRE_GPU(g);
  Texture t = make_target(g.device, 8, 8);
  // A pass that leaves a small scissor behind, then a clearing pass.
  {
    auto enc = g.device.create_command_encoder("s");
    RenderPassDescriptor rp;
    rp.view = t.create_view();
    rp.clear_value = {0, 0, 0, 1};
    auto pass = enc.begin_render_pass(rp);
    pass.set_scissor_rect(0, 0, 1, 1);
    pass.end();
    g.queue.submit(enc.finish());
  }
  // In GL the scissor also limits clears. Had the 1 by 1 rectangle survived from the pass before,
  // only one pixel would turn red.
  clear(g.device, g.queue, t, {1, 0, 0, 1});
  auto out = read_texture(g.device, g.queue, t);
  // A row of 8 pixels is 32 bytes padded to 256, so pixel (7, 0) starts at byte 28 and pixel (7,
  // 7) at 7 * 256 + 28.
  EXPECT_EQ(out[(7 * 256 / 256) * 0 + 7 * 4 + 0], 255);  // pixel (7, 0)
  EXPECT_EQ(out[7 * 256 + 7 * 4], 255);                   // pixel (7, 7)
}

TEST(GpuLayer, BgraTargetStoresBlueFirst) {
  QN_REQUIRE_GPU(g);
  Texture t = make_target(g.device, 2, 2, TextureFormat::Bgra8Unorm);
  clear(g.device, g.queue, t, {1, 0, 0, 1});
  auto out = read_texture(g.device, g.queue, t);
  // Red is cleared to full, so the first byte, blue, is 0, and red sits in the third byte.
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[2], 255);
  EXPECT_EQ(out[3], 255);
}

TEST(GpuLayer, TextureOverTheLimitIsAnErrorNotACrash) {
  QN_REQUIRE_GPU(g);
  const uint32_t limit = g.device.limits().max_texture_dimension_2d;
  g.device.push_error_scope(ErrorFilter::Validation);
  Texture t = make_target(g.device, limit + 1, 4);
  // Using the invalid texture is an error too, and still no crash.
  std::vector<uint8_t> px(16);
  // The write is a second error inside the same scope, yet the scope must report the first one,
  // about the size.
  g.queue.write_texture(t, 0, 0, px, 16, 1, {1, 1, 1});
  auto err = g.device.pop_error_scope();
  ASSERT_TRUE(err.ok());
  ASSERT_TRUE(err.value().has_value());
  EXPECT_NE(err.value()->find("exceeds the device limit"), std::string::npos) << *err.value();
  EXPECT_FALSE(t.valid());
}

TEST(GpuLayer, ErrorScopesNestAndPopEmpty) {
  QN_REQUIRE_GPU(g);
  g.device.push_error_scope(ErrorFilter::Validation);
  g.device.push_error_scope(ErrorFilter::OutOfMemory);
  make_target(g.device, 0, 0);  // a validation error skips the OOM scope
  // Scopes pop in reverse order, so the first pop gives the OutOfMemory scope. The validation
  // error passed it by and was caught by the outer one.
  auto inner = g.device.pop_error_scope();
  auto outer = g.device.pop_error_scope();
  ASSERT_TRUE(inner.ok() && outer.ok());
  EXPECT_FALSE(inner.value().has_value());
  EXPECT_TRUE(outer.value().has_value());
  // ok() tells whether there was a scope to pop, and has_value() whether that scope caught an
  // error. With no scope left, the pop itself fails.
  EXPECT_FALSE(g.device.pop_error_scope().ok());
}

TEST(GpuLayer, UncapturedErrorsReachTheHandler) {
  QN_REQUIRE_GPU(g);
  std::string got;
  // No error scope is open here, so the error goes to the handler.
  g.device.on_uncaptured_error([&](const std::string& m) { got = m; });
  make_target(g.device, 0, 0);
  // The handler refers to a local string and the device is shared by the tests of this binary, so
  // it must be removed before the string goes out of scope.
  g.device.on_uncaptured_error(nullptr);
  EXPECT_NE(got.find("zero size"), std::string::npos);
}

TEST(GpuLayer, MappingTwiceFailsAtOnce) {
  QN_REQUIRE_GPU(g);
  BufferDescriptor bd;
  bd.size = 16;
  bd.usage = BufferUsage::MAP_READ | BufferUsage::COPY_DST;
  Buffer b = g.device.create_buffer(bd);
  // -1 means that the callback has not run, which keeps it apart from a reported failure, 0.
  int first = -1, second = -1;
  b.map_async([&](bool ok) { first = ok; });
  // Catches the validation error of the second map, which would otherwise go to the uncaptured
  // error handler.
  g.device.push_error_scope(ErrorFilter::Validation);
  b.map_async([&](bool ok) { second = ok; });
  (void)g.device.pop_error_scope();
  // Checked before poll(): the second request fails during the call itself, while the first stays
  // pending and still succeeds below.
  EXPECT_EQ(second, 0);
  g.device.poll(true);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(b.get_mapped_range().size(), 16u);
  b.unmap();
  EXPECT_TRUE(b.get_mapped_range().empty());
}

TEST(GpuLayer, TimestampsResolveIntoABuffer) {
  QN_REQUIRE_GPU(g);
  if (!(g.device.features() & FEATURE_TIMESTAMP_QUERY)) GTEST_SKIP() << "adapter has no timestamp queries";
  QuerySet qs = g.device.create_query_set("frame timestamps", 2);
  // Two buffers are used: the queries resolve into one, and its contents are copied to another
  // that can be mapped. Two 64-bit ticks make the 16 bytes copied.
  BufferDescriptor rd;
  rd.size = 256;
  rd.usage = BufferUsage::QUERY_RESOLVE | BufferUsage::COPY_SRC;
  Buffer resolve = g.device.create_buffer(rd);
  BufferDescriptor md;
  md.size = 16;
  md.usage = BufferUsage::MAP_READ | BufferUsage::COPY_DST;
  Buffer read = g.device.create_buffer(md);
  Texture t = make_target(g.device, 64, 64);
  auto enc = g.device.create_command_encoder("ts");
  RenderPassDescriptor rp;
  rp.view = t.create_view();
  rp.timestamp_writes = RenderPassTimestampWrites{qs, 0u, 1u};
  auto pass = enc.begin_render_pass(rp);
  pass.end();
  // Recorded after the pass has ended, since the pass writes both queries, 0 at its start and 1 at
  // its end. The copy has to follow the resolve.
  enc.resolve_query_set(qs, 0, 2, resolve, 0);
  enc.copy_buffer_to_buffer(resolve, 0, read, 0, 16);
  g.queue.submit(enc.finish());
  bool ok = false;
  read.map_async([&](bool r) { ok = r; });
  g.device.poll(true);
  ASSERT_TRUE(ok);
  uint64_t ticks[2];
  std::memcpy(ticks, read.get_mapped_range().data(), 16);
  read.unmap();
  EXPECT_GT(ticks[0], 0u);
  // Equal ticks are accepted, because the pass draws nothing and may take less than one tick.
  EXPECT_GE(ticks[1], ticks[0]);
}

// A buffer dropped while its mapping is in flight: the device aborts the map
// (the callback hears false) instead of keeping the buffer, and with it the
// device, alive.
TEST(GpuLayer, MapOfADroppedBufferIsAborted) {
  QN_REQUIRE_GPU(g);
  int heard = -1;
  {
    // The inner block drops the test's only handle before poll() runs. The variable heard lives
    // outside it, since the callback fires later.
    Buffer b = g.device.create_buffer(
        {"dropped while mapping", 16, BufferUsage::MAP_READ | BufferUsage::COPY_DST, false});
    b.map_async([&heard](bool ok) { heard = ok ? 1 : 0; });
  }
  g.device.poll(true);
  EXPECT_EQ(heard, 0);
}

}  // namespace
}  // namespace qn

namespace qn {
namespace {
using namespace gpu;

// Both stages compile on their own; the program of fs_clash cannot link (its
// uniform has another type in each stage).
const char* kLinkSource = R"(
#ifdef QN_VERTEX
#ifdef QN_FS_fs_clash
uniform float clash;
#else
const float clash = 0.0;
#endif
void vs_tri() {
  const vec2 p[3] = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
  gl_Position = vec4(p[gl_VertexID] * (1.0 + clash), 0.0, 1.0);
}
#endif
#ifdef QN_FRAGMENT
layout(location = 0) out vec4 colour;
#ifdef QN_FS_fs_clash
uniform vec4 clash;
void fs_clash() { colour = clash; }
#else
void fs_green() { colour = vec4(0.0, 1.0, 0.0, 1.0); }
#endif
#endif
)";

RenderPipeline make_link_pipeline(const Device& d, const char* fragment) {
  RenderPipelineDescriptor pd;
  // The label doubles as the name in the link error that the test looks for. The entry name also
  // selects the branches of kLinkSource, through QN_FS_fs_clash.
  pd.label = fragment;
  pd.layout = d.create_pipeline_layout("none", {});
  pd.module = d.create_shader_module("link", kLinkSource);
  pd.vertex_entry = "vs_tri";
  pd.fragment_entry = fragment;
  return d.create_render_pipeline(pd);
}

// Whenever a program is linked, a failed link is reported as a validation
// error, the pipeline reads invalid and a pass refuses it; a good one draws.
TEST(GpuLayer, PipelinesLinkOrReportTheirLinkError) {
  QN_REQUIRE_GPU(g);
  // The scope stays open across the valid() calls, so a link error is caught whether it comes up
  // at creation or on the first query.
  g.device.push_error_scope(ErrorFilter::Validation);
  const RenderPipeline good = make_link_pipeline(g.device, "fs_green");
  const RenderPipeline bad = make_link_pipeline(g.device, "fs_clash");
  EXPECT_TRUE(good.valid());
  EXPECT_FALSE(bad.valid());
  EXPECT_FALSE(bad.valid());  // asked again: still invalid, reported once
  auto err = g.device.pop_error_scope();
  ASSERT_TRUE(err.ok());
  ASSERT_TRUE(err.value().has_value());
  EXPECT_NE(err.value()->find("pipeline \"fs_clash\": link: "), std::string::npos) << *err.value();
  g.device.push_error_scope(ErrorFilter::Validation);
  EXPECT_FALSE(g.device.pop_error_scope().value().has_value());

  Texture t = make_target(g.device, 4, 4);
  // Starts from blue, and draw_with loads the target instead of clearing it, so green can only
  // come from the draw.
  clear(g.device, g.queue, t, {0, 0, 1, 1});
  // One full-screen triangle with the pipeline; the scope's error, if any.
  auto draw_with = [&](const RenderPipeline& p) {
    g.device.push_error_scope(ErrorFilter::Validation);
    auto enc = g.device.create_command_encoder("draw");
    RenderPassDescriptor rp;
    rp.view = t.create_view();
    rp.load = LoadOp::Load;
    auto pass = enc.begin_render_pass(rp);
    pass.set_pipeline(p);
    // The vertices come from gl_VertexID, so no vertex buffer is bound. The triangle (-1, -1), (3,
    // -1), (-1, 3) reaches past clip space and covers the whole target.
    pass.draw(3, 1, 0, 0);
    pass.end();
    g.queue.submit(enc.finish());
    return g.device.pop_error_scope();
  };
  EXPECT_FALSE(draw_with(good).value().has_value());
  const auto out = read_texture(g.device, g.queue, t);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 255);
  EXPECT_EQ(out[2], 0);

  // Using the bad pipeline raises an error of its own in the new scope, separate from the link
  // error popped earlier.
  auto refused = draw_with(bad);
  ASSERT_TRUE(refused.ok());
  ASSERT_TRUE(refused.value().has_value());
  EXPECT_NE(refused.value()->find("invalid pipeline"), std::string::npos) << *refused.value();
}

}  // namespace
}  // namespace qn
