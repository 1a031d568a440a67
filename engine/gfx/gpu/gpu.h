#pragma once
// Our WebGPU-shaped GPU layer over OpenGL 4.5 core. The objects and calls are
// named after the WebGPU ones the renderer uses; commands recorded into an
// encoder run on the GL context at queue submission, in order. Every object
// is a shared handle; an object whose creation failed validation is invalid:
// the failure went to the device's error scopes (or its uncaptured-error
// handler) and every later use of the object is a validation error too.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/result.h"

namespace qn::gpu {

enum class Backend : uint8_t { Noop, Vulkan, Metal, Dx12, Gl, BrowserWebGpu };
enum class DeviceType : uint8_t { Other, IntegratedGpu, DiscreteGpu, VirtualGpu, Cpu };
const char* backend_name(Backend backend);
const char* device_type_name(DeviceType type);

enum class TextureFormat : uint8_t {
  Rgba8Unorm,
  Rgba8UnormSrgb,
  Bgra8Unorm,
  Bgra8UnormSrgb,
  Rgba16Float,
  Rgba32Float,
  Rg32Uint,
  Rgba32Uint,
};
// The format's name as the log prints it ("Rgba8Unorm", "Rg32Uint", ...).
const char* format_name(TextureFormat format);
uint32_t texel_bytes(TextureFormat format);

struct Limits {
  uint32_t max_texture_dimension_1d = 2048;
  uint32_t max_texture_dimension_2d = 2048;
  uint32_t max_texture_dimension_3d = 256;
  uint32_t max_bind_groups = 4;
  uint32_t max_bindings_per_bind_group = 1000;
  uint32_t max_sampled_textures_per_shader_stage = 16;
  uint32_t max_samplers_per_shader_stage = 16;
  uint32_t max_uniform_buffers_per_shader_stage = 12;
  uint32_t max_uniform_buffer_binding_size = 16 << 10;
  uint32_t max_storage_buffer_binding_size = 128 << 20;
  uint32_t max_vertex_buffers = 8;
  uint32_t max_vertex_attributes = 16;
  uint32_t max_vertex_buffer_array_stride = 2048;
  uint32_t min_uniform_buffer_offset_alignment = 256;
  uint32_t min_storage_buffer_offset_alignment = 256;
  uint64_t max_buffer_size = 256ull << 20;
  // The baseline every implementation guarantees on older hardware.
  static Limits downlevel_defaults() { return Limits{}; }
};

inline constexpr uint32_t FEATURE_TIMESTAMP_QUERY = 1;

struct AdapterInfo {
  std::string name;
  Backend backend = Backend::Gl;
  DeviceType device_type = DeviceType::Other;
  std::string driver;
  std::string driver_info;
};

namespace BufferUsage {
inline constexpr uint32_t MAP_READ = 1, MAP_WRITE = 2, COPY_SRC = 4, COPY_DST = 8, INDEX = 16, VERTEX = 32,
                          UNIFORM = 64, STORAGE = 128, INDIRECT = 256, QUERY_RESOLVE = 512;
}
namespace TextureUsage {
inline constexpr uint32_t COPY_SRC = 1, COPY_DST = 2, TEXTURE_BINDING = 4, STORAGE_BINDING = 8,
                          RENDER_ATTACHMENT = 16;
}
namespace ShaderStage {
inline constexpr uint32_t VERTEX = 1, FRAGMENT = 2;
}

enum class ErrorFilter : uint8_t { Validation, OutOfMemory, Internal };

struct BufferImpl;
struct TextureImpl;
struct SamplerImpl;
struct BindGroupLayoutImpl;
struct BindGroupImpl;
struct PipelineLayoutImpl;
struct ShaderModuleImpl;
struct RenderPipelineImpl;
struct QuerySetImpl;
struct DeviceState;
struct Encoding;

class Buffer {
 public:
  uint64_t size() const;
  uint32_t usage() const;
  bool valid() const;
  explicit operator bool() const { return impl_ != nullptr; }
  // Asks for a read mapping; the callback runs inside a later device poll
  // with true on success. A buffer already mapped or pending fails at once.
  void map_async(std::function<void(bool ok)> callback);
  // The mapped bytes, or an empty span when the buffer is not mapped.
  std::span<const uint8_t> get_mapped_range() const;
  void unmap();
  std::shared_ptr<BufferImpl> impl_;
};

struct Extent3d {
  uint32_t width = 1, height = 1, depth_or_array_layers = 1;
};

class TextureView {
 public:
  explicit operator bool() const { return impl_ != nullptr; }
  std::shared_ptr<TextureImpl> impl_;  // a view is the whole texture here
};

class Texture {
 public:
  uint32_t width() const;
  uint32_t height() const;
  TextureFormat format() const;
  bool valid() const;
  TextureView create_view() const { return TextureView{impl_}; }
  explicit operator bool() const { return impl_ != nullptr; }
  std::shared_ptr<TextureImpl> impl_;
};

enum class FilterMode : uint8_t { Nearest, Linear };
enum class AddressMode : uint8_t { ClampToEdge, Repeat, MirrorRepeat };

struct SamplerDescriptor {
  std::string label;
  AddressMode address_mode_u = AddressMode::ClampToEdge;
  AddressMode address_mode_v = AddressMode::ClampToEdge;
  AddressMode address_mode_w = AddressMode::ClampToEdge;
  FilterMode mag_filter = FilterMode::Nearest;
  FilterMode min_filter = FilterMode::Nearest;
  FilterMode mipmap_filter = FilterMode::Nearest;
  float lod_min_clamp = 0;
  float lod_max_clamp = 32;
  uint16_t anisotropy_clamp = 1;
};

class Sampler {
 public:
  std::shared_ptr<SamplerImpl> impl_;
};

enum class BindingType : uint8_t {
  UniformBuffer,
  FloatTexture,            // filterable
  UnfilterableFloatTexture,
  UintTexture,
  FilteringSampler,
  NonFilteringSampler,
};

struct BindGroupLayoutEntry {
  uint32_t binding = 0;
  uint32_t visibility = ShaderStage::VERTEX | ShaderStage::FRAGMENT;
  BindingType type = BindingType::UniformBuffer;
  // GL samples a texture through its unit's sampler: a sampler entry names
  // the texture binding of the same group that it samples.
  uint32_t sampler_for = 0;
};

struct BindGroupLayoutDescriptor {
  std::string label;
  std::vector<BindGroupLayoutEntry> entries;
};

class BindGroupLayout {
 public:
  std::shared_ptr<BindGroupLayoutImpl> impl_;
};

struct BindGroupEntry {
  uint32_t binding = 0;
  Buffer buffer;  // a uniform buffer binding (whole buffer)
  TextureView texture;
  Sampler sampler;
};

struct BindGroupDescriptor {
  std::string label;
  BindGroupLayout layout;
  std::vector<BindGroupEntry> entries;
};

class BindGroup {
 public:
  std::shared_ptr<BindGroupImpl> impl_;
};

class PipelineLayout {
 public:
  std::shared_ptr<PipelineLayoutImpl> impl_;
};

// One GLSL 450 file standing for one WGSL module: every entry point is a
// function of the file; a pipeline compiles its two entries with
// pipeline-overridable constants as #defines.
class ShaderModule {
 public:
  bool valid() const;
  std::shared_ptr<ShaderModuleImpl> impl_;
};

enum class VertexFormat : uint8_t { Float32x2, Float32x4, Uint32, Uint32x4 };
enum class VertexStepMode : uint8_t { Vertex, Instance };

struct VertexAttribute {
  VertexFormat format = VertexFormat::Float32x4;
  uint32_t offset = 0;
  uint32_t shader_location = 0;
};

struct VertexBufferLayout {
  uint32_t array_stride = 0;
  VertexStepMode step_mode = VertexStepMode::Instance;
  std::vector<VertexAttribute> attributes;
};

enum class BlendFactor : uint8_t { Zero, One, SrcAlpha, OneMinusSrcAlpha };
struct BlendComponent {
  BlendFactor src_factor = BlendFactor::One;
  BlendFactor dst_factor = BlendFactor::Zero;
};
struct BlendState {
  BlendComponent color;
  BlendComponent alpha;
};

namespace ColorWrite {
inline constexpr uint32_t RED = 1, GREEN = 2, BLUE = 4, ALPHA = 8, ALL = 15;
}

enum class PrimitiveTopology : uint8_t { TriangleList, TriangleStrip };

struct ConstantEntry {
  std::string name;
  double value = 0;
};

struct RenderPipelineDescriptor {
  std::string label;
  PipelineLayout layout;
  ShaderModule module;
  std::string vertex_entry;
  std::vector<ConstantEntry> vertex_constants;
  std::vector<VertexBufferLayout> buffers;
  std::string fragment_entry;
  std::vector<ConstantEntry> fragment_constants;
  TextureFormat target_format = TextureFormat::Rgba8Unorm;
  std::optional<BlendState> blend;
  uint32_t write_mask = ColorWrite::ALL;
  PrimitiveTopology topology = PrimitiveTopology::TriangleList;
};

class RenderPipeline {
 public:
  bool valid() const;
  std::shared_ptr<RenderPipelineImpl> impl_;
};

class QuerySet {
 public:
  uint32_t count() const;
  std::shared_ptr<QuerySetImpl> impl_;
};

struct Color {
  double r = 0, g = 0, b = 0, a = 0;
};

enum class LoadOp : uint8_t { Clear, Load };

struct RenderPassTimestampWrites {
  QuerySet query_set;
  std::optional<uint32_t> beginning_of_pass_write_index;
  std::optional<uint32_t> end_of_pass_write_index;
};

struct RenderPassDescriptor {
  std::string label;
  TextureView view;
  LoadOp load = LoadOp::Clear;
  Color clear_value;
  std::optional<RenderPassTimestampWrites> timestamp_writes;
};

class RenderPass {
 public:
  void set_pipeline(const RenderPipeline& pipeline);
  void set_bind_group(uint32_t index, const BindGroup& group);
  void set_vertex_buffer(uint32_t slot, const Buffer& buffer, uint64_t offset);
  void set_scissor_rect(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
  void draw(uint32_t vertex_count, uint32_t instance_count, uint32_t first_vertex, uint32_t first_instance);
  void end();
  std::shared_ptr<Encoding> enc_;
  struct PassState;
  std::shared_ptr<PassState> state_;
};

class CommandBuffer {
 public:
  std::shared_ptr<Encoding> enc_;
};

class CommandEncoder {
 public:
  RenderPass begin_render_pass(const RenderPassDescriptor& desc);
  // Copies a texture region into a buffer with bytes_per_row a multiple of
  // 256, as WebGPU requires.
  void copy_texture_to_buffer(const Texture& texture, uint32_t x, uint32_t y, const Buffer& buffer, uint64_t offset,
                              uint32_t bytes_per_row, uint32_t rows_per_image, Extent3d extent);
  void copy_buffer_to_buffer(const Buffer& src, uint64_t src_offset, const Buffer& dst, uint64_t dst_offset,
                             uint64_t size);
  void resolve_query_set(const QuerySet& set, uint32_t first, uint32_t count, const Buffer& dst, uint64_t offset);
  CommandBuffer finish();
  std::shared_ptr<Encoding> enc_;
};

class Queue {
 public:
  void write_buffer(const Buffer& buffer, uint64_t offset, std::span<const uint8_t> data) const;
  void write_texture(const Texture& texture, uint32_t x, uint32_t y, std::span<const uint8_t> data,
                     uint32_t bytes_per_row, uint32_t rows_per_image, Extent3d extent) const;
  void submit(const CommandBuffer& commands) const;
  // Nanoseconds per timestamp tick.
  float get_timestamp_period() const;
  std::shared_ptr<DeviceState> dev_;
};

struct TextureDescriptor {
  std::string label;
  Extent3d size;
  uint32_t mip_level_count = 1;
  uint32_t sample_count = 1;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  uint32_t usage = 0;
};

struct BufferDescriptor {
  std::string label;
  uint64_t size = 0;
  uint32_t usage = 0;
  bool mapped_at_creation = false;
};

struct DeviceDescriptor {
  std::string label;
  uint32_t required_features = 0;
  Limits required_limits;
};

class Device {
 public:
  Buffer create_buffer(const BufferDescriptor& desc) const;
  Texture create_texture(const TextureDescriptor& desc) const;
  Sampler create_sampler(const SamplerDescriptor& desc) const;
  BindGroupLayout create_bind_group_layout(const BindGroupLayoutDescriptor& desc) const;
  BindGroup create_bind_group(const BindGroupDescriptor& desc) const;
  PipelineLayout create_pipeline_layout(const std::string& label, std::vector<BindGroupLayout> groups) const;
  // source: the GLSL text of the module (without #version).
  ShaderModule create_shader_module(const std::string& label, const std::string& source) const;
  RenderPipeline create_render_pipeline(const RenderPipelineDescriptor& desc) const;
  QuerySet create_query_set(const std::string& label, uint32_t count) const;
  CommandEncoder create_command_encoder(const std::string& label) const;

  // Completes finished mappings; with wait, first waits for all submitted
  // work. Returns false when waiting failed.
  bool poll(bool wait) const;

  void push_error_scope(ErrorFilter filter) const;
  // The first error caught by the innermost scope, or none. Popping with no
  // scope pushed is itself reported as an error text.
  Result<std::optional<std::string>> pop_error_scope() const;
  // Errors that no scope catches go here; without a handler they are logged.
  void on_uncaptured_error(std::function<void(const std::string&)> handler) const;

  const Limits& limits() const;
  uint32_t features() const;
  const std::string& label() const;
  explicit operator bool() const { return dev_ != nullptr; }
  std::shared_ptr<DeviceState> dev_;
};

class Adapter;

// A GL context made current on this thread: an EGL surfaceless one for
// headless work, or a window's context handed in by the platform layer.
class Instance {
 public:
  // EGL_PLATFORM_SURFACELESS_MESA with an OpenGL 4.5 core context.
  static Result<Instance> create_headless();
  // The window's context, already current; get_proc loads GL functions.
  static Result<Instance> from_current_context(void* (*get_proc)(const char*));
  explicit operator bool() const { return state_ != nullptr; }
  struct State;
  std::shared_ptr<State> state_;
};

class Adapter {
 public:
  AdapterInfo get_info() const;
  Limits limits() const;
  uint32_t features() const;
  Result<std::pair<Device, Queue>> request_device(const DeviceDescriptor& desc) const;
  std::shared_ptr<Instance::State> inst_;
};

enum class PowerPreference : uint8_t { None, LowPower, HighPerformance };

struct Surface;

struct RequestAdapterOptions {
  PowerPreference power_preference = PowerPreference::HighPerformance;
  bool force_fallback_adapter = false;
  const Surface* compatible_surface = nullptr;
};

Result<Adapter> request_adapter(const Instance& instance, const RequestAdapterOptions& options);

// The window side: the surface's texture is the window's default
// framebuffer, a render attachment only (it cannot be sampled, copied or
// written); passes into it come out upright although GL counts the
// window's rows from the bottom. At present the platform swaps.
struct Surface {
  std::function<void()> swap_buffers;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  Texture current;
};
// The texture of this frame, remade when the size changes.
Texture surface_get_current_texture(Surface& surface, const Device& device, uint32_t width, uint32_t height);
void surface_present(Surface& surface, const Device& device);

}  // namespace qn::gpu
