#pragma once
// The GL objects behind the handles of gpu.h; shared by the layer's sources.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/gfx/gpu/gl.h"
#include "engine/gfx/gpu/gpu.h"

namespace qn::gpu {

struct Instance::State {
  void* egl_display = nullptr;  // EGLDisplay when we own the context
  void* egl_context = nullptr;
  std::string renderer, vendor, version;
  ~State();
};

struct ErrorScope {
  ErrorFilter filter = ErrorFilter::Validation;
  std::optional<std::string> first;
};

struct PendingMap {
  // Weak: the buffer holds the device, so a strong link here would keep a
  // device with a mapping in flight alive for ever once its owner let go.
  std::weak_ptr<BufferImpl> buffer;
  std::function<void(bool)> callback;
  uint64_t serial = 0;
};

struct DeviceState {
  std::shared_ptr<Instance::State> instance;
  std::string label;
  Limits limits;
  uint32_t features = 0;
  // A software rasteriser: linking a program there costs milliseconds of CPU
  // each, so pipelines link when first used or asked whether they are valid.
  bool links_on_first_use = false;
  std::vector<ErrorScope> scopes;
  std::function<void(const std::string&)> uncaptured;
  std::vector<PendingMap> pending_maps;
  std::deque<std::pair<uint64_t, GLsync>> fences;
  uint64_t submitted = 0;
  uint64_t completed = 0;

  void error(ErrorFilter filter, const std::string& message);
  void validation(const std::string& message) { error(ErrorFilter::Validation, message); }
  // Reports any pending GL error as a validation error of `what`.
  void drain_gl_errors(const char* what);
  void retire_fences(bool wait);
  ~DeviceState();
};

struct BufferImpl {
  std::shared_ptr<DeviceState> dev;
  std::string label;
  GLuint id = 0;
  uint64_t size = 0;
  uint32_t usage = 0;
  bool valid = false;
  enum class Map : uint8_t { Unmapped, Pending, Mapped } map = Map::Unmapped;
  std::vector<uint8_t> mapped;
  ~BufferImpl();
};

struct TextureImpl {
  std::shared_ptr<DeviceState> dev;
  std::string label;
  GLuint id = 0;
  GLuint fbo = 0;
  uint32_t width = 0, height = 0;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  uint32_t usage = 0;
  bool valid = false;
  // The window's default framebuffer (no GL texture): its first row is its
  // bottom, so passes into it run with the lower-left clip origin and
  // flipped scissor rectangles.
  bool window = false;
  GLuint framebuffer();
  ~TextureImpl();
};

struct SamplerImpl {
  std::shared_ptr<DeviceState> dev;
  GLuint id = 0;
  ~SamplerImpl();
};

struct BindGroupLayoutImpl {
  std::string label;
  std::vector<BindGroupLayoutEntry> entries;
};

struct BindGroupImpl {
  std::string label;
  std::shared_ptr<BindGroupLayoutImpl> layout;
  struct Bound {
    BindGroupLayoutEntry entry;
    std::shared_ptr<BufferImpl> buffer;
    std::shared_ptr<TextureImpl> texture;
    std::shared_ptr<SamplerImpl> sampler;
  };
  std::vector<Bound> bound;
  bool valid = false;
};

struct PipelineLayoutImpl {
  std::string label;
  std::vector<std::shared_ptr<BindGroupLayoutImpl>> groups;
};

struct ShaderModuleImpl {
  std::string label;
  std::string source;
};

struct RenderPipelineImpl {
  std::shared_ptr<DeviceState> dev;
  std::string label;
  GLuint program = 0;
  GLuint vao = 0;
  GLenum mode = GL_TRIANGLES;
  std::optional<BlendState> blend;
  uint32_t write_mask = ColorWrite::ALL;
  std::vector<uint32_t> strides;
  TextureFormat target_format = TextureFormat::Rgba8Unorm;
  bool valid = false;
  // Compiled stages not linked yet (software adapters link on first use).
  GLuint unlinked_vs = 0, unlinked_fs = 0;
  ~RenderPipelineImpl();
};

struct QuerySetImpl {
  std::shared_ptr<DeviceState> dev;
  std::string label;
  std::vector<GLuint> ids;
  std::vector<bool> written;
  ~QuerySetImpl();
};

// Commands recorded by an encoder, run in order at submission.
struct Encoding {
  std::shared_ptr<DeviceState> dev;
  std::string label;
  std::vector<std::function<void()>> commands;
  bool open_pass = false;
  bool finished = false;
};

// GL unit of a binding: groups take eight units each.
inline GLuint binding_unit(uint32_t group, uint32_t binding) { return group * 8 + binding; }

struct GlFormat {
  GLenum internal = GL_RGBA8;
  GLenum format = GL_RGBA;
  GLenum type = GL_UNSIGNED_BYTE;
};
GlFormat gl_format(TextureFormat format);

}  // namespace qn::gpu
