// Renderer construction, its tables, the batch rules, dynamic shapes, the
// counting variant and the GPU timer.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"
#include "engine/gfx/renderer/dynamic.h"
#include "tests/engine/gfx/renderer/render_fixture.h"

namespace qn {
namespace {

using namespace test;

// Extracts the lifecycle messages from captured stderr in the order they were logged, without
// their prefix, and drops lines of other kinds, so that tests compare plain step names.
std::vector<std::string> lifecycle_lines(const std::string& err) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < err.size()) {
    size_t nl = err.find('\n', at);
    // A last line without a newline is taken up to the end of the text; at then becomes size + 1,
    // which ends the loop.
    if (nl == std::string::npos) nl = err.size();
    std::string line = err.substr(at, nl - at);
    const std::string prefix = "[debug] lifecycle: ";
    // Searching backwards from position 0 can match at the start alone, so this is a starts-with
    // test that does not scan the whole line.
    if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    at = nl + 1;
  }
  return out;
}

// Pins the complete list of construction steps, with sizes taken from the pack. A step that is
// added, dropped, renamed or moved changes the list and has to be changed here too.
TEST(RendererConstruction, LogsItsStepsInOrder) {
  QN_REQUIRE_GPU(g);
  const ArtPack& pack = test_pack().pack;
  // The log level outlives this test, so the previous one is kept and put back once the output is
  // captured. The steps are debug messages, hence the switch to Debug.
  const LogLevel before = log_level();
  set_log_level(LogLevel::Debug);
  testing::internal::CaptureStderr();
  Renderer r = Renderer::create(g.device, g.queue, gpu::TextureFormat::Rgba8Unorm, pack);
  auto lines = lifecycle_lines(testing::internal::GetCapturedStderr());
  set_log_level(before);
  // The shift divides by 1024 and drops the rest, so a size is whole KiB rounded down: 1535 bytes
  // print as 1.
  auto kib = [](const ImageView& v) { return std::to_string(v.bytes >> 10); };
  const std::vector<std::string> want = {
      "texture slug curves: 4096x" + std::to_string(pack.curves.rows + 2) + " Rgba32Float (" + kib(pack.curves) + " KiB)",
      "texture slug bands: 4096x" + std::to_string(pack.bands.rows + 2) + " Rg32Uint (" + kib(pack.bands) + " KiB)",
      "texture slug layers: 1024x" + std::to_string(pack.layer_image.rows + 1) + " Rgba32Uint (" + kib(pack.layer_image) +
          " KiB)",
      "texture ramps: 256x" + std::to_string(pack.ramps.rows) + " Rgba8Unorm (" + kib(pack.ramps) + " KiB)",
      "texture bitmaps: 256x" + std::to_string(pack.bitmaps.rows) + " Rgba8Unorm (" + kib(pack.bitmaps) + " KiB)",
      "shader module slug.wgsl",
      "pipeline Sprites Some(Normal)",
      "pipeline Sprites Some(Additive)",
      "pipeline Bitmaps Some(Normal)",
      "pipeline Bitmaps Some(Additive)",
      "pipeline Cached(0) Some(Normal)",
      "pipeline Cached(0) Some(Additive)",
      "pipeline Sprites None",
      "layer costs (" + std::to_string(pack.layer_slots) + " layers)",
      "pipelines made",
  };
  EXPECT_EQ(lines, want);
  for (auto& row : r.pipeline_table)
    for (auto& p : row) EXPECT_TRUE(p.valid());
  EXPECT_TRUE(r.raster_pipeline.valid());
  EXPECT_TRUE(r.fade.pipeline.valid());
  // The capacity test further down pairs 2048 instances with 442368 bytes, which is 216 bytes a
  // slot; 221184 is thus room for 1024 instances at the start.
  EXPECT_EQ(r.instance_buffer.size(), 221184u);
  EXPECT_EQ(r.line_buffer.size(), 58368u);
  EXPECT_EQ(r.fill_buffer.size(), 10752u);
}

// The curve and band textures are 4096 texels wide, so a device limited to 2048 cannot make them.
// Construction must still return, with the excess named in the log and the failure visible as a
// validation error.
TEST(RendererConstruction, OverTheDeviceLimitIsReportedNotACrash) {
  QN_REQUIRE_GPU(g);
  gpu::DeviceDescriptor dd;
  dd.label = "qn";
  dd.required_limits.max_texture_dimension_2d = 2048;
  auto dq = g.adapter.request_device(dd);
  ASSERT_TRUE(dq.ok()) << dq.error();
  auto [device, queue] = dq.value();
  const LogLevel before = log_level();
  set_log_level(LogLevel::Debug);
  testing::internal::CaptureStderr();
  // The scope has to be open before create, because it collects the validation errors raised while
  // it is on top. In the popped result, ok() speaks of the pop itself and the inner optional holds
  // the error that was caught.
  device.push_error_scope(gpu::ErrorFilter::Validation);
  Renderer r = Renderer::create(device, queue, gpu::TextureFormat::Rgba8Unorm, test_pack().pack);
  auto err = device.pop_error_scope();
  auto lines = lifecycle_lines(testing::internal::GetCapturedStderr());
  set_log_level(before);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[0].find(" OVER THE DEVICE LIMIT 2048"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(" OVER THE DEVICE LIMIT 2048"), std::string::npos) << lines[1];
  // The third message is about the layer texture, 1024 texels wide, which fits within the limit
  // and so carries no such note.
  EXPECT_EQ(lines[2].find("OVER"), std::string::npos);
  ASSERT_TRUE(err.ok());
  EXPECT_TRUE(err.value().has_value());
  // Drawing with the broken renderer reports errors and returns.
  device.push_error_scope(gpu::ErrorFilter::Validation);
  // A second scope separates the errors of drawing from those of construction, which the first one
  // has already taken.
  Canvas c = canvas_of(16, 16);
  c.push_sprite(test_pack().id("square"), place(0, 0), 0xFFFFFFFF, BlendMode::Normal);
  render_offscreen(r, c, 16, 16);
  auto err2 = device.pop_error_scope();
  ASSERT_TRUE(err2.ok());
  EXPECT_TRUE(err2.value().has_value());
}

// Five bytes written to a texture with rows of one four-byte texel fill row 0 and leave one byte
// for row 1. The other three bytes of that row must arrive as zeros.
TEST(RendererConstruction, WriteRowsPadsThePartialRow) {
  QN_REQUIRE_GPU(g);
  gpu::TextureDescriptor td;
  td.size = {1, 2, 1};
  td.usage = gpu::TextureUsage::COPY_DST | gpu::TextureUsage::COPY_SRC | gpu::TextureUsage::RENDER_ATTACHMENT;
  gpu::Texture t = g.device.create_texture(td);
  // Both rows are first filled with 9, so that zeros read back later come from the padding and not
  // from a texture that started out as zero.
  const uint8_t junk[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  g.queue.write_texture(t, 0, 0, junk, 4, 2, {1, 2, 1});
  const uint8_t five[5] = {1, 2, 3, 4, 5};
  write_rows(g.queue, t, 0, 4, five);
  // Texture to buffer copies need a row pitch that is a multiple of 256, so two rows of four bytes
  // take 512 bytes and row 1 starts at offset 256.
  gpu::Buffer b = g.device.create_buffer({"rb", 512, gpu::BufferUsage::MAP_READ | gpu::BufferUsage::COPY_DST, false});
  auto enc = g.device.create_command_encoder("rb");
  enc.copy_texture_to_buffer(t, 0, 0, b, 0, 256, 2, {1, 2, 1});
  g.queue.submit(enc.finish());
  b.map_async([](bool) {});
  // The mapping completes while the device is polled, so this has to come between map_async and
  // reading the mapped range.
  g.device.poll(true);
  auto m = b.get_mapped_range();
  ASSERT_EQ(m.size(), 512u);
  const uint8_t row0[4] = {1, 2, 3, 4}, row1[4] = {5, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(m.data(), row0, 4));
  EXPECT_EQ(0, std::memcmp(m.data() + 256, row1, 4));
  b.unmap();
}

// The cost of a layer comes from the curve counts in its band headers, averaged over the bands of
// a direction. A direction without bands adds nothing and must not divide by zero.
TEST(RendererTables, LayerCosts) {
  // Eight band texels of eight bytes each. The counts go into the first four bytes of texels 2, 3
  // and 4, which band_base = 2 and three vertical bands select: (2 + 3 + 4) / 3 = 3.
  std::vector<uint8_t> bands(8 * 8, 0);
  const uint32_t counts[3] = {2, 3, 4};
  for (int i = 0; i < 3; ++i) std::memcpy(bands.data() + (2 + i) * 8, &counts[i], 4);
  LayerRecord l;
  l.band_base = 2;
  l.hbands = 0;
  l.vbands = 3;
  l.kind_flags = FLAG_NOISE;
  l.bbox[2] = 5;
  LayerCost c = layer_cost(l, bands);
  EXPECT_FLOAT_EQ(c.cost, 3.0f);
  EXPECT_TRUE(c.noise);
  EXPECT_FALSE(c.stroke);
  EXPECT_FLOAT_EQ(c.bbox[2], 5);
  // Headers 2 to 8 would be needed, but the image ends at texel 7. The whole result is then zero,
  // box and flags included, instead of a cost from the part that fits.
  l.vbands = 7;  // headers past the band image
  LayerCost z = layer_cost(l, bands);
  EXPECT_EQ(z.cost, 0.0f);
  EXPECT_EQ(z.bbox[2], 0.0f);
  EXPECT_FALSE(z.noise);
}

// The table and the eligibility list are both indexed by sprite id. The stroke sprite is the one
// of these three that may be drawn as lines, and neither it nor the bitmap may go through the
// sprite cache.
TEST(RendererTables, SpriteTableAndAnalyticEligibility) {
  const TestPack& p = test_pack();
  auto costs = build_layer_costs(p.pack);
  auto table = build_sprite_table(p.pack, costs);
  ASSERT_EQ(table.size(), p.pack.sprite_count);
  EXPECT_TRUE(table[p.id("bitmap")].bitmap.has_value());
  EXPECT_EQ(table[p.id("bitmap")].bitmap->width, 4);
  EXPECT_FALSE(table[p.id("bitmap")].cacheable);
  EXPECT_FALSE(table[p.id("stroke")].cacheable);
  EXPECT_GT(table[p.id("square")].cost, 0.0f);
  auto ok = build_analytic_ok(p.pack);
  EXPECT_EQ(ok[p.id("stroke")], 1);
  EXPECT_EQ(ok[p.id("square")], 0);
  EXPECT_EQ(ok[p.id("bitmap")], 0);
}

// Builds one small pack for each case and looks at the cacheable flag of its single sprite, which
// depends on both the cost and the name.
TEST(RendererTables, CacheableNeedsCost24AndNoFontName) {
  // One fill layer whose band headers count `n` curves each way: cost 2n.
  auto pack_with = [](const char* name, uint32_t n) {
    // One horizontal and one vertical header, matching hbands = vbands = 1 below. Each direction
    // therefore averages to n.
    std::vector<BandTexel> bands = {{n, 2}, {n, 2}};
    LayerRecord l;
    l.bbox[2] = l.bbox[3] = 10;
    l.hbands = l.vbands = 1;
    NamedSprite s;
    s.name = name;
    s.record.layer_count = 1;
    s.record.bounds[2] = s.record.bounds[3] = 10;
    std::vector<LayerRecord> layers = {l};
    std::vector<NamedSprite> sprites = {s};
    return build_art_pack({}, bands, layers, {}, {}, sprites);
  };
  // Twelve curves each way give a cost of 24, which is just enough; eleven give 22. At the same
  // cost of 24 a name beginning with "font/" is excluded, while the bare name "font" is not.
  struct Case {
    const char* name;
    uint32_t n;
    bool cacheable;
  } cases[] = {{"big", 12, true}, {"small", 11, false}, {"font/text/001", 12, false}, {"font", 12, true}};
  for (const Case& c : cases) {
    const AlignedBytes blob = aligned_copy(pack_with(c.name, c.n));
    auto parsed = parse_art_pack(blob);
    ASSERT_TRUE(parsed.ok());
    auto table = build_sprite_table(parsed.value(), build_layer_costs(parsed.value()));
    EXPECT_EQ(table[0].cacheable, c.cacheable) << c.name;
  }
}

// A registration is silently ignored when the sprite is not eligible, when the points make no
// segment, or when the id is beyond the table. Asking about such an id afterwards is allowed and
// answers false.
TEST(RendererTables, AnalyticRegistrationAndLayers) {
  QN_REQUIRE_GPU(g);
  Renderer r = make_test_renderer();
  const TestPack& p = test_pack();
  const Vec2 a[3] = {{0, 0}, {5, 0}, {5, 5}}, b[2] = {{0, 0}, {9, 9}}, none[1] = {{0, 0}};
  register_analytic_shape(r, p.id("square"), Topology::LineStrip, a);  // not eligible
  EXPECT_FALSE(has_analytic(r, p.id("square")));
  register_analytic_shape(r, p.id("stroke"), Topology::LineStrip, none);  // no segment
  EXPECT_FALSE(has_analytic(r, p.id("stroke")));
  // The strip of three points makes two segments and the list of two points makes one. A size of 1
  // afterwards shows that the later registration replaces the earlier one; appending would give 3.
  register_analytic_shape(r, p.id("stroke"), Topology::LineStrip, a);
  register_analytic_shape(r, p.id("stroke"), Topology::LineList, b);
  ASSERT_TRUE(has_analytic(r, p.id("stroke")));
  EXPECT_EQ(r.analytic[p.id("stroke")].size(), 1u);  // the second list
  register_analytic_shape(r, 9999, Topology::LineList, b);
  EXPECT_FALSE(has_analytic(r, 9999));
  EXPECT_EQ(sprite_layers(r, p.id("two_layers")).size(), 2u);
  EXPECT_TRUE(sprite_layers(r, 9999).empty());
}

// A box is given as minimum x and y, then maximum x and y, and is cut to the target before its
// area is taken. The box called half runs from 90 to 110 and keeps 10 of its 20 columns: 10 x 10 =
// 100.
TEST(RendererTables, VisiblePixels) {
  PixelContext c;
  c.t = Transform::identity();
  c.px = 1;
  c.area_scale = 1;
  c.width = 100;
  c.height = 100;
  const float inside[4] = {10, 10, 20, 30}, off[4] = {200, 0, 210, 10}, half[4] = {90, 0, 110, 10};
  EXPECT_DOUBLE_EQ(visible_pixels(inside, c), 200);
  EXPECT_DOUBLE_EQ(visible_pixels(off, c), 0);
  EXPECT_DOUBLE_EQ(visible_pixels(half, c), 100);
}

// Each test gets its own fixture object and so a new renderer, with no dynamic shapes or
// registered lines left over from another test. Draws go to a 64x64 target without a readback; the
// tests look at the batches, instances and stats the renderer keeps after a frame.
struct BatchFixture : testing::Test {
  void SetUp() override {
    // The renderer is held by pointer so that it can be made after the device check; without a
    // device the test stops here with the device's error text.
    auto& g = headless_gpu();
    ASSERT_TRUE(g.device) << g.error;
    r = std::make_unique<Renderer>(make_test_renderer());
  }
  void draw(const Canvas& c) { render_offscreen(*r, c, 64, 64); }
  std::unique_ptr<Renderer> r;
  const TestPack& p = test_pack();
};

// Neighbouring items share a batch while kind, blend mode and clip state stay the same. Items are
// never reordered to gain a merge, since drawing order decides what covers what.
TEST_F(BatchFixture, ConsecutiveCompatibleDrawsShareABatch) {
  Canvas c = canvas_of(64, 64);
  const uint32_t sq = p.id("square");
  c.push_sprite(sq, place(0, 0), 0xFFFFFFFF, BlendMode::Normal);
  c.push_sprite(sq, place(10, 0), 0xFFFFFFFF, BlendMode::Normal);
  draw(c);
  ASSERT_EQ(r->batches.size(), 1u);
  // The end of a batch is exclusive: two instances starting at 0 end at 2.
  EXPECT_EQ(r->batches[0].end, 2u);
  // These five join the two squares already on the canvas. The bitmap splits the normal sprites
  // into two runs, and each later item differs from the one before it in blend or clip, which
  // makes six batches out of seven draws.
  c.push_sprite(p.id("bitmap"), place(20, 0), 0xFFFFFFFF, BlendMode::Normal);
  c.push_sprite(sq, place(30, 0), 0xFFFFFFFF, BlendMode::Normal);
  c.push_sprite(sq, place(30, 0), 0xFFFFFFFF, BlendMode::Additive);
  c.clip = 0;
  c.push_sprite(sq, place(30, 0), 0xFFFFFFFF, BlendMode::Additive);
  c.clip = 2;
  c.push_sprite(sq, place(30, 0), 0xFFFFFFFF, BlendMode::Additive);
  draw(c);
  std::vector<BatchKind> kinds;
  for (auto& b : r->batches) kinds.push_back(b.kind);
  EXPECT_EQ(kinds, (std::vector<BatchKind>{BatchKind::Sprites, BatchKind::Bitmaps, BatchKind::Sprites,
                                           BatchKind::Sprites, BatchKind::Sprites, BatchKind::Sprites}));
  EXPECT_EQ(r->stats.draw_calls, 6u);
  // The sequence is sprites normal, bitmaps normal, sprites normal, sprites additive. The last two
  // batches differ from their predecessor in clip alone, so they need a draw call of their own but
  // no new pipeline.
  EXPECT_EQ(r->stats.pipelines, 4u);  // kind or blend changes only
  EXPECT_EQ(r->stats.draws, 7u);
}

// An item that can show nothing is dropped before batching but still counts in stats.draws, so
// that number follows the canvas and not the work sent to the GPU.
TEST_F(BatchFixture, ItemsThatDrawNothing) {
  Canvas c = canvas_of(64, 64);
  c.push_sprite(999, place(0, 0), 0xFFFFFFFF, BlendMode::Normal);                            // no such sprite
  c.push_sprite(p.id("square"), Transform::scaling(0, 1), 0xFFFFFFFF, BlendMode::Normal);    // collapsed axis
  c.push_sprite_clipped(p.id("square"), place(0, 0), {20, 20, 30, 30}, 0xFFFFFFFF, BlendMode::Normal);  // misses
  const Vec2 tri[3] = {{0, 0}, {5, 0}, {0, 5}};
  c.push_shape(Topology::TriangleList, Transform::scaling(1, 0), tri, 0xFFFFFFFF, BlendMode::Normal);
  draw(c);
  EXPECT_TRUE(r->batches.empty());
  EXPECT_EQ(r->stats.draws, 4u);
  // A clip rectangle on a bitmap is ignored: drawn whole.
  Canvas b = canvas_of(64, 64);
  b.push_sprite_clipped(p.id("bitmap"), place(0, 0), {1, 1, 2, 2}, 0xFFFFFFFF, BlendMode::Normal);
  draw(b);
  ASSERT_EQ(r->instances.size(), 1u);
  // The instance keeps the bitmap's full width of 4; had the rectangle been applied, its right
  // edge would be 2.
  EXPECT_FLOAT_EQ(r->instances[0].bounds[2], 4);
}

// A fill shape of up to 16 triangles is drawn directly with one instance a triangle. One more
// triangle sends the whole shape through the dynamic path, where it becomes a Slug layer.
TEST_F(BatchFixture, FillsUpTo16TrianglesElseDynamic) {
  // A strip of n triangles needs n + 2 points. The integer division places them in pairs at x = 0,
  // 3, 6 and so on, while the remainder alternates y between 0 and 3.
  auto strip = [](int triangles) {
    std::vector<Vec2> pts;
    for (int i = 0; i < triangles + 2; ++i) pts.push_back({float(i / 2) * 3, float(i % 2) * 3});
    return pts;
  };
  Canvas c = canvas_of(64, 64);
  auto p16 = strip(16), p17 = strip(17);
  c.push_shape(Topology::TriangleStrip, Transform::identity(), p16, 0xFFFFFFFF, BlendMode::Normal);
  c.push_shape(Topology::TriangleStrip, Transform::identity(), p17, 0xFFFFFFFF, BlendMode::Normal);
  draw(c);
  ASSERT_EQ(r->batches.size(), 2u);
  EXPECT_EQ(r->batches[0].kind, BatchKind::Fills);
  EXPECT_EQ(r->batches[0].end - r->batches[0].first, 16u);
  EXPECT_EQ(r->batches[1].kind, BatchKind::Sprites);  // the dynamic shape
  EXPECT_EQ(r->stats.dynamic_rebuilt, 1u);
  // Shows how a triangle refers to its shape: for the fourth one tris[0] is three past tris[1],
  // and tris[2] is the shape's triangle count. The base is a texel position halved, because
  // positions here count in steps of two texels in rows of 4096.
  EXPECT_EQ(r->fills[3].tris[1], (r->curves.static_rows + 1) * 4096 / 2);
  EXPECT_EQ(r->fills[3].tris[0], r->fills[3].tris[1] + 3);
  EXPECT_EQ(r->fills[3].tris[2], 16u);
}

// A sprite with registered lines is drawn as lines unless something rules it out. A clip rectangle
// on the item does, and so does turning analytic shapes off for the renderer.
TEST_F(BatchFixture, AnalyticReplacementAndItsBypasses) {
  const Vec2 seg[2] = {{0, 0}, {20, 0}};
  register_analytic_shape(*r, p.id("stroke"), Topology::LineStrip, seg);
  Canvas c = canvas_of(64, 64);
  c.push_sprite(p.id("stroke"), place(5, 5), 0xFFFFFFFF, BlendMode::Normal);
  c.push_sprite_clipped(p.id("stroke"), place(5, 5), {0, -2, 10, 2}, 0xFFFFFFFF, BlendMode::Normal);
  draw(c);
  ASSERT_EQ(r->batches.size(), 2u);
  EXPECT_EQ(r->batches[0].kind, BatchKind::Lines);
  EXPECT_EQ(r->batches[1].kind, BatchKind::Sprites);
  // The switch covers line shapes as well as registered sprites: the strip pushed next is cooked
  // into a dynamic Slug layer, and all three items then share the sprite kind.
  r->analytic_shapes = false;
  const Vec2 pts[3] = {{0, 0}, {10, 0}, {10, 10}};
  c.push_shape(Topology::LineStrip, Transform::identity(), pts, 0xFFFFFFFF, BlendMode::Normal);
  draw(c);
  for (auto& b : r->batches) EXPECT_EQ(b.kind, BatchKind::Sprites);
  EXPECT_EQ(r->stats.dynamic_rebuilt, 1u);
}

// Cooked shapes are kept between frames and found again by key. A shape already in the map costs
// no cooking and no texture upload, wherever it is placed.
TEST_F(BatchFixture, DynamicShapesAreCookedOncePerSet) {
  r->analytic_shapes = false;
  const Vec2 a[3] = {{0, 0}, {10, 0}, {0, 10}}, b[3] = {{0, 0}, {20, 0}, {0, 20}};
  Canvas ca = canvas_of(64, 64);
  // Both pushes have the same points and differ in where they are placed, which is not part of the
  // key. They share one map entry and make two instances.
  ca.push_shape(Topology::TriangleList, Transform::identity(), a, 0xFFFFFFFF, BlendMode::Normal);
  ca.push_shape(Topology::TriangleList, place(30, 30), a, 0xFFFFFFFF, BlendMode::Normal);
  draw(ca);
  EXPECT_EQ(r->stats.dynamic_rebuilt, 1u);
  EXPECT_EQ(r->dynamic_map.size(), 1u);
  EXPECT_EQ(r->instances.size(), 2u);
  Canvas cab = ca;
  cab.push_shape(Topology::TriangleList, Transform::identity(), b, 0xFFFFFFFF, BlendMode::Normal);
  draw(cab);
  EXPECT_EQ(r->stats.dynamic_rebuilt, 1u);
  EXPECT_EQ(r->dynamic_map.size(), 2u);
  // The first canvas again: its shape is still in the map after the frame that added the other, so
  // nothing is cooked. The upload is two instances of 72 bytes and 32 bytes for the view, 176 in
  // all.
  draw(ca);
  EXPECT_EQ(r->stats.dynamic_rebuilt, 0u);
  EXPECT_EQ(r->stats.upload_bytes, 72u * 2 + 32);  // nothing but the instances and the view
}

// A line has to be cooked for its scale, so the scale enters the key as a level that goes up by
// one at each doubling. Scales 1 and 1.9 share level 0 and one cooked shape, while 2 starts level
// 1. Fills have no width and stay at level 0 even at scale 8.
TEST(DynamicKeys, WidthLevelsQuantizeLineScale) {
  const Vec2 pts[2] = {{0, 0}, {1, 1}};
  const int32_t l1 = width_level(Topology::LineStrip, Transform::scaling(1, 1));
  const int32_t l19 = width_level(Topology::LineStrip, Transform::scaling(1.9f, 1.9f));
  const int32_t l2 = width_level(Topology::LineStrip, Transform::scaling(2, 2));
  EXPECT_EQ(l1, 0);
  EXPECT_EQ(l19, 0);
  EXPECT_EQ(l2, 1);
  EXPECT_EQ(width_level(Topology::TriangleList, Transform::scaling(8, 8)), 0);
  EXPECT_EQ(dynamic_key(Topology::LineStrip, l1, pts), dynamic_key(Topology::LineStrip, l19, pts));
  EXPECT_NE(dynamic_key(Topology::LineStrip, l1, pts), dynamic_key(Topology::LineStrip, l2, pts));
  EXPECT_NE(dynamic_key(Topology::LineStrip, 0, pts), dynamic_key(Topology::LineList, 0, pts));
  // FNV-1a of the single word 0 (topology) and the level 0.
  uint64_t h = 0xcbf29ce484222325ull;
  // Each step mixes in one word with an exclusive or and then multiplies by the FNV prime. Both
  // words are 0 here, so the result is the start value multiplied twice; an empty point list adds
  // nothing further.
  h = (h ^ 0) * 0x100000001b3ull;
  h = (h ^ 0) * 0x100000001b3ull;
  EXPECT_EQ(dynamic_key(Topology::TriangleStrip, 0, {}), h);
}

// The region takes 128 shapes. With 129 distinct ones the last is left out of both the map and the
// instances, and the frame goes on with the rest.
TEST_F(BatchFixture, DynamicRegionOverflowLogsOnce) {
  r->analytic_shapes = false;
  Canvas c = canvas_of(64, 64);
  std::vector<std::vector<Vec2>> shapes;
  // The second point moves with i, so that every triangle has its own key; equal triangles would
  // share one entry and never fill the region.
  for (int i = 0; i < 129; ++i) shapes.push_back({{0, 0}, {float(i + 1), 0}, {0, 5}});
  for (auto& s : shapes) c.push_shape(Topology::TriangleList, Transform::identity(), s, 0xFFFFFFFF, BlendMode::Normal);
  testing::internal::CaptureStderr();
  draw(c);
  draw(c);  // still over: the uncooked shape asks again, but nothing more is logged
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(r->dynamic_map.size(), 128u);
  EXPECT_EQ(r->instances.size(), 128u);
  const std::string msg = "gfx: the dynamic shapes do not fit their region; some are not drawn";
  // The second search starts one character after the first hit, so finding nothing proves that two
  // frames over the limit wrote the message once.
  const size_t first = err.find(msg);
  EXPECT_NE(first, std::string::npos);
  EXPECT_EQ(err.find(msg, first + 1), std::string::npos);
}

// A shape whose curves pass the end of the curve row is not cooked; the
// shapes before it are, and nothing is written past the reserved rows.
TEST_F(BatchFixture, ShapeBeyondTheCurveRowIsNotCooked) {
  r->analytic_shapes = false;
  const Vec2 small[3] = {{0, 0}, {10, 0}, {0, 10}};
  std::vector<Vec2> huge;
  for (int i = 0; i < 1600; ++i) {  // 4800 edges, more curves than a row holds
    // The triangles stand on a grid 40 wide and 40 high with legs of 0.9, so neighbours do not
    // touch and no edge is shared between them.
    const float x = static_cast<float>(i % 40), y = static_cast<float>(i / 40);
    huge.insert(huge.end(), {{x, y}, {x + 0.9f, y}, {x, y + 0.9f}});
  }
  Canvas c = canvas_of(64, 64);
  // The small shape comes first on purpose, because the check is that a shape ahead of the
  // oversized one is still cooked and drawn.
  c.push_shape(Topology::TriangleList, Transform::identity(), small, 0xFFFFFFFF, BlendMode::Normal);
  c.push_shape(Topology::TriangleList, Transform::identity(), huge, 0xFFFFFFFF, BlendMode::Normal);
  testing::internal::CaptureStderr();
  draw(c);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("gfx: the dynamic shapes do not fit their region"), std::string::npos);
  EXPECT_EQ(r->dynamic_map.size(), 1u);
  EXPECT_EQ(r->dynamic_map.count(dynamic_key(Topology::TriangleList, 0, small)), 1u);
  // The one instance takes 72 bytes and the view 32, which the next check subtracts. What remains
  // is one row of each texture: 4096 x 16 = 65536, 4096 x 8 = 32768 and 1024 x 16 = 16384 bytes.
  EXPECT_EQ(r->instances.size(), 1u);
  // One curve row, one band row and one layer row: what the small shape took.
  EXPECT_EQ(r->stats.upload_bytes - 72u - 32u, 65536u + 32768u + 16384u);
}

// One instance more than the initial 1024 doubles the capacity, and 2048 x 216 = 442368 bytes. A
// later frame with a single instance keeps the larger buffer, so the size does not swing with the
// content.
TEST_F(BatchFixture, InstanceBufferGrowsByPowersOfTwo) {
  Canvas c = canvas_of(64, 64);
  for (int i = 0; i < 1025; ++i) c.push_sprite(p.id("square"), place(float(i % 50), 0), 0xFFFFFFFF, BlendMode::Normal);
  draw(c);
  EXPECT_EQ(r->instance_capacity, 2048u);
  EXPECT_EQ(r->instance_buffer.size(), 442368u);
  Canvas small = canvas_of(64, 64);
  small.push_sprite(p.id("square"), place(0, 0), 0xFFFFFFFF, BlendMode::Normal);
  draw(small);
  EXPECT_EQ(r->instance_capacity, 2048u);
}

// Compares the number of curve visits the GPU reports with the CPU reference, summed over the same
// pixels. Slug sprites and analytic lines are counted apart, as curve visits and edge tests.
TEST(CountingRenderer, VisitsOfEmptyAndOfASquare) {
  QN_REQUIRE_GPU(g);
  const TestPack& p = test_pack();
  Renderer r = Renderer::create_counting(g.device, g.queue, p.pack);
  EXPECT_EQ(r.target_format, gpu::TextureFormat::Rgba16Float);
  // The grey clear makes sure that a clear colour is not mistaken for visits: with nothing drawn,
  // all three counts must be exactly zero.
  Canvas empty = canvas_of(32, 32, 0xFF808080);
  VisitCounts v0 = measure_visits(r, empty, 32, 32);
  EXPECT_EQ(v0.curve_visits, 0);
  EXPECT_EQ(v0.texel_fetches, 0);
  EXPECT_EQ(v0.edge_tests, 0);
  Canvas c = canvas_of(32, 32);
  c.push_sprite(p.id("square"), place(8, 8), 0xFFFFFFFF, BlendMode::Normal);
  c.fade_color = 0xFFFFFFFF;  // never drawn by a counting renderer
  VisitCounts v = measure_visits(r, c, 32, 32);
  // The reference's visit count over the pixels of the sprite's quad (its
  // bounds grown by one pixel).
  const SpriteRecord& s = p.pack.sprites[p.id("square")];
  // The sprite is placed at scale 1 without a turn, so the matrix is the identity and one pixel is
  // one local unit; hence the pixel size {1, 1} and the margin of 1 used below.
  const float m0[4] = {1, 0, 0, 1};
  double want = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // Pixels are sampled at their centres, and subtracting the offset of 8 goes back to local
      // coordinates: pixel 8 becomes 0.5.
      const float lx = x + 0.5f - 8, ly = y + 0.5f - 8;
      if (lx < s.bounds[0] - 1 || lx > s.bounds[2] + 1 || ly < s.bounds[1] - 1 || ly > s.bounds[3] + 1) continue;
      uint32_t visits = 0;
      (void)ref_coverage(p.pack, {lx, ly}, {1, 1}, s.first_layer, m0, 0.5f, visits);
      want += visits;
    }
  }
  // Guards the comparison after it, which would also hold if both sides had counted nothing.
  EXPECT_GT(want, 0);
  // Visits are whole numbers, so their sum is exact in a double and no tolerance is needed.
  EXPECT_DOUBLE_EQ(v.curve_visits, want);
  EXPECT_EQ(v.edge_tests, 0);
  const Vec2 seg[2] = {{2, 2}, {20, 2}};
  Canvas l = canvas_of(32, 32);
  l.push_shape(Topology::LineList, Transform::identity(), seg, 0xFFFFFFFF, BlendMode::Normal);
  EXPECT_GT(measure_visits(r, l, 32, 32).edge_tests, 0);
}

// Covers the separate branches of the decoder: 0x3C00 is exponent 15 less the bias 15, so 1;
// 0xC000 adds the sign and one more power of two; 0x0001 is the smallest subnormal, 2^-24;
// exponent 31 is infinite whatever the mantissa.
TEST(HalfFloats, DecodeAsSpecified) {
  EXPECT_EQ(half_to_float(0x3C00), 1.0f);
  EXPECT_EQ(half_to_float(0xC000), -2.0f);
  EXPECT_EQ(half_to_float(0x0001), std::ldexp(1.0f, -24));
  EXPECT_TRUE(std::isinf(half_to_float(0x7C00)));
  EXPECT_TRUE(std::isinf(half_to_float(0x7E00)));  // NaN counts as infinity
}

// Timestamps are optional on a device. Without the feature the renderer has no timer, and waiting
// for it must still return; with it, timings have to arrive after the frames.
TEST(RendererTimer, TimestampsArriveAfterFrames) {
  QN_REQUIRE_GPU(g);
  Renderer r = make_test_renderer();
  if (!(g.device.features() & gpu::FEATURE_TIMESTAMP_QUERY)) {
    EXPECT_FALSE(r.timer.has_value());
    wait_idle(r);  // returns at once
    return;
  }
  ASSERT_TRUE(r.timer.has_value());
  Canvas c = canvas_of(64, 64);
  c.push_sprite(test_pack().id("disc"), place(32, 32, 3), 0xFFFFFFFF, BlendMode::Normal);
  for (int i = 0; i < 30; ++i) {
    render_offscreen(r, c, 64, 64);
    // Waiting after each frame lets its timing be read back before the next begins, so the checks
    // below do not depend on how fast the GPU is.
    wait_idle(r);
  }
  ASSERT_TRUE(r.timer->last_ms.has_value());
  EXPECT_GE(*r.timer->last_ms, 0.0f);
  // The bounds are wide on purpose: they catch a wrong unit or a difference of ticks that went
  // negative, not a slow machine.
  EXPECT_LT(*r.timer->last_ms, 1000.0f);
  EXPECT_TRUE(r.timer->mean_ms.has_value());
}

// When the slot whose turn it is has not been read back yet, the frame goes untimed instead of
// waiting. The position must not advance either, so the same slot is tried again next time.
TEST(RendererTimer, BusySlotSkipsTiming) {
  QN_REQUIRE_GPU(g);
  Renderer r = make_test_renderer();
  if (!r.timer) GTEST_SKIP() << "adapter has no timestamp queries";
  for (auto& s : r.timer->slots) *s.state = 2;  // all four mappings still in flight
  const uint32_t next = r.timer->next;
  r.timer->begin_frame(r.device);
  EXPECT_FALSE(r.timer->pending);
  EXPECT_EQ(r.timer->next, next);
  // The states were set by hand and no mapping stands behind them, so they go back to 0 before the
  // renderer is destroyed.
  for (auto& s : r.timer->slots) *s.state = 0;
}

}  // namespace
}  // namespace qn

namespace qn {
namespace {

using namespace test;

// Page side is capped at 2048 and follows a smaller device limit, while the page budget rises to
// make up for it: 4 x 2048 x 2048 and 16 x 1024 x 1024 are the same number of texels.
TEST(SpriteCachePages, SideAndBudgetFollowTheDevice) {
  QN_REQUIRE_GPU(g);
  struct Case {
    uint32_t limit, side, budget;
  } cases[] = {{g.adapter.limits().max_texture_dimension_2d, 2048, 4}, {1024, 1024, 16}};
  for (const Case& c : cases) {
    gpu::DeviceDescriptor dd;
    dd.required_limits.max_texture_dimension_2d = c.limit;
    auto dq = g.adapter.request_device(dd);
    ASSERT_TRUE(dq.ok());
    SpriteCache cache = SpriteCache::create(dq->first, page_bind_group_layout(dq->first));
    EXPECT_EQ(cache.page_side, c.side);
    EXPECT_EQ(cache.page_budget, c.budget);
    EXPECT_TRUE(cache.enabled);
  }
}

// An entry of 500 rows whose rows cost 100,000 visits, alone in its frames:
// 240 rows, 240 rows, then the last 20 and a hit.
TEST(SpriteCachePages, EntriesFillProgressively) {
  // Calls prepare_cached directly, without rendering, so the loop below resets by hand what
  // belongs to a frame: the budget, the job list, the frame counter and the counters of hits and
  // deferrals.
  QN_REQUIRE_GPU(g);
  Renderer r = make_test_renderer();
  SpriteInfo info;
  info.bounds[2] = 99.9f;   // ceil(2.44140625 x 99.9) + 6 = 250 texels
  info.bounds[3] = 202.3f;  // 494 + 6 = 500 rows
  info.cost = 400;          // 400 x 250 = 100,000 a row
  info.cacheable = true;
  info.layer_count = 1;
  // Each frame may spend 2.4e7 visits, and 2.4e7 / 100,000 = 240 rows. After two frames 480 rows
  // are done, and the last 20 fit easily into the third.
  const uint32_t want_rows[3] = {240, 480, 500};
  for (int frame = 0; frame < 3; ++frame) {
    r.raster_budget = 2.4e7;
    r.raster_jobs.clear();
    r.sprite_cache.frame_counter += 1;
    r.sprite_cache.hits = r.sprite_cache.deferred = r.sprite_cache.rasterized = 0;
    auto e = prepare_cached(r, 0, info, Transform::identity(), 1.0f);
    ASSERT_EQ(r.raster_jobs.size(), 1u);
    const auto& entry = r.sprite_cache.map.at(CacheKey{0, 4});
    EXPECT_EQ(entry.width, 250u);
    EXPECT_EQ(entry.height, 500u);
    EXPECT_EQ(entry.rows_done, want_rows[frame]);
    // An entry is handed out for drawing once its last row has a job. Until then the call returns
    // nothing and counts as deferred, although it did add a job.
    EXPECT_EQ(e.has_value(), frame == 2);
    EXPECT_EQ(r.sprite_cache.hits, frame == 2 ? 1u : 0u);
    EXPECT_EQ(r.sprite_cache.deferred, frame == 2 ? 0u : 1u);
  }
  // A costly row still gets 16 rows as the frame's first job, none after.
  info.cost = 7000;  // 1.75e6 a row
  // The budget would pay for 13 rows, since 2.4e7 / 1.75e6 is about 13.7. The minimum of 16 goes
  // beyond it, so that even a very costly sprite is finished after some frames.
  r.raster_budget = 2.4e7;
  r.raster_jobs.clear();
  r.sprite_cache.frame_counter += 1;
  (void)prepare_cached(r, 1, info, Transform::identity(), 1.0f);
  EXPECT_EQ(r.sprite_cache.map.at(CacheKey{1, 4}).rows_done, 16u);
  // The job list is deliberately not cleared here, so this is no longer the frame's first job and
  // the minimum does not apply. With no budget left, not even an entry is allocated for the new
  // key.
  r.raster_budget = 0;
  r.sprite_cache.deferred = 0;
  (void)prepare_cached(r, 2, info, Transform::identity(), 1.0f);
  EXPECT_EQ(r.sprite_cache.deferred, 1u);
  EXPECT_EQ(r.sprite_cache.map.count(CacheKey{2, 4}), 0u);
  // Filled in bands side by side, the same first job gets one row of each
  // of its eight bands of 64 rows: 8 rows, not 16, however costly.
  r.cost_model.spread_rows = true;
  // Eight bands of 64 rows cover the 500 rows, so one more row in each band costs 8 x 1.75e6 =
  // 1.4e7. The first budget pays for one such step, the budget of 1 still gets the minimum of one,
  // and the last pays for exactly three. Here rows_done counts rows within a band.
  for (const auto& [budget, want] : {std::pair{2.4e7, 1u}, std::pair{1.0, 1u}, std::pair{3.0 * 8 * 1.75e6, 3u}}) {
    SCOPED_TRACE(budget);
    r.raster_budget = budget;
    r.raster_jobs.clear();
    r.sprite_cache.frame_counter += 1;
    // The key is the same in every round, so the cache is emptied to make each budget start from
    // an entry with no rows done.
    r.sprite_cache.clear();
    (void)prepare_cached(r, 3, info, Transform::identity(), 1.0f);
    EXPECT_EQ(r.sprite_cache.map.at(CacheKey{3, 4}).rows_done, want);
    EXPECT_EQ(r.raster_jobs.size(), 8u);
  }
}

// Pages are recycled whole, the least recently used first, but never one that was used in the
// current frame, since draws already prepared may still read from it.
TEST(SpriteCachePages, FullPagesOfThisFrameDeferAndOlderOnesAreEvicted) {
  QN_REQUIRE_GPU(g);
  gpu::DeviceDescriptor dd;
  dd.required_limits.max_texture_dimension_2d = 1024;  // 16 pages of 1024
  auto dq = g.adapter.request_device(dd);
  ASSERT_TRUE(dq.ok());
  SpriteCache cache = SpriteCache::create(dq->first, page_bind_group_layout(dq->first));
  cache.frame_counter = 5;
  const float half_page[4] = {0, 0, 500, 500};  // 506 texels: one a page row, two a page
  // Two entries fit side by side and two below each other, as 2 x 506 = 1012 is within 1024. Four
  // to a page, 64 entries fill the budget of 16 pages exactly.
  for (uint32_t i = 0; i < 64; ++i) ASSERT_TRUE(cache.allocate({i, 0}, half_page)) << i;
  EXPECT_EQ(cache.page_count(), 16u);
  EXPECT_FALSE(cache.allocate({99, 0}, half_page));  // every page stamped in this frame
  EXPECT_EQ(cache.evictions, 0u);
  cache.frame_counter = 6;
  // In frame 6 every page is old enough to go, as the others carry stamp 5. The lower stamp makes
  // page 3 the one that must be chosen.
  cache.pages[3].stamp = 4;  // the least recently used page
  auto e = cache.allocate({99, 0}, half_page);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->page, 3u);
  EXPECT_EQ(cache.evictions, 1u);
  // Evicting the page removes its four entries and the new one is added: 64 - 4 + 1 = 61.
  EXPECT_EQ(cache.entry_count(), 64u - 4 + 1);
  // Too big for half a page.
  const float big[4] = {0, 0, 600, 10};
  // With its margin the box is 606 texels wide, more than half of 1024. The width alone is enough
  // for refusal, however low the box is.
  EXPECT_FALSE(cache.allocate({100, 0}, big));
}

// Turning the cache off drops both pages and entries at once. Turning it on again starts empty,
// and pages come back when something is allocated.
TEST(SpriteCachePages, SwitchingOffReleasesPages) {
  QN_REQUIRE_GPU(g);
  Renderer r = make_test_renderer();
  const float b[4] = {0, 0, 10, 10};
  ASSERT_TRUE(r.sprite_cache.allocate({0, 0}, b));
  set_sprite_cache(r, false);
  EXPECT_EQ(r.sprite_cache.page_count(), 0u);
  EXPECT_EQ(r.sprite_cache.entry_count(), 0u);
  set_sprite_cache(r, true);
  EXPECT_TRUE(r.sprite_cache.enabled);
  EXPECT_EQ(r.sprite_cache.page_count(), 0u);
}

}  // namespace
}  // namespace qn

#include "engine/gfx/renderer/estimate.h"

namespace qn {
namespace {

using namespace test;

// Estimates are not computed unless perf_estimate is set, and a new renderer leaves it unset. One
// sum covers six counters, and the tallies by sprite must be empty as well.
TEST(FrameEstimate, OffLeavesEverythingZero) {
  QN_REQUIRE_GPU(g);
  Renderer r = make_test_renderer();
  Canvas c = canvas_of(64, 64);
  c.push_sprite(test_pack().id("disc"), place(32, 32, 2), 0xFFFFFFFF, BlendMode::Normal);
  const Vec2 seg[2] = {{0, 0}, {30, 30}};
  c.push_shape(Topology::LineList, Transform::identity(), seg, 0xFFFFFFFF, BlendMode::Normal);
  render_offscreen(r, c, 64, 64);
  EXPECT_EQ(r.stats.est_quad_px + r.stats.est_layer_px + r.stats.est_slug_visits + r.stats.est_analytic_px +
                r.stats.est_edge_tests + r.stats.est_visits_off,
            0.0);
  EXPECT_TRUE(r.draw_stats.empty());
  EXPECT_TRUE(r.draw_pixels.empty());
}

TEST(FrameEstimate, SpritesLinesAndFills) {
  QN_REQUIRE_GPU(g);
  Renderer r = make_test_renderer();
  r.perf_estimate = true;
  const TestPack& p = test_pack();
  const uint32_t sq = p.id("square");
  Canvas c = canvas_of(64, 64);
  c.push_sprite(sq, place(10, 10, 2), 0xFFFFFFFF, BlendMode::Normal);    // inside
  c.push_sprite(sq, place(500, 10, 2), 0xFFFFFFFF, BlendMode::Normal);   // wholly outside
  render_offscreen(r, c, 64, 64);
  // Grown by one device pixel (half a local unit): (10 + 1) x 2 squared.
  EXPECT_NEAR(r.stats.est_quad_px, 22.0 * 22.0, 1e-3);
  // The layer's own area is not grown by the margin: the square is 10 units wide, so 20 x 20 = 400
  // pixels at scale 2.
  EXPECT_NEAR(r.stats.est_layer_px, 400, 1e-3);
  const double cost = r.layer_costs[p.pack.sprites[sq].first_layer].cost;
  EXPECT_NEAR(r.stats.est_slug_visits, cost * 400, 1e-3);
  // Nothing is drawn from the cache here, so the visits without a cache equal the estimated
  // visits.
  EXPECT_NEAR(r.stats.est_visits_off, cost * 400, 1e-3);
  ASSERT_EQ(r.draw_stats.count(int32_t(sq)), 1u);
  // The draw outside the target still counts as a draw, but the pixel sum two lines down holds the
  // visible one alone.
  EXPECT_EQ(r.draw_stats[int32_t(sq)].first, 2u);  // the outside one counts a draw
  EXPECT_NEAR(r.draw_pixels[int32_t(sq)], 22.0 * 22.0, 1e-3);

  Canvas l = canvas_of(64, 64);
  const Vec2 seg[2] = {{10, 10}, {40, 10}};
  const Vec2 left[2] = {{-20, 5}, {-10, 50}};
  l.push_shape(Topology::LineList, Transform::identity(), seg, 0xFFFFFFFF, BlendMode::Normal);
  l.push_shape(Topology::LineList, Transform::identity(), left, 0xFFFFFFFF, BlendMode::Normal);
  render_offscreen(r, l, 64, 64);
  // The clipped length and the stroke's pixel, each with 0.875 pixel of
  // reach at both ends; the segment off the target costs nothing.
  EXPECT_NEAR(r.stats.est_analytic_px, (30 + 1.75) * (1 + 1.75), 1e-3);
  // Each estimated pixel of a lone segment costs four edge tests: 31.75 x 2.75 is 87.3125 pixels,
  // so 349.25 tests.
  EXPECT_NEAR(r.stats.est_edge_tests, 4 * (30 + 1.75) * (1 + 1.75), 1e-3);
  // Line shapes have no sprite id and are tallied together under the key -2, including the one
  // that lies off the target.
  EXPECT_EQ(r.draw_stats[-2].first, 2u);
  EXPECT_GT(r.stats.est_visits_off, 0);  // the cooked layers of the line shapes
}

// The context draws at two pixels a local unit. The second segment is cut at x = 0 to 10 units,
// which is 20 pixels long and 2 wide, and the reach of 1.75 is then added to both. The first lies
// wholly left of the target and costs nothing.
TEST(FrameEstimate, SegmentEstimates) {
  EstimateContext c{{0, 0}, 2, 100, 100};
  EXPECT_EQ(segment_estimate(c, {-10, 0}, {-5, 20}, Transform::identity()), 0.0);
  EXPECT_NEAR(segment_estimate(c, {-10, 10}, {10, 10}, Transform::identity()), (20 + 1.75) * (2 + 1.75), 1e-6);
}

}  // namespace
}  // namespace qn

namespace qn {
namespace {

using namespace test;

// The test pack's sprites are cheap; the table is the renderer's own, so a
// test may mark one costly to send it through the cache.
TEST(CachedFrames, RasterPassesThenCachedBatches) {
  // Follows two equal frames through the cache: the first rasterizes the entries and draws from
  // them at once, the second finds them done. Both are held against a picture made without the
  // cache.
  QN_REQUIRE_GPU(g);
  Renderer r = make_test_renderer();
  const TestPack& p = test_pack();
  const uint32_t disc = p.id("disc"), sq = p.id("two_layers");
  for (uint32_t id : {disc, sq}) {
    r.sprites[id].cacheable = true;
    r.sprites[id].cost = 30;
  }
  Canvas c = canvas_of(64, 64);
  c.push_sprite(disc, place(16, 16, 1.5f), 0xFFFFFFFF, BlendMode::Normal);
  c.push_sprite(sq, place(30, 30, 1.0f), 0xFFFFFFFF, BlendMode::Normal);
  c.push_sprite(disc, place(48, 16, 1.5f), 0xFFFFFFFF, BlendMode::Additive);
  // Called on the spot, this gives the picture of the same canvas from a second renderer with its
  // cache off, drawn through the Slug path.
  auto slug_like = [&] {
    Renderer plain = make_test_renderer();
    set_sprite_cache(plain, false);
    return read_back_frame(plain, c, 64, 64);
  }();
  auto first = read_back_frame(r, c, 64, 64);
  // Small entries complete in their first frame: one raster pass for the
  // page, then the frame's batches all from the cache.
  EXPECT_EQ(r.stats.rasterized, 2u);  // one entry a sprite and scale: the second disc draw finds it done
  EXPECT_EQ(r.stats.hits, 3u);
  EXPECT_EQ(r.stats.pages, 1u);
  EXPECT_EQ(r.stats.entries, 2u);
  ASSERT_EQ(r.batches.size(), 2u);  // normal pair, then the additive one
  EXPECT_EQ(r.batches[0].kind, BatchKind::Cached);
  EXPECT_EQ(r.batches[0].end - r.batches[0].first, 2u);
  EXPECT_EQ(r.batches[1].blend, BlendMode::Additive);
  EXPECT_EQ(r.stats.draw_calls, 3u);  // the raster pass and two batches
  EXPECT_EQ(r.stats.instances, 5u);   // three draws and two raster jobs
  auto second = read_back_frame(r, c, 64, 64);
  EXPECT_EQ(r.stats.rasterized, 0u);
  // Bytes must match exactly: a frame that reuses entries has to look the same as the one that
  // filled them, or a still picture would change after its first frame.
  EXPECT_EQ(second, first);
  double sum = 0;
  for (size_t i = 0; i < first.size(); ++i) sum += std::abs(int(first[i]) - int(slug_like[i]));
  // Against the direct picture only the mean difference is limited, to one step of 255 a channel,
  // because sampling a page softens edges differently from computing the coverage in place.
  EXPECT_LE(sum / first.size(), 1.0);
  EXPECT_GE(pixel(first, 64, 16, 16)[0], 250);  // the disc's centre, from the page
}

}  // namespace
}  // namespace qn

namespace qn {
namespace {

using namespace test;

// A draw from the cache costs page texels, not Slug visits; what it would
// have cost without the cache still shows in est_visits_off.
TEST(CachedFrames, EstimateCountsCachedPixelsNotSlugVisits) {
  // The disc is marked costly in the renderer's own table so that it takes the cached path, as the
  // pack's own cost would not send it there.
  QN_REQUIRE_GPU(g);
  Renderer r = make_test_renderer();
  const uint32_t disc = test_pack().id("disc");
  r.sprites[disc].cacheable = true;
  r.sprites[disc].cost = 30;
  r.perf_estimate = true;
  Canvas c = canvas_of(64, 64);
  c.push_sprite(disc, place(16, 16, 1.5f), 0xFFFFFFFF, BlendMode::Normal);
  render_offscreen(r, c, 64, 64);
  // A hit is required before the estimates are looked at; without one the draw would have gone
  // through Slug and the zeros below would mean nothing.
  ASSERT_EQ(r.stats.hits, 1u);
  EXPECT_GT(r.stats.est_cached_px, 0);
  EXPECT_GT(r.stats.est_visits_off, 0);
  EXPECT_EQ(r.stats.est_slug_visits, 0);
  EXPECT_EQ(r.stats.est_quad_px, 0);
  EXPECT_EQ(r.draw_stats[int32_t(disc)].first, 1u);
  // The same frame without the cache: Slug visits equal the visits off.
  set_sprite_cache(r, false);
  render_offscreen(r, c, 64, 64);
  EXPECT_EQ(r.stats.est_cached_px, 0);
  EXPECT_GT(r.stats.est_slug_visits, 0);
  // Both numbers now describe the same Slug draw, so they must agree with no tolerance beyond
  // rounding.
  EXPECT_DOUBLE_EQ(r.stats.est_slug_visits, r.stats.est_visits_off);
}

}  // namespace
}  // namespace qn
