#pragma once
// The renderer: the art pack's data textures, the pipelines of the slug
// module, the per-sprite tables, and render_frame, which turns a Canvas into
// batches of instances and draws them in push order.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/gfx/cache/cache.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/fills/fills.h"
#include "engine/gfx/gpu/gpu.h"
#include "engine/gfx/renderer/records.h"
#include "engine/gfx/lines/lines.h"
#include "engine/gfx/scale/fade.h"
#include "engine/gfx/scale/viewport.h"
#include "engine/gfx/timer/timer.h"
#include "vector_art/lib/art_pack.h"

namespace qn {

// In a Cached instance's page word: drawn from an exact entry (bits 0-7
// are the page).
inline constexpr uint32_t CACHED_EXACT = 0x100;
inline constexpr uint32_t LINE_HAS_NBR_A = 1, LINE_HAS_NBR_B = 2, LINE_NBR_A_FIRST = 4, LINE_NBR_B_FIRST = 8;

enum class BatchKind : uint16_t { Sprites = 0, Bitmaps = 1, Cached = 2, Lines = 3, Fills = 4 };
inline constexpr int BATCH_KINDS = 5;
const char* batch_kind_name(BatchKind kind);

struct Batch {
  BatchKind kind = BatchKind::Sprites;
  uint16_t page = 0;
  uint32_t first = 0;
  uint32_t end = 0;
  BlendMode blend = BlendMode::Normal;
  uint8_t clip = 1;
  // Sprites drawn by the pipeline without stripe and noise paint; Cached
  // drawn from exact entries, texel for pixel.
  bool lean = false;
  bool draft = false;  // Cached drawn from drafts, one bilinear fetch a pixel
};

struct FrameStats {
  double build_us = 0, dynamic_us = 0, upload_us = 0, submit_us = 0;
  uint64_t upload_bytes = 0;
  double est_quad_px = 0, est_layer_px = 0, est_slug_visits = 0, est_noise_px = 0, est_cached_px = 0,
         est_analytic_px = 0, est_edge_tests = 0, est_visits_off = 0;
  double atlas_texels = 0, atlas_visits = 0;
  uint32_t hits = 0, rasterized = 0, deferred = 0, evictions = 0, pages = 0, entries = 0;
  uint32_t draws = 0, instances = 0, draw_calls = 0, pipelines = 0, dynamic_rebuilt = 0;
};

struct LayerCost {
  float bbox[4] = {0, 0, 0, 0};
  float cost = 0;
  bool noise = false;
  bool stroke = false;
  float curves = 0;  // curve entries over the horizontal bands
  bool fancy_paint = false;  // stripes (FLAG_COMBINE) or noise
};

struct BitmapRect {
  uint16_t x = 0, y = 0, width = 0, height = 0;
};

struct SpriteInfo {
  std::optional<BitmapRect> bitmap;
  float bounds[4] = {0, 0, 0, 0};
  uint32_t first_layer = 0;
  uint32_t layer_count = 0;
  uint32_t compose = 0;
  float cost = 0;
  bool cacheable = false;
  // What the cost models decide on; measured is false for bitmaps and for
  // records whose layers or bounds are unusable.
  bool measured = false;
  bool stroke = false;  // a layer is stroked
  bool font = false;    // a glyph ("font/...")
  bool fancy_paint = false;  // a layer paints stripes or noise
  float detail = 0;     // local units a curve: sqrt(bounds area / curve entries)
};

// How one adapter weighs a Slug draw against a cached quad: which sprites
// the cache takes, how much memory it may hold and how many curve visits a
// frame's raster jobs may spend.
//
// A GPU runs a curve visit at about the cost of a texture fetch, so there
// only sprites with many visits a pixel are worth a cache entry (the cache's
// raster passes, memory and LRU churn cost more than they save otherwise):
// the rule of parts_cost_model. A software rasteriser (device type Cpu)
// pays many times a bilinear fetch for every visit and for the paint code
// around it, so any filled vector sprite drawn from a cached picture is
// cheaper after the first frames: cpu_cost_model follows the costs measured
// there, held back only where the cached picture would differ.
struct CostModel {
  const char* name = "parts";
  float min_cacheable_cost = 23.999999046325684f;  // mean curve visits a pixel
  bool strokes = false;                            // sprites with stroked layers may be cached
  bool fonts = false;                              // glyphs may be cached
  // Sprites drawn with fewer pixels a curve than this keep Slug: their
  // small features come out differently from a resampled picture. Sprites
  // the GPU rule caches are held to half of it.
  float min_detail_px = 0;
  // The cached draw's four taps sit this many pixels off the centre; 0 is
  // the quarter pixel of the GPU rule.
  float cached_tap_px = 0;
  uint64_t cache_bytes = 64ull << 20;
  double raster_budget = 2.4e7;  // curve visits a frame for raster jobs
  // When set, the budget instead scales with the target: visits a target
  // pixel, so a frame that fills the cache costs a bounded multiple of a
  // plain pass over the target at any size.
  double raster_visits_per_px = 0;
  // Sprites without stripe or noise paint go through a second pipeline
  // built without that code (the same pixels).
  bool lean_pipeline = false;
  // When not 0, the cache's pages (at most this many) are bound together
  // and a cached draw picks its page by index. llvmpipe ends its scene,
  // waking and joining every rasteriser thread, whenever a draw samples
  // another texture than the draw before it, so one page group a draw made
  // a frame with a hundred switches between pages cost more than its pixels.
  uint32_t page_slots = 0;
  // A sprite met without its entry is first rasterized whole below half the
  // drawn scale, outside the budget, and drawn from that draft until the
  // entry at twice the scale (or its exact entry) has filled in later frames.
  bool drafts = false;
  // Entries fill as bands of 64 rows side by side, a few rows of each a
  // frame, rather than from the top down: a raster pass runs alone on the
  // rasteriser, and rows from the top down fall in a few of its tiles.
  bool spread_rows = false;
  // Sprites the rule above keeps on Slug for their picture (glyphs, fine
  // detail, strokes) are cached as drawn, on the target's pixel grid, and
  // drawn texel for pixel: the Slug picture itself. Needs the pages bound
  // together.
  bool exact_entries = false;
  // Sprites cooked from triangle shapes (one solid white fill) are drawn
  // by the fill shader, like a run-time triangle shape: over the triangles
  // alone, not their bounding quad, and without a cache entry. The
  // shockwave's long thin rays are too large for a page, and their quads
  // are mostly empty.
  bool fill_shapes = false;
};
// The rule for one sprite record, before the drawn scale is known.
bool cacheable_under(const SpriteInfo& info, const CostModel& model);
CostModel parts_cost_model();
CostModel cpu_cost_model();
CostModel cost_model_for(gpu::DeviceType type);

struct DataTexture {
  gpu::Texture texture;
  gpu::TextureView view;
  uint32_t static_rows = 0;
};

// One dynamic shape of a frame.
struct DynamicShape {
  const std::vector<Vec2>* points = nullptr;
  uint64_t key = 0;
  Topology topology = Topology::TriangleList;
  int32_t level = 0;
};

struct DynamicEntry {
  uint32_t layer = 0;
  float bounds[4] = {0, 0, 0, 0};
};

struct Renderer {
  gpu::Device device;
  gpu::Queue queue;
  gpu::TextureFormat target_format = gpu::TextureFormat::Rgba8Unorm;
  DataTexture curves, bands, layers, ramps, bitmaps;
  gpu::Sampler sampler;
  gpu::Buffer view_buffer;
  gpu::BindGroupLayout slug_layout;
  gpu::BindGroup slug_group;
  gpu::Buffer cache_view_buffer;
  gpu::BindGroup cache_group;
  gpu::BindGroupLayout page_layout;
  gpu::ShaderModule module;
  gpu::PipelineLayout slug_pipeline_layout, cache_pipeline_layout;
  gpu::RenderPipeline pipeline_table[BATCH_KINDS][2];
  gpu::RenderPipeline raster_pipeline;
  gpu::RenderPipeline lean_pipelines[2];  // Sprites without stripe or noise paint, by blend
  gpu::RenderPipeline lean_raster_pipeline;
  FadePipeline fade;
  SpriteCache sprite_cache;
  CostModel cost_model;
  float cached_tap_px = 0;  // what the Cached pipelines were built with
  uint32_t cached_page_slots = 0;  // and how many pages they bind at once
  gpu::PipelineLayout pages_pipeline_layout;  // made when a model binds pages together
  // The Cached pipelines binding the pages together, made when first drawn:
  // [blend][resampled, exact, draft]. One serves any number of pages (a
  // draw picks its page by index), so a frame that adds a page compiles
  // no new one.
  gpu::RenderPipeline paged_pipelines[2][3];

  std::vector<LayerCost> layer_costs;
  std::vector<SpriteInfo> sprites;
  std::vector<uint8_t> analytic_ok;  // ANALYTIC_STROKE, ANALYTIC_FILL or 0, by sprite
  std::unordered_map<uint32_t, std::vector<Segment>> analytic;
  std::unordered_map<uint32_t, AnalyticFill> analytic_fills;
  std::vector<std::string> sprite_names;  // for diagnostics

  gpu::Buffer instance_buffer, line_buffer, fill_buffer;
  uint32_t instance_capacity = 1024, line_capacity = 256, fill_capacity = 64;
  uint32_t region = 0;

  std::vector<Instance> instances;
  std::vector<LineIn> lines;
  std::vector<FillIn> fills;
  std::vector<CurveTexel> fill_texels;
  std::vector<Batch> batches;
  std::vector<RasterJob> raster_jobs;

  std::vector<DynamicShape> dynamic_shapes;
  std::unordered_map<uint64_t, DynamicEntry> dynamic_map;
  bool dynamic_overflow_logged = false;

  std::map<int32_t, std::pair<uint32_t, double>> draw_stats;
  std::map<int32_t, double> draw_pixels;

  struct Offscreen {
    gpu::Texture texture;
    gpu::TextureView view;
    uint32_t width = 0, height = 0;
  };
  std::optional<Offscreen> offscreen;
  std::optional<GpuTimer> timer;
  FrameStats stats;
  // Where this frame draws, for the cost estimate.
  Vec2 frame_origin;
  float frame_px = 1;
  uint32_t frame_width = 0, frame_height = 0;
  double raster_budget = 0;
  // A picture that does not wait for the cache (a one-shot capture, a
  // window's first frame): a sprite without a complete entry is drawn with
  // Slug, and no entry is made or filled. Filling one costs several Slug
  // drawings of the sprite (twice the scale, a pass that runs alone) and
  // pays only over later frames.
  bool one_picture = false;
  // Visits for exact entries of sprites that a draft can stand in for.
  double exact_budget = 0;
  float time = 0;
  bool analytic_shapes = true;
  bool perf_estimate = false;
  bool count_visits = false;

  static Renderer create(const gpu::Device& device, const gpu::Queue& queue, gpu::TextureFormat target_format,
                         const ArtPack& pack);
  static Renderer create_counting(const gpu::Device& device, const gpu::Queue& queue, const ArtPack& pack);
};

Renderer build_renderer(const gpu::Device& device, const gpu::Queue& queue, gpu::TextureFormat target_format,
                        const ArtPack& pack, bool count_visits);

DataTexture make_data_texture(const gpu::Device& device, const gpu::Queue& queue, const char* label,
                              gpu::TextureFormat format, const ImageView& image, uint32_t dynamic_rows);
// Uploads whole rows from first_row; a partial last row is zero-padded.
void write_rows(const gpu::Queue& queue, const gpu::Texture& texture, uint32_t first_row, uint32_t row_bytes,
                std::span<const uint8_t> bytes);

void set_sprite_cache(Renderer& r, bool on);
// Re-marks the cacheable sprites and sets the cache budget; the cache is
// emptied. create picks the model from the adapter the device came from
// (see adapter_device_type).
// The Cached pipeline drawing from the pages bound together; exact: the one
// drawing exact entries texel for pixel; draft: the one drawing drafts.
const gpu::RenderPipeline& paged_pipeline(Renderer& r, BlendMode blend, bool exact = false, bool draft = false);
void set_cost_model(Renderer& r, const CostModel& model);
// The cache's answer for one Slug sprite draw: an entry to draw from, or
// none (draw with Slug); may push a raster job.
std::optional<CacheEntry> prepare_cached(Renderer& r, uint32_t sprite, const SpriteInfo& info, const Transform& t,
                                         float px);

// Tables of the sprite and layer records (built once at construction).
LayerCost layer_cost(const LayerRecord& layer, std::span<const uint8_t> band_image);
std::vector<LayerCost> build_layer_costs(const ArtPack& pack);
std::vector<SpriteInfo> build_sprite_table(const ArtPack& pack, std::span<const LayerCost> costs,
                                           const CostModel& model = parts_cost_model());
// A sprite whose one layer paints plain white, the tint alone colouring it,
// may be drawn from its shape's points: a stroke as lines, a solid fill as
// triangles.
inline constexpr uint8_t ANALYTIC_STROKE = 1;
inline constexpr uint8_t ANALYTIC_FILL = 2;
std::vector<uint8_t> build_analytic_ok(const ArtPack& pack);
void register_analytic_shape(Renderer& r, uint32_t sprite_id, Topology topology, std::span<const Vec2> points);
bool has_analytic(const Renderer& r, uint32_t sprite_id);
bool has_analytic_fill(const Renderer& r, uint32_t sprite_id);
std::vector<LayerCost> sprite_layers(const Renderer& r, uint32_t sprite_id);

struct PixelContext {
  double area_scale = 0;
  Transform t;
  Vec2 origin;
  float px = 1;
  uint32_t width = 0, height = 0;
};
double visible_pixels(const float rect[4], const PixelContext& c);

// Draws the canvas into the target. The letterbox is fitted to the fit size
// and moved to the target's, which may differ (a scaled target).
void render_frame(Renderer& r, const Canvas& canvas, const gpu::TextureView& target, uint32_t target_w,
                  uint32_t target_h, uint32_t fit_w, uint32_t fit_h);
void push_lines(Renderer& r, std::span<const Segment> segments, const Transform& t, uint32_t color,
                BlendMode blend, uint8_t clip);

// The FNV-1a key of a dynamic shape.
uint64_t dynamic_key(Topology topology, int32_t level, std::span<const Vec2> points);
int32_t width_level(Topology topology, const Transform& t);

// Readbacks and offscreen rendering.
std::vector<uint8_t> read_back_frame(Renderer& r, const Canvas& canvas, uint32_t width, uint32_t height);
struct VisitCounts {
  double curve_visits = 0, texel_fetches = 0, edge_tests = 0;
};
VisitCounts measure_visits(Renderer& r, const Canvas& canvas, uint32_t width, uint32_t height);
void render_offscreen(Renderer& r, const Canvas& canvas, uint32_t width, uint32_t height);
void wait_idle(Renderer& r);
float half_to_float(uint16_t h);

}  // namespace qn
