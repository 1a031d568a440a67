// Renderer construction: data textures, bind groups, the slug pipelines, the
// instance buffers, the fade and the timer, logged step by step.
#include "engine/gfx/renderer/renderer.h"

#include <algorithm>
#include <cstring>

#include "engine/core/log.h"
#include "engine/gfx/renderer/bring_up.h"
#include "engine/gfx/renderer/shader_sources.h"

namespace qn {

using namespace gpu;
using qn::Instance;

const char* batch_kind_name(BatchKind kind) {
  switch (kind) {
    case BatchKind::Sprites: return "Sprites";
    case BatchKind::Bitmaps: return "Bitmaps";
    case BatchKind::Cached: return "Cached";
    case BatchKind::Lines: return "Lines";
    case BatchKind::Fills: return "Fills";
  }
  return "?";
}

// Writes whole rows from first_row on, across the texture's full width, so row_bytes must be that
// width in bytes. A short last row is filled up with zeros: 40 bytes in rows of 16 make 3 rows,
// the last 8 bytes zero. Empty input writes nothing.
void write_rows(const Queue& queue, const Texture& texture, uint32_t first_row, uint32_t row_bytes,
                std::span<const uint8_t> bytes) {
  if (row_bytes == 0) return;
  const size_t rows = (bytes.size() + row_bytes - 1) / row_bytes;
  if (rows == 0) return;
  std::vector<uint8_t> padded(rows * row_bytes, 0);
  std::memcpy(padded.data(), bytes.data(), bytes.size());
  queue.write_texture(texture, 0, first_row, padded, row_bytes, static_cast<uint32_t>(rows),
                      {texture.width(), static_cast<uint32_t>(rows), 1});
}

// Uploads the image to the top rows and leaves dynamic_rows unwritten below it. static_rows marks
// where those begin: an image of 10 rows with 2 dynamic ones makes a texture of 12, with row 10
// the first to be filled later.
DataTexture make_data_texture(const Device& device, const Queue& queue, const char* label, TextureFormat format,
                              const ImageView& image, uint32_t dynamic_rows) {
  const uint32_t max2d = device.limits().max_texture_dimension_2d;
  const uint32_t rows = image.rows + dynamic_rows;
  std::string suffix;
  // Going over the limit is put in the log and nothing more; creation is still tried, and the line
  // logged before it names the texture.
  if (max2d < std::max(image.width, rows)) suffix = " OVER THE DEVICE LIMIT " + std::to_string(max2d);
  log_lifecycle("texture " + std::string(label) + ": " + std::to_string(image.width) + "x" + std::to_string(rows) +
                " " + format_name(format) + " (" + std::to_string(image.bytes >> 10) + " KiB)" + suffix);
  TextureDescriptor td;
  td.label = label;
  td.size = {image.width, rows, 1};
  td.format = format;
  td.usage = TextureUsage::TEXTURE_BINDING | TextureUsage::COPY_DST;
  DataTexture dt;
  dt.texture = device.create_texture(td);
  write_rows(queue, dt.texture, 0, image.width * texel_bytes(format), {image.data, image.bytes});
  dt.view = dt.texture.create_view();
  dt.static_rows = image.rows;
  return dt;
}

namespace {

// Holds references and a pointer into the renderer, so it is meant for use within the function
// that builds it. With pages left null the Cached pipeline takes one page through the cache
// layout.
struct BuildContext {
  const Device& device;
  TextureFormat target_format;
  bool count_visits;
  const ShaderModule& module;
  const PipelineLayout& slug;
  const PipelineLayout& cache;
  float cached_tap_px = 0;
  const PipelineLayout* pages = nullptr;  // the Cached pipelines bind every page at once
  uint32_t page_slots = 0;
  bool exact = false;  // the Cached pipeline draws texel for pixel
  bool draft = false;  // or from drafts
};

// Strides and offsets repeat the structs in records.h. FillIn, for example, has m0 at 0, m1 at 16,
// tint at 24 and tris at 40, 56 bytes in all. The size asserts there don't notice two fields
// changing places, so a reordered struct must be changed here too. Sprites, bitmaps and cached
// sprites share the Instance layout.
VertexBufferLayout layout_of(BatchKind kind) {
  using F = VertexFormat;
  switch (kind) {
    case BatchKind::Lines:
      return {76, VertexStepMode::Instance,
              {{F::Float32x4, 0, 0}, {F::Float32x4, 16, 1}, {F::Float32x4, 32, 2}, {F::Float32x2, 48, 3},
               {F::Uint32, 56, 4}, {F::Float32x4, 60, 5}}};
    case BatchKind::Fills:
      return {56, VertexStepMode::Instance,
              {{F::Float32x4, 0, 0}, {F::Float32x2, 16, 1}, {F::Float32x4, 24, 2}, {F::Uint32x4, 40, 3}}};
    default:
      return {72, VertexStepMode::Instance,
              {{F::Float32x4, 0, 0}, {F::Float32x4, 16, 1}, {F::Float32x2, 32, 2}, {F::Float32x4, 40, 3},
               {F::Uint32x4, 56, 4}}};
  }
}

// Makes both the screen pipelines and the ones that draw sprites into cache pages. With raster
// set, blend is ignored and the counting, tap and page constants are left out, so a counting
// renderer's pages are still filled by the ordinary fragment code.
RenderPipeline make_pipeline(const BuildContext& c, std::optional<BlendMode> blend, BatchKind kind, bool raster,
                             bool lean = false) {
  static const char* labels[] = {"sprites", "bitmaps", "cached sprites", "lines", "fills"};
  static const char* vs[] = {"vs_main", "vs_bitmap", "vs_cached", "vs_line", "vs_fill"};
  static const char* fs[] = {"fs_main", "fs_bitmap", "fs_cached", "fs_line", "fs_fill"};
  // The kind indexes the three tables above, so their order must follow the BatchKind values.
  const int k = static_cast<int>(kind);
  RenderPipelineDescriptor d;
  d.label = raster ? (lean ? "lean sprite cache raster" : "sprite cache raster") : lean ? "lean sprites" : labels[k];
  const bool paged = kind == BatchKind::Cached && c.pages && c.page_slots > 0;
  d.layout = kind == BatchKind::Cached ? (paged ? *c.pages : c.cache) : c.slug;
  d.module = c.module;
  d.vertex_entry = vs[k];
  d.fragment_entry = fs[k];
  d.buffers = {layout_of(kind)};
  // Fills are separate triangles; the other kinds draw a strip for each instance.
  d.topology = kind == BatchKind::Fills ? PrimitiveTopology::TriangleList : PrimitiveTopology::TriangleStrip;
  if (raster) {
    // Pages have this format whatever the screen target's is.
    d.target_format = TextureFormat::Rgba8Unorm;
    d.blend = std::nullopt;  // the fragment replaces the page texel
  } else {
    d.target_format = c.target_format;
    // Normal covers and Additive sums: a source of 0.25 with alpha 0.5 over 0.5 gives 0.5 with the
    // first and 0.75 with the second. Counting sums in both modes, as covered work must still be
    // counted.
    const bool over = blend == BlendMode::Normal && !c.count_visits;
    d.blend = BlendState{{BlendFactor::One, over ? BlendFactor::OneMinusSrcAlpha : BlendFactor::One},
                         {BlendFactor::One, over ? BlendFactor::OneMinusSrcAlpha : BlendFactor::One}};
    // This assignment replaces the whole list, so it has to come before the constants pushed
    // below.
    if (c.count_visits) d.fragment_constants = {{"count_visits", 1}};
    if (kind == BatchKind::Cached && c.cached_tap_px > 0)
      d.fragment_constants.push_back({"cached_tap_px", static_cast<double>(c.cached_tap_px)});
    if (paged) d.fragment_constants.push_back({"cached_pages", static_cast<double>(c.page_slots)});
    if (paged && c.exact) d.fragment_constants.push_back({"cached_exact", 1});
    if (paged && c.draft) d.fragment_constants.push_back({"cached_draft", 1});
  }
  // On screen and into the cache alike: sprites without stripe or noise paint.
  if (lean) d.fragment_constants.push_back({"lean_paint", 1});
  return c.device.create_render_pipeline(d);
}

// Builds the log line for a pipeline; the raster one, which has no blend, reads "pipeline Sprites
// None".
std::string pipeline_log(BatchKind kind, std::optional<BlendMode> blend) {
  std::string k = batch_kind_name(kind);
  if (kind == BatchKind::Cached) k += "(0)";
  std::string b = blend ? std::string("Some(") + to_string(*blend) + ")" : std::string("None");
  return "pipeline " + k + " " + b;
}

Buffer make_vertex_buffer(const Device& d, const char* label, uint64_t bytes) {
  return d.create_buffer({label, bytes, BufferUsage::VERTEX | BufferUsage::COPY_DST, false});
}

void write_view(const Queue& q, const Buffer& b, const ViewUniform& v) {
  uint8_t bytes[sizeof v];
  std::memcpy(bytes, &v, sizeof v);
  q.write_buffer(b, 0, bytes);
}

// Binds the renderer's data textures and sampler with the view buffer given, so those must be made
// first. The screen and the raster passes have a group each on the same layout, differing just in
// the view. The binding numbers must match the layout in build_renderer.
BindGroup slug_bind_group(const Device& d, const char* label, const BindGroupLayout& layout, const Buffer& view,
                          const Renderer& r) {
  BindGroupDescriptor g;
  g.label = label;
  g.layout = layout;
  g.entries = {{0, view, {}, {}},
               {1, {}, r.curves.view, {}},
               {2, {}, r.bands.view, {}},
               {3, {}, r.layers.view, {}},
               {4, {}, r.ramps.view, {}},
               {5, {}, r.bitmaps.view, {}},
               {6, {}, {}, r.sampler}};
  return d.create_bind_group(g);
}

// Does nothing on a second call. The three lean pipelines are made together, so testing one stands
// for the set. The module and both pipeline layouts must already exist.
void make_lean_pipelines(Renderer& r) {
  if (r.lean_pipelines[0].impl_) return;
  BuildContext ctx{r.device, r.target_format, r.count_visits, r.module, r.slug_pipeline_layout,
                   r.cache_pipeline_layout, r.cached_tap_px};
  for (BlendMode b : {BlendMode::Normal, BlendMode::Additive})
    r.lean_pipelines[static_cast<int>(b)] = make_pipeline(ctx, b, BatchKind::Sprites, false, true);
  r.lean_raster_pipeline = make_pipeline(ctx, std::nullopt, BatchKind::Sprites, true, true);
}

// The Cached pipelines, the pages' binding and the page budget for the
// model: pages bound together need their own layout and group.
void apply_cache_model(Renderer& r, const CostModel& model, bool rebuild) {
  SpriteCache& cache = r.sprite_cache;
  // Five data textures and eight pages in the fragment stage.
  const bool room = r.device.limits().max_sampled_textures_per_shader_stage >= 13;
  // A device limit of 16 and a model asking for 12 pages give 8 slots; a limit of 12 gives 0, and
  // pages are then not bound together.
  const uint32_t slots = room ? std::min(model.page_slots, 8u) : 0;
  // Made once and for eight pages whatever the slot count, so a later model with another count can
  // keep it.
  if (slots > 0 && !cache.pages_layout.impl_) {
    cache.pages_layout = pages_bind_group_layout(r.device, 8);
    r.pages_pipeline_layout =
        r.device.create_pipeline_layout("sprite cache pages", {r.slug_layout, cache.pages_layout});
  }
  // The tap size is compiled into the pipelines as a constant, so a new value needs new pipelines.
  // A model that changes neither value keeps the present ones.
  if (rebuild || model.cached_tap_px != r.cached_tap_px || slots != r.cached_page_slots) {
    // The tap size comes from the model here, because the renderer's own copy is not updated until
    // the pipelines are made.
    BuildContext ctx{r.device, r.target_format, r.count_visits, r.module, r.slug_pipeline_layout,
                     r.cache_pipeline_layout, model.cached_tap_px};
    for (BlendMode b : {BlendMode::Normal, BlendMode::Additive}) {
      if (rebuild) log_lifecycle(pipeline_log(BatchKind::Cached, b));
      r.pipeline_table[static_cast<int>(BatchKind::Cached)][static_cast<int>(b)] =
          make_pipeline(ctx, b, BatchKind::Cached, false);
    }
    // The paged variants are emptied, not rebuilt; paged_pipeline makes them again when they are
    // next asked for.
    for (auto& by_blend : r.paged_pipelines)
      for (auto& p : by_blend) p = {};
    r.cached_tap_px = model.cached_tap_px;
    r.cached_page_slots = slots;
  }
  // Slots past the last page repeat page 0; the layout always has eight.
  cache.group_pages = slots > 0 ? 8 : 0;
  uint64_t budget = cache_page_budget(cache.page_side, model.cache_bytes);
  // A page beyond the slots would have no binding, so a byte budget worth 12 pages is cut to 8
  // when there are 8 slots.
  if (slots > 0) budget = std::min<uint64_t>(budget, slots);
  cache.page_budget = budget;
  cache.bind_pages_together();
}

}  // namespace

// Makes a variant on first request and keeps it in the renderer's table: 0 is plain, 1 exact, 2
// draft. The pages' pipeline layout must exist, which takes a cost model with page slots and a
// device with room for them. The returned reference points into that table, and a change of cost
// model can empty the entry behind it.
const RenderPipeline& paged_pipeline(Renderer& r, BlendMode blend, bool exact, bool draft) {
  RenderPipeline& p = r.paged_pipelines[static_cast<int>(blend)][exact ? 1 : draft ? 2 : 0];
  if (!p.impl_) {
    // Every slot of the group, bound or repeating page 0.
    const uint32_t slots = std::max(r.sprite_cache.group_pages, 1u);
    // Exact wins when both flags are set. Draft is masked here to agree with the index above, or
    // the exact entry could hold a pipeline with both constants.
    BuildContext ctx{r.device, r.target_format, r.count_visits,   r.module, r.slug_pipeline_layout,
                     r.cache_pipeline_layout, r.cached_tap_px, &r.pages_pipeline_layout, slots, exact, draft && !exact};
    p = make_pipeline(ctx, blend, BatchKind::Cached, false);
  }
  return p;
}

// The steps depend on one another: bind groups need the textures and the sampler, pipelines need
// the module and the layouts, and the Cached pipelines also need the sprite cache and the cost
// model. Moving a step up can hand an empty handle to a later one.
Renderer build_renderer(const Device& device, const Queue& queue, TextureFormat target_format, const ArtPack& pack,
                        bool count_visits) {
  Renderer r;
  r.device = device;
  r.queue = queue;
  r.target_format = target_format;
  r.count_visits = count_visits;

  // 1. Data textures, with their dynamic rows.
  r.curves = make_data_texture(device, queue, "slug curves", TextureFormat::Rgba32Float, pack.curves, 2);
  r.bands = make_data_texture(device, queue, "slug bands", TextureFormat::Rg32Uint, pack.bands, 2);
  r.layers = make_data_texture(device, queue, "slug layers", TextureFormat::Rgba32Uint, pack.layer_image, 1);
  r.ramps = make_data_texture(device, queue, "ramps", TextureFormat::Rgba8Unorm, pack.ramps, 0);
  r.bitmaps = make_data_texture(device, queue, "bitmaps", TextureFormat::Rgba8Unorm, pack.bitmaps, 0);

  // 2. The bitmap sampler.
  SamplerDescriptor sd;
  sd.label = "sharp bilinear";
  sd.mag_filter = FilterMode::Linear;
  sd.min_filter = FilterMode::Linear;
  sd.mipmap_filter = FilterMode::Nearest;
  r.sampler = device.create_sampler(sd);

  // 3. and 4. The view buffer, the layout and group "slug".
  r.view_buffer = device.create_buffer({"view", 32, BufferUsage::UNIFORM | BufferUsage::COPY_DST, false});
  BindGroupLayoutDescriptor ld;
  ld.label = "slug";
  const uint32_t VF = ShaderStage::VERTEX | ShaderStage::FRAGMENT, FR = ShaderStage::FRAGMENT;
  // The vertex stage sees the view and the curves; the rest is for fragments. The 32-bit float
  // curves are declared unfilterable, since filtering such a format is an optional device feature.
  // The bitmaps are declared filterable for use with the linear sampler.
  ld.entries = {{0, VF, BindingType::UniformBuffer, 0},
                {1, VF, BindingType::UnfilterableFloatTexture, 0},
                {2, FR, BindingType::UintTexture, 0},
                {3, FR, BindingType::UintTexture, 0},
                {4, FR, BindingType::UnfilterableFloatTexture, 0},
                {5, FR, BindingType::FloatTexture, 0},
                {6, FR, BindingType::FilteringSampler, 5}};
  r.slug_layout = device.create_bind_group_layout(ld);
  r.slug_group = slug_bind_group(device, "slug", r.slug_layout, r.view_buffer, r);

  // 5. The page layout and the sprite cache.
  r.page_layout = page_bind_group_layout(device);
  r.sprite_cache = SpriteCache::create(device, r.page_layout);
  r.cost_model = cost_model_for(adapter_device_type(device));
  r.cached_tap_px = r.cost_model.cached_tap_px;

  // 6. The raster passes' own view: page texels to clip space.
  const float S = static_cast<float>(std::max(r.sprite_cache.page_side, 1u));
  r.cache_view_buffer =
      device.create_buffer({"sprite cache view", 32, BufferUsage::UNIFORM | BufferUsage::COPY_DST, false});
  // Scale times position plus offset takes page texels to clip space with y pointing down. With a
  // side of 1024, x = 512 lands at 0, y = 0 at the top edge, 1, and y = 1024 at the bottom edge,
  // -1.
  write_view(queue, r.cache_view_buffer, ViewUniform{{2 / S, -2 / S}, {-1, 1}, 0, 1, {0, 0}});
  // A buffer and group of their own let the raster passes use this view without overwriting the
  // screen's.
  r.cache_group = slug_bind_group(device, "sprite cache slug", r.slug_layout, r.cache_view_buffer, r);

  // 7. and 8. The module and the pipeline layouts.
  log_lifecycle("shader module slug.wgsl");
  r.module = device.create_shader_module("slug.wgsl", shaders::slug_glsl);
  r.slug_pipeline_layout = device.create_pipeline_layout("slug", {r.slug_layout});
  r.cache_pipeline_layout = device.create_pipeline_layout("sprite cache", {r.slug_layout, r.page_layout});
  BuildContext ctx{device,    target_format,           count_visits,
                   r.module,  r.slug_pipeline_layout,  r.cache_pipeline_layout,
                   r.cost_model.cached_tap_px};

  // 9. The quad pipelines and the raster pipeline, logged.
  for (BatchKind k : {BatchKind::Sprites, BatchKind::Bitmaps}) {
    for (BlendMode b : {BlendMode::Normal, BlendMode::Additive}) {
      log_lifecycle(pipeline_log(k, b));
      r.pipeline_table[static_cast<int>(k)][static_cast<int>(b)] = make_pipeline(ctx, b, k, false);
    }
  }
  // The rebuild flag is needed on this first call: cached_tap_px was already set from the same
  // model, so with no page slots the comparison inside could find no change and leave the Cached
  // entries of the table empty.
  apply_cache_model(r, r.cost_model, true);
  log_lifecycle(pipeline_log(BatchKind::Sprites, std::nullopt));
  // Draws sprites into the cache pages, so it uses the slug layout and binds no page to read from.
  r.raster_pipeline = make_pipeline(ctx, std::nullopt, BatchKind::Sprites, true);

  // The lean sprite pipelines are made when a cost model asks for them.
  if (r.cost_model.lean_pipeline) make_lean_pipelines(r);

  // 10. Lines and fills.
  for (BatchKind k : {BatchKind::Lines, BatchKind::Fills})
    for (BlendMode b : {BlendMode::Normal, BlendMode::Additive})
      r.pipeline_table[static_cast<int>(k)][static_cast<int>(b)] = make_pipeline(ctx, b, k, false);

  // 11. Cost tables.
  log_lifecycle("layer costs (" + std::to_string(pack.layer_slots) + " layers)");
  r.layer_costs = build_layer_costs(pack);
  // Takes the layer costs just built, so it must follow them.
  r.sprites = build_sprite_table(pack, r.layer_costs, r.cost_model);
  r.sprite_names.reserve(pack.sprite_count);
  // Names are added in pack order, so a sprite's index in the pack finds its name too.
  for (uint32_t i = 0; i < pack.sprite_count; ++i) r.sprite_names.emplace_back(sprite_name(pack, i));

  // 12. The timer.
  r.timer = GpuTimer::create(device, queue);

  // 13. to 15. Instance buffers, three regions each.
  r.line_buffer = make_vertex_buffer(device, "line instances", 3ull * r.line_capacity * sizeof(LineIn));
  // The 3ull makes the product 64 bits wide before the capacity comes in. A capacity of 1000 fills
  // would take 3 * 1000 * 56 = 168000 bytes.
  r.fill_buffer = make_vertex_buffer(device, "fill instances", 3ull * r.fill_capacity * sizeof(FillIn));
  r.analytic_ok = build_analytic_ok(pack);
  log_lifecycle("pipelines made");
  r.instance_buffer = make_vertex_buffer(device, "instances", 3ull * r.instance_capacity * sizeof(qn::Instance));

  // 16. The fade.
  r.fade = FadePipeline::create(device, target_format);
  return r;
}

Renderer Renderer::create(const Device& device, const Queue& queue, TextureFormat target_format,
                          const ArtPack& pack) {
  return build_renderer(device, queue, target_format, pack, false);
}

// The target format is not left to the caller: sums need a format that holds values above 1, and
// measure_visits unpacks its texels as four halves.
Renderer Renderer::create_counting(const Device& device, const Queue& queue, const ArtPack& pack) {
  return build_renderer(device, queue, TextureFormat::Rgba16Float, pack, true);
}

// Swaps the model on a live renderer. Lean pipelines are added if the new model wants them and are
// kept if a later one doesn't.
void set_cost_model(Renderer& r, const CostModel& model) {
  r.cost_model = model;
  // Whether a sprite may be cached depends on the model, so the flag is worked out afresh for the
  // whole table.
  for (SpriteInfo& info : r.sprites) info.cacheable = cacheable_under(info, model);
  if (model.lean_pipeline) make_lean_pipelines(r);
  // Saved first, because the next call clears the flag. The last call puts it back, so a cache
  // that was off stays off and one that was on starts again empty.
  const bool on = r.sprite_cache.enabled;
  set_sprite_cache(r, false);  // entries made under the old rule go
  apply_cache_model(r, model, false);
  set_sprite_cache(r, on);
}

// Turning the cache on just sets the flag and keeps what is there. Turning it off also drops the
// entries, the record of seen sprites and the pages, which go together because entries refer to
// places in pages.
void set_sprite_cache(Renderer& r, bool on) {
  r.sprite_cache.enabled = on;
  if (!on) {
    r.sprite_cache.map.clear();
    r.sprite_cache.seen.clear();
    r.sprite_cache.pages.clear();  // their textures go with them
    // Comes after the pages are cleared, since the earlier binding was made for pages now dropped.
    r.sprite_cache.bind_pages_together();
  }
}

}  // namespace qn
