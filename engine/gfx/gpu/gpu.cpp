/*
 * Implements a WebGPU-style device, queue and command encoder on top of OpenGL. Device methods
 * check a descriptor first; a refused one is reported through the error scopes and still yields a
 * handle, whose valid flag stays unset. Encoder and pass methods validate at once but record their
 * GL work as closures that share ownership of the resources they use. Queue::submit runs those
 * closures in order and puts a fence behind them, and Device::poll turns signalled fences into
 * progress and completes buffer mappings. The expected order is begin a pass, set state, draw,
 * end, finish, submit, then poll. GL calls are made directly, so the context must be current
 * throughout.
 */
#include "engine/gfx/gpu/gpu.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/core/log.h"
#include "engine/gfx/gpu/gpu_internal.h"

namespace qn::gpu {

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// Backend grows. The return after it covers a value outside the listed ones.
const char* backend_name(Backend backend) {
  switch (backend) {
    case Backend::Noop: return "Noop";
    case Backend::Vulkan: return "Vulkan";
    case Backend::Metal: return "Metal";
    case Backend::Dx12: return "Dx12";
    case Backend::Gl: return "Gl";
    case Backend::BrowserWebGpu: return "BrowserWebGpu";
  }
  return "Noop";
}

const char* device_type_name(DeviceType type) {
  switch (type) {
    case DeviceType::Other: return "Other";
    case DeviceType::IntegratedGpu: return "IntegratedGpu";
    case DeviceType::DiscreteGpu: return "DiscreteGpu";
    case DeviceType::VirtualGpu: return "VirtualGpu";
    case DeviceType::Cpu: return "Cpu";
  }
  return "Other";
}

const char* format_name(TextureFormat format) {
  switch (format) {
    case TextureFormat::Rgba8Unorm: return "Rgba8Unorm";
    case TextureFormat::Rgba8UnormSrgb: return "Rgba8UnormSrgb";
    case TextureFormat::Bgra8Unorm: return "Bgra8Unorm";
    case TextureFormat::Bgra8UnormSrgb: return "Bgra8UnormSrgb";
    case TextureFormat::Rgba16Float: return "Rgba16Float";
    case TextureFormat::Rgba32Float: return "Rgba32Float";
    case TextureFormat::Rg32Uint: return "Rg32Uint";
    case TextureFormat::Rgba32Uint: return "Rgba32Uint";
  }
  return "?";
}

// Upload and copy checks multiply by this size, and row pitches are divided by it to get GL row
// lengths. The default covers the four 8-bit RGBA and BGRA formats, so a new format of another
// size needs its own case or it counts as 4 bytes.
uint32_t texel_bytes(TextureFormat format) {
  switch (format) {
    case TextureFormat::Rgba16Float:
    case TextureFormat::Rg32Uint: return 8;
    case TextureFormat::Rgba32Float:
    case TextureFormat::Rgba32Uint: return 16;
    default: return 4;
  }
}

// The three values are the storage format, then the channel layout and the component type used for
// transfers. Integer textures need the _INTEGER layouts; GL rejects a transfer that mixes integer
// and non-integer formats.
GlFormat gl_format(TextureFormat format) {
  switch (format) {
    case TextureFormat::Rgba8Unorm: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
    case TextureFormat::Rgba8UnormSrgb: return {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE};
    // Stored as RGBA; uploads and copies swap the bytes, so the memory
    // order seen through the layer is BGRA.
    case TextureFormat::Bgra8Unorm: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
    case TextureFormat::Bgra8UnormSrgb: return {GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE};
    case TextureFormat::Rgba16Float: return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT};
    case TextureFormat::Rgba32Float: return {GL_RGBA32F, GL_RGBA, GL_FLOAT};
    case TextureFormat::Rg32Uint: return {GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT};
    case TextureFormat::Rgba32Uint: return {GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT};
  }
  return {};
}

// ---------------------------------------------------------------- device

void DeviceState::error(ErrorFilter filter, const std::string& message) {
  // The search runs from the innermost scope outwards and stops at the first with a matching
  // filter. With a Validation scope outside an OutOfMemory scope, a validation error passes the
  // inner one and lands in the outer.
  for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
    if (it->filter == filter) {
      // A scope keeps its first message; later ones that match it are dropped, as the first is
      // usually the cause.
      if (!it->first) it->first = message;
      return;
    }
  }
  // No scope took the error, so it goes to the handler set by on_uncaptured_error, or to the log
  // if there is none.
  if (uncaptured) {
    uncaptured(message);
  } else {
    log_error("gpu: " + message);
  }
}

// GL records errors until they are asked for, so what names the call that drained them, which may
// be later than the call that caused them. Out-of-memory goes to its own filter, and other codes
// count as validation errors.
void DeviceState::drain_gl_errors(const char* what) {
  // Several error flags can be set at once and each call returns one, hence the loop. The cap ends
  // it even if glGetError keeps returning an error.
  for (int i = 0; i < 16; ++i) {
    GLenum e = gl::glGetError();
    if (e == GL_NO_ERROR) return;
    if (e == GL_OUT_OF_MEMORY) {
      error(ErrorFilter::OutOfMemory, std::string(what) + ": out of memory");
    } else {
      char buf[32];
      std::snprintf(buf, sizeof buf, "0x%04x", e);
      validation(std::string(what) + ": GL error " + buf);
    }
  }
}

// Fences sit in submission order, so the first one not yet signalled ends the scan: those behind
// it belong to later work.
void DeviceState::retire_fences(bool wait) {
  while (!fences.empty()) {
    GLsync f = fences.front().second;
    // The timeout is in nanoseconds: 10 seconds for each fence when waiting, zero when just
    // looking. The flush bit makes sure the fence itself reaches the GPU, as an unflushed one
    // might never signal.
    GLenum r = gl::glClientWaitSync(f, GL_SYNC_FLUSH_COMMANDS_BIT, wait ? 10'000'000'000ull : 0);
    if (r == GL_ALREADY_SIGNALED || r == GL_CONDITION_SATISFIED) {
      // The maximum keeps completed from going backwards, since poll(true) may already have moved
      // it past this fence's number.
      completed = std::max(completed, fences.front().first);
      gl::glDeleteSync(f);
      fences.pop_front();
    } else {
      // A timeout or a failed wait leaves the fence queued for a later call.
      return;
    }
  }
}

// Fences not yet retired are still owned here. Like the destructors below, this one calls GL, so
// the last reference must be dropped while the context is current.
DeviceState::~DeviceState() {
  for (auto& f : fences) gl::glDeleteSync(f.second);
}

BufferImpl::~BufferImpl() {
  // An id of 0 means creation was refused before GL made an object. Recorded commands hold a
  // shared pointer to the buffer, so it cannot be deleted between recording and submission.
  if (id) gl::glDeleteBuffers(1, &id);
}
TextureImpl::~TextureImpl() {
  if (fbo) gl::glDeleteFramebuffers(1, &fbo);
  if (id) gl::glDeleteTextures(1, &id);
}
GLuint TextureImpl::framebuffer() {
  // The framebuffer is made on the first pass that draws into this texture and then kept. A
  // window's texture has no GL texture of its own, so it gets 0, which GL takes as the default
  // framebuffer.
  if (!fbo && id) {
    gl::glCreateFramebuffers(1, &fbo);
    gl::glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, id, 0);
  }
  return fbo;
}
SamplerImpl::~SamplerImpl() {
  if (id) gl::glDeleteSamplers(1, &id);
}
RenderPipelineImpl::~RenderPipelineImpl() {
  // Shaders are left here only if the pipeline was compiled but never linked; link_program zeroes
  // both fields.
  if (unlinked_vs) gl::glDeleteShader(unlinked_vs);
  if (unlinked_fs) gl::glDeleteShader(unlinked_fs);
  if (vao) gl::glDeleteVertexArrays(1, &vao);
  if (program) gl::glDeleteProgram(program);
}
QuerySetImpl::~QuerySetImpl() {
  if (!ids.empty()) gl::glDeleteQueries(static_cast<GLsizei>(ids.size()), ids.data());
}

// A refused buffer still carries its label, size and usage. Later calls see valid unset and report
// an error of their own instead of touching GL.
Buffer Device::create_buffer(const BufferDescriptor& desc) const {
  auto b = std::make_shared<BufferImpl>();
  b->dev = dev_;
  b->label = desc.label;
  b->size = desc.size;
  b->usage = desc.usage;
  if (desc.size > dev_->limits.max_buffer_size) {
    dev_->validation("buffer \"" + desc.label + "\": size " + std::to_string(desc.size) +
                     " exceeds the limit of " + std::to_string(dev_->limits.max_buffer_size));
    return Buffer{b};
  }
  // MAP_READ alone or with COPY_DST passes; MAP_READ with VERTEX, say, is refused. Data meant for
  // reading back therefore has to be copied into a separate buffer.
  if ((desc.usage & BufferUsage::MAP_READ) && (desc.usage & ~(BufferUsage::MAP_READ | BufferUsage::COPY_DST))) {
    dev_->validation("buffer \"" + desc.label + "\": MAP_READ combines only with COPY_DST");
    return Buffer{b};
  }
  gl::glCreateBuffers(1, &b->id);
  GLenum hint = (desc.usage & BufferUsage::MAP_READ) ? GL_STREAM_READ : GL_DYNAMIC_DRAW;
  // At least 4 bytes are allocated, so a buffer of size 0 still has storage behind its id. The
  // recorded size stays as requested, and range checks go by that.
  gl::glNamedBufferData(b->id, static_cast<GLsizeiptr>(std::max<uint64_t>(desc.size, 4)), nullptr, hint);
  b->valid = true;
  dev_->drain_gl_errors("create_buffer");
  return Buffer{b};
}

// The checks run before any GL call, so a refused texture has no id. Each returns at the first
// problem, which gives one message per texture.
Texture Device::create_texture(const TextureDescriptor& desc) const {
  auto t = std::make_shared<TextureImpl>();
  t->dev = dev_;
  t->label = desc.label;
  t->width = desc.size.width;
  t->height = desc.size.height;
  t->format = desc.format;
  t->usage = desc.usage;
  const uint32_t limit = dev_->limits.max_texture_dimension_2d;
  if (desc.size.width == 0 || desc.size.height == 0) {
    dev_->validation("texture \"" + desc.label + "\": zero size");
    return Texture{t};
  }
  if (desc.size.width > limit || desc.size.height > limit) {
    dev_->validation("texture \"" + desc.label + "\": size " + std::to_string(desc.size.width) + "x" +
                     std::to_string(desc.size.height) + " exceeds the device limit of " + std::to_string(limit));
    return Texture{t};
  }
  if (desc.mip_level_count != 1 || desc.sample_count != 1 || desc.size.depth_or_array_layers != 1) {
    dev_->validation("texture \"" + desc.label + "\": only single 2-D images are supported");
    return Texture{t};
  }
  GlFormat f = gl_format(desc.format);
  gl::glCreateTextures(GL_TEXTURE_2D, 1, &t->id);
  // This storage is immutable: size and format are fixed for the texture's life, so a resize means
  // a new texture.
  gl::glTextureStorage2D(t->id, 1, f.internal, static_cast<GLsizei>(t->width), static_cast<GLsizei>(t->height));
  // Integer textures read as 0 unless NEAREST: every texture starts NEAREST
  // and a bound sampler object overrides it where the layout asks for one.
  gl::glTextureParameteri(t->id, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl::glTextureParameteri(t->id, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // The samplers made by create_sampler use a mipmap filter in each of their four combinations.
  // The texture has just level 0, and this keeps sampling there.
  gl::glTextureParameteri(t->id, GL_TEXTURE_MAX_LEVEL, 0);
  gl::glTextureParameteri(t->id, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl::glTextureParameteri(t->id, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  t->valid = true;
  dev_->drain_gl_errors("create_texture");
  return Texture{t};
}

// Clamping to the edge is the fallback for any mode without a case.
static GLint gl_address(AddressMode m) {
  switch (m) {
    case AddressMode::Repeat: return GL_REPEAT;
    case AddressMode::MirrorRepeat: return GL_MIRRORED_REPEAT;
    default: return GL_CLAMP_TO_EDGE;
  }
}

Sampler Device::create_sampler(const SamplerDescriptor& desc) const {
  auto s = std::make_shared<SamplerImpl>();
  s->dev = dev_;
  gl::glCreateSamplers(1, &s->id);
  const bool lin = desc.min_filter == FilterMode::Linear;
  // GL folds the filter within a level and the one between levels into a single constant. Linear
  // minification with a nearest mipmap filter gives GL_LINEAR_MIPMAP_NEAREST. Magnification has no
  // mipmap part and is set on its own.
  GLint min = lin ? (desc.mipmap_filter == FilterMode::Linear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                  : (desc.mipmap_filter == FilterMode::Linear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
  gl::glSamplerParameteri(s->id, GL_TEXTURE_MIN_FILTER, min);
  gl::glSamplerParameteri(s->id, GL_TEXTURE_MAG_FILTER, desc.mag_filter == FilterMode::Linear ? GL_LINEAR : GL_NEAREST);
  gl::glSamplerParameteri(s->id, GL_TEXTURE_WRAP_S, gl_address(desc.address_mode_u));
  gl::glSamplerParameteri(s->id, GL_TEXTURE_WRAP_T, gl_address(desc.address_mode_v));
  gl::glSamplerParameteri(s->id, GL_TEXTURE_WRAP_R, gl_address(desc.address_mode_w));
  gl::glSamplerParameterf(s->id, GL_TEXTURE_MIN_LOD, desc.lod_min_clamp);
  gl::glSamplerParameterf(s->id, GL_TEXTURE_MAX_LOD, desc.lod_max_clamp);
  dev_->drain_gl_errors("create_sampler");
  return Sampler{s};
}

// No GL object stands behind a layout. It is a list of entries that create_bind_group checks
// resources against.
BindGroupLayout Device::create_bind_group_layout(const BindGroupLayoutDescriptor& desc) const {
  auto l = std::make_shared<BindGroupLayoutImpl>();
  l->label = desc.label;
  l->entries = desc.entries;
  return BindGroupLayout{l};
}

BindGroup Device::create_bind_group(const BindGroupDescriptor& desc) const {
  auto g = std::make_shared<BindGroupImpl>();
  g->label = desc.label;
  g->layout = desc.layout.impl_;
  g->valid = true;
  if (!g->layout) {
    dev_->validation("bind group \"" + desc.label + "\": no layout");
    g->valid = false;
    return BindGroup{g};
  }
  // The loop follows the layout, not the descriptor: each layout entry must be matched, and extra
  // descriptor entries are ignored. It goes on after a failure, so one call can report several bad
  // bindings.
  for (const auto& le : g->layout->entries) {
    auto it = std::find_if(desc.entries.begin(), desc.entries.end(),
                           [&](const BindGroupEntry& e) { return e.binding == le.binding; });
    if (it == desc.entries.end()) {
      dev_->validation("bind group \"" + desc.label + "\": binding " + std::to_string(le.binding) + " missing");
      g->valid = false;
      continue;
    }
    // The layout entry is kept beside its resource, so set_bind_group finds the type, binding and
    // sampler_for values without going back to the layout.
    BindGroupImpl::Bound b;
    b.entry = le;
    b.buffer = it->buffer.impl_;
    b.texture = it->texture.impl_;
    b.sampler = it->sampler.impl_;
    bool ok = true;
    switch (le.type) {
      case BindingType::UniformBuffer:
        ok = b.buffer && b.buffer->valid && (b.buffer->usage & BufferUsage::UNIFORM);
        break;
      case BindingType::FloatTexture:
      case BindingType::UnfilterableFloatTexture:
      case BindingType::UintTexture:
        ok = b.texture && b.texture->valid && (b.texture->usage & TextureUsage::TEXTURE_BINDING);
        break;
      case BindingType::FilteringSampler:
      case BindingType::NonFilteringSampler:
        // Samplers have no valid flag to test; a non-empty handle is enough.
        ok = b.sampler != nullptr;
        break;
    }
    if (!ok) {
      dev_->validation("bind group \"" + desc.label + "\": binding " + std::to_string(le.binding) +
                       " is missing, invalid or lacks its usage");
      g->valid = false;
    }
    // A failed binding is stored too, but the group is then invalid and set_bind_group refuses it,
    // so the entry is not used.
    g->bound.push_back(std::move(b));
  }
  return BindGroup{g};
}

PipelineLayout Device::create_pipeline_layout(const std::string& label, std::vector<BindGroupLayout> groups) const {
  auto l = std::make_shared<PipelineLayoutImpl>();
  l->label = label;
  for (auto& g : groups) l->groups.push_back(g.impl_);
  return PipelineLayout{l};
}

// Nothing is compiled here, because the entry points and constants become part of the text for
// each pipeline. A syntax error in the source therefore shows up in create_render_pipeline.
ShaderModule Device::create_shader_module(const std::string& label, const std::string& source) const {
  auto m = std::make_shared<ShaderModuleImpl>();
  m->label = label;
  m->source = source;
  if (source.empty()) dev_->validation("shader module \"" + label + "\" is empty");
  return ShaderModule{m};
}

bool ShaderModule::valid() const { return impl_ && !impl_->source.empty(); }

static std::string stage_source(const ShaderModuleImpl& m, bool vertex, const std::string& vs, const std::string& fs,
                                const std::vector<ConstantEntry>& constants) {
  // GLSL requires #version ahead of everything but comments and white space, so the defines and
  // the shared source follow it.
  std::string s = "#version 450 core\n";
  s += vertex ? "#define QN_VERTEX 1\n" : "#define QN_FRAGMENT 1\n";
  // Both entry names are defined in both stages, so the source can adapt one stage to its partner.
  // With entries vs_main and fs_main, each stage sees QN_VS_vs_main and QN_FS_fs_main.
  s += "#define QN_VS_" + vs + " 1\n#define QN_FS_" + fs + " 1\n";
  for (const auto& c : constants) {
    char buf[64];
    // Seventeen significant digits carry a double without loss, so 0.1 becomes
    // 0.10000000000000001. A whole value such as 4 prints without a decimal point and reads as an
    // integer literal in GLSL.
    std::snprintf(buf, sizeof buf, "%.17g", c.value);
    s += "#define " + c.name + " " + buf + "\n";
  }
  // Resetting the line number makes compiler messages count from the module's own first line
  // instead of the generated header. The newline before main keeps it out of a line comment that
  // might end the source. main just calls the chosen entry.
  s += "#line 1\n" + m.source + "\nvoid main() { " + (vertex ? vs : fs) + "(); }\n";
  return s;
}

// One shader stage compiled, or 0 with the compiler's log in log_out.
static GLuint compile_stage(GLenum type, const std::string& src, std::string& log_out) {
  GLuint sh = gl::glCreateShader(type);
  const char* p = src.c_str();
  gl::glShaderSource(sh, 1, &p, nullptr);
  gl::glCompileShader(sh);
  GLint ok = 0;
  gl::glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint n = 0;
    gl::glGetShaderiv(sh, GL_INFO_LOG_LENGTH, &n);
    // The log length may be 0, so one byte is the minimum. Reading the buffer back through c_str
    // stops at the terminator, which GL counts in the length.
    std::string log(static_cast<size_t>(std::max(n, 1)), '\0');
    gl::glGetShaderInfoLog(sh, n, nullptr, log.data());
    log_out = log.c_str();
    gl::glDeleteShader(sh);
    return 0;
  }
  return sh;
}

// Links the compiled stages into the program; false (reported) when it fails.
static bool link_program(RenderPipelineImpl& p) {
  p.program = gl::glCreateProgram();
  gl::glAttachShader(p.program, p.unlinked_vs);
  gl::glAttachShader(p.program, p.unlinked_fs);
  gl::glLinkProgram(p.program);
  // Deleting an attached shader just marks it; GL frees it along with the program. Zeroing the
  // fields also records that linking was tried, which is how RenderPipeline::valid knows not to
  // try again.
  gl::glDeleteShader(std::exchange(p.unlinked_vs, 0));
  gl::glDeleteShader(std::exchange(p.unlinked_fs, 0));
  GLint ok = 0;
  gl::glGetProgramiv(p.program, GL_LINK_STATUS, &ok);
  if (ok) return true;
  GLint n = 0;
  gl::glGetProgramiv(p.program, GL_INFO_LOG_LENGTH, &n);
  std::string l(static_cast<size_t>(std::max(n, 1)), '\0');
  gl::glGetProgramInfoLog(p.program, n, nullptr, l.data());
  p.dev->validation("pipeline \"" + p.label + "\": link: " + std::string(l.c_str()));
  return false;
}

// Compiles both stages, links them now or on first use, and describes the vertex layout in a
// vertex array. Blend state, write mask and target format are just stored; apply_blend and
// set_pipeline use them later.
RenderPipeline Device::create_render_pipeline(const RenderPipelineDescriptor& desc) const {
  auto p = std::make_shared<RenderPipelineImpl>();
  p->dev = dev_;
  p->label = desc.label;
  p->blend = desc.blend;
  p->write_mask = desc.write_mask;
  p->target_format = desc.target_format;
  p->mode = desc.topology == PrimitiveTopology::TriangleStrip ? GL_TRIANGLE_STRIP : GL_TRIANGLES;
  if (!desc.module.valid()) {
    dev_->validation("pipeline \"" + desc.label + "\": invalid shader module");
    return RenderPipeline{p};
  }
  const auto& m = *desc.module.impl_;
  std::string log;
  GLuint vs = compile_stage(GL_VERTEX_SHADER,
                      stage_source(m, true, desc.vertex_entry, desc.fragment_entry, desc.vertex_constants), log);
  if (!vs) {
    dev_->validation("pipeline \"" + desc.label + "\": " + m.label + " " + desc.vertex_entry + ": " + log);
    return RenderPipeline{p};
  }
  GLuint fs = compile_stage(GL_FRAGMENT_SHADER,
                      stage_source(m, false, desc.vertex_entry, desc.fragment_entry, desc.fragment_constants), log);
  if (!fs) {
    // The pipeline does not own the vertex shader yet, so it has to be deleted by hand on this
    // path. After the two assignments below, the pipeline's destructor takes care of it.
    gl::glDeleteShader(vs);
    dev_->validation("pipeline \"" + desc.label + "\": " + m.label + " " + desc.fragment_entry + ": " + log);
    return RenderPipeline{p};
  }
  p->unlinked_vs = vs;
  p->unlinked_fs = fs;
  // With links_on_first_use set, compile errors are still reported here but link errors wait for
  // RenderPipeline::valid.
  if (!dev_->links_on_first_use && !link_program(*p)) return RenderPipeline{p};
  gl::glCreateVertexArrays(1, &p->vao);
  for (size_t slot = 0; slot < desc.buffers.size(); ++slot) {
    const auto& b = desc.buffers[slot];
    if (b.array_stride > dev_->limits.max_vertex_buffer_array_stride) {
      dev_->validation("pipeline \"" + desc.label + "\": vertex stride over the limit");
      return RenderPipeline{p};
    }
    // The vertex array gets formats and slots but no buffers. draw attaches those, and needs the
    // stride both for that and for its range check.
    p->strides.push_back(b.array_stride);
    GLuint s = static_cast<GLuint>(slot);
    // A divisor of 1 moves to the next element once per instance; 0 moves once per vertex.
    gl::glVertexArrayBindingDivisor(p->vao, s, b.step_mode == VertexStepMode::Instance ? 1 : 0);
    for (const auto& a : b.attributes) {
      gl::glEnableVertexArrayAttrib(p->vao, a.shader_location);
      switch (a.format) {
        case VertexFormat::Float32x2:
          gl::glVertexArrayAttribFormat(p->vao, a.shader_location, 2, GL_FLOAT, GL_FALSE, a.offset);
          break;
        case VertexFormat::Float32x4:
          gl::glVertexArrayAttribFormat(p->vao, a.shader_location, 4, GL_FLOAT, GL_FALSE, a.offset);
          break;
        case VertexFormat::Uint32:
          gl::glVertexArrayAttribIFormat(p->vao, a.shader_location, 1, GL_UNSIGNED_INT, a.offset);
          break;
        case VertexFormat::Uint32x4:
          gl::glVertexArrayAttribIFormat(p->vao, a.shader_location, 4, GL_UNSIGNED_INT, a.offset);
          break;
      }
      // Several attributes can read from one slot, each at its own offset within the stride.
      gl::glVertexArrayAttribBinding(p->vao, a.shader_location, s);
    }
  }
  // With deferred linking, valid is set while the stages are still unlinked; RenderPipeline::valid
  // settles the matter.
  p->valid = true;
  dev_->drain_gl_errors("create_render_pipeline");
  return RenderPipeline{p};
}

bool RenderPipeline::valid() const {
  if (!impl_) return false;
  // Despite being const, this may link the program, so the first call can be slow and can report
  // errors. The result is stored in the shared impl, so copies of the handle see it and the link
  // is tried once.
  if (impl_->valid && impl_->unlinked_vs) {
    impl_->valid = link_program(*impl_);
    impl_->dev->drain_gl_errors("link");
  }
  return impl_->valid;
}

QuerySet Device::create_query_set(const std::string& label, uint32_t count) const {
  auto q = std::make_shared<QuerySetImpl>();
  q->dev = dev_;
  q->label = label;
  if (!(dev_->features & FEATURE_TIMESTAMP_QUERY)) {
    dev_->validation("query set \"" + label + "\": the device lacks timestamp queries");
    return QuerySet{q};
  }
  q->ids.resize(count);
  // These flags record which queries have received a timestamp. The pass commands set them when
  // they run, and resolve_query_set reads them.
  q->written.assign(count, false);
  if (count) gl::glCreateQueries(GL_TIMESTAMP, static_cast<GLsizei>(count), q->ids.data());
  dev_->drain_gl_errors("create_query_set");
  return QuerySet{q};
}

uint32_t QuerySet::count() const { return impl_ ? static_cast<uint32_t>(impl_->ids.size()) : 0; }

CommandEncoder Device::create_command_encoder(const std::string& label) const {
  // The encoder, its passes and the finished command buffer all share this one Encoding, so the
  // recorded commands outlive the encoder handle.
  auto e = std::make_shared<Encoding>();
  e->dev = dev_;
  e->label = label;
  return CommandEncoder{e};
}

bool Device::poll(bool wait) const {
  auto& d = *dev_;
  if (wait) {
    // glFinish returns once the GPU has done all earlier work, so completed can be set to
    // submitted below whatever the fence waits returned.
    gl::glFinish();
    d.retire_fences(true);
    d.completed = d.submitted;
  } else {
    d.retire_fences(false);
  }
  // Complete the mappings whose work is done; callbacks may map again.
  std::vector<PendingMap> ready;
  // Ready entries are moved out before any callback runs. A callback that calls map_async appends
  // to pending_maps, which would upset an iteration still in progress.
  auto it = d.pending_maps.begin();
  while (it != d.pending_maps.end()) {
    // The serial is the number of submissions made when map_async was called. After three submits
    // it is 3, and the mapping is ready once completed reaches 3.
    if (it->serial <= d.completed) {
      ready.push_back(std::move(*it));
      it = d.pending_maps.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& pm : ready) {
    // The pending entry does not keep the buffer alive; this lock does so until its callback has
    // returned.
    const std::shared_ptr<BufferImpl> held = pm.buffer.lock();
    if (!held) {
      // The buffer went away before its mapping finished: the map is aborted.
      pm.callback(false);
      continue;
    }
    auto& b = *held;
    // Mapping here means reading the contents into a CPU-side copy, so no GL mapping stays open.
    b.mapped.resize(static_cast<size_t>(b.size));
    if (b.size) gl::glGetNamedBufferSubData(b.id, 0, static_cast<GLsizeiptr>(b.size), b.mapped.data());
    // The state changes before the callback so that the callback can call get_mapped_range
    // straight away.
    b.map = BufferImpl::Map::Mapped;
    pm.callback(true);
  }
  return true;
}

void Device::push_error_scope(ErrorFilter filter) const { dev_->scopes.push_back(ErrorScope{filter, std::nullopt}); }

// Two empty cases differ: a popped scope that caught nothing returns an empty optional, while
// popping with no scope open is an error. Scopes come off in reverse order of pushing.
Result<std::optional<std::string>> Device::pop_error_scope() const {
  if (dev_->scopes.empty()) return make_error("no error scope to pop");
  auto s = std::move(dev_->scopes.back());
  dev_->scopes.pop_back();
  return s.first;
}

void Device::on_uncaptured_error(std::function<void(const std::string&)> handler) const {
  dev_->uncaptured = std::move(handler);
}

const Limits& Device::limits() const { return dev_->limits; }
uint32_t Device::features() const { return dev_->features; }
const std::string& Device::label() const { return dev_->label; }

// ---------------------------------------------------------------- buffers

uint64_t Buffer::size() const { return impl_ ? impl_->size : 0; }
uint32_t Buffer::usage() const { return impl_ ? impl_->usage : 0; }
bool Buffer::valid() const { return impl_ && impl_->valid; }

// The handle must hold a buffer, as impl_ is used right away. A refusal calls the callback with
// false before this returns; otherwise the answer comes from a later Device::poll, so someone has
// to keep polling.
void Buffer::map_async(std::function<void(bool)> callback) {
  auto& b = *impl_;
  if (!b.valid || !(b.usage & BufferUsage::MAP_READ) || b.map != BufferImpl::Map::Unmapped) {
    b.dev->validation("buffer \"" + b.label + "\": cannot be mapped for reading now");
    callback(false);
    return;
  }
  b.map = BufferImpl::Map::Pending;
  // The serial taken here covers work already submitted. The copy that fills the buffer therefore
  // has to be submitted before this call, or the mapping may complete without its data.
  b.dev->pending_maps.push_back(PendingMap{impl_, std::move(callback), b.dev->submitted});
}

// The span points into the buffer's CPU copy and is good until unmap or the buffer's end. In any
// state but Mapped it is empty.
std::span<const uint8_t> Buffer::get_mapped_range() const {
  if (!impl_ || impl_->map != BufferImpl::Map::Mapped) return {};
  return {impl_->mapped.data(), impl_->mapped.size()};
}

void Buffer::unmap() {
  if (!impl_) return;
  impl_->map = BufferImpl::Map::Unmapped;
  // clear keeps the capacity, so shrink_to_fit follows to ask for the memory back.
  impl_->mapped.clear();
  impl_->mapped.shrink_to_fit();
}

// An empty handle answers with zeros, a default format and false, so callers may query it without
// a null check.
uint32_t Texture::width() const { return impl_ ? impl_->width : 0; }
uint32_t Texture::height() const { return impl_ ? impl_->height : 0; }
TextureFormat Texture::format() const { return impl_ ? impl_->format : TextureFormat::Rgba8Unorm; }
bool Texture::valid() const { return impl_ && impl_->valid; }

// ---------------------------------------------------------------- queue

void Queue::write_buffer(const Buffer& buffer, uint64_t offset, std::span<const uint8_t> data) const {
  auto& d = *dev_;
  if (!buffer.valid()) {
    d.validation("write_buffer: invalid buffer");
    return;
  }
  const auto& b = *buffer.impl_;
  // Offset and size must both be multiples of 4, as in WebGPU: 6 bytes at offset 4 are refused.
  if (!(b.usage & BufferUsage::COPY_DST) || offset + data.size() > b.size || offset % 4 != 0 || data.size() % 4 != 0) {
    d.validation("write_buffer \"" + b.label + "\": out of range, unaligned or without COPY_DST");
    return;
  }
  // Tested after the checks, so an empty write with a bad offset or usage is still reported.
  if (data.empty()) return;
  // The write goes to GL now and is not recorded. It therefore comes before commands that are
  // encoded already but submitted later.
  gl::glNamedBufferSubData(b.id, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(data.size()), data.data());
}

void Queue::write_texture(const Texture& texture, uint32_t x, uint32_t y, std::span<const uint8_t> data,
                          uint32_t bytes_per_row, uint32_t rows_per_image, Extent3d extent) const {
  auto& d = *dev_;
  if (!texture.valid()) {
    d.validation("write_texture: invalid texture \"" + (texture.impl_ ? texture.impl_->label : std::string()) + "\"");
    return;
  }
  const auto& t = *texture.impl_;
  const uint32_t tb = texel_bytes(t.format);
  // The last row needs its texels but not its padding. For 10x3 texels of 4 bytes with 64 bytes
  // per row, that is 64 * 2 + 40 = 168 bytes.
  const uint64_t need =
      extent.height == 0 ? 0 : uint64_t(bytes_per_row) * (extent.height - 1) + uint64_t(extent.width) * tb;
  // The row pitch must be a whole number of texels because GL takes the row length in texels, not
  // bytes.
  if (!(t.usage & TextureUsage::COPY_DST) || x + extent.width > t.width || y + extent.height > t.height ||
      bytes_per_row % tb != 0 || need > data.size() || rows_per_image < extent.height) {
    d.validation("write_texture \"" + t.label + "\": region, layout or usage invalid");
    return;
  }
  if (extent.width == 0 || extent.height == 0) return;
  GlFormat f = gl_format(t.format);
  // An alignment of 1 stops GL from rounding rows up by itself; the row length below then sets the
  // pitch alone. A pitch of 64 bytes at 4 bytes per texel gives a length of 16.
  gl::glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl::glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(bytes_per_row / tb));
  gl::glTextureSubImage2D(t.id, 0, static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(extent.width),
                          static_cast<GLsizei>(extent.height), f.format, f.type, data.data());
  // The row length is context state, and a leftover value would skew a later upload that expects
  // tightly packed rows.
  gl::glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  d.drain_gl_errors("write_texture");
}

void Queue::submit(const CommandBuffer& commands) const {
  auto& d = *dev_;
  if (!commands.enc_ || !commands.enc_->finished) {
    d.validation("submit: command buffer not finished");
    return;
  }
  // The commands are moved out, so submitting the same buffer again runs none of them. The
  // resources they hold are let go when cmds goes out of scope.
  auto cmds = std::move(commands.enc_->commands);
  commands.enc_->commands.clear();
  for (auto& c : cmds) c();
  // Submissions are numbered from here, and the fence placed after the commands carries the same
  // number. map_async and poll compare against it.
  d.submitted += 1;
  GLsync f = gl::glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  // Without a flush the fence could sit in the driver's queue, and a poll that does not wait might
  // see no progress.
  gl::glFlush();
  d.fences.emplace_back(d.submitted, f);
  d.drain_gl_errors(("submit \"" + commands.enc_->label + "\"").c_str());
}

// GL timestamps are already in nanoseconds, so one tick is 1 ns.
float Queue::get_timestamp_period() const { return 1.0f; }

// ---------------------------------------------------------------- encoder

struct RenderPass::PassState {
  std::shared_ptr<TextureImpl> target;
  std::shared_ptr<RenderPipelineImpl> pipeline;
  struct VB {
    std::shared_ptr<BufferImpl> buffer;
    uint64_t offset = 0;
  };
  // Indexed by slot. An entry with a null buffer is a slot that was skipped, which draw reports if
  // the pipeline needs it.
  std::vector<VB> vertex_buffers;
  // Also set from the start when begin_render_pass refuses a pass, so later calls on it return
  // quietly instead of repeating the error.
  bool ended = false;
  std::string label;
  std::shared_ptr<QuerySetImpl> end_query;
  uint32_t end_index = 0;
};

static void apply_blend(const RenderPipelineImpl& p) {
  auto factor = [](BlendFactor f) -> GLenum {
    switch (f) {
      case BlendFactor::Zero: return GL_ZERO;
      case BlendFactor::One: return GL_ONE;
      case BlendFactor::SrcAlpha: return GL_SRC_ALPHA;
      case BlendFactor::OneMinusSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    }
    return GL_ONE;
  };
  // Blending and the colour mask are context state in GL, not part of the program. Both branches
  // are needed: without the disable, a pipeline without blending would inherit the previous one's.
  if (p.blend) {
    gl::glEnablei(GL_BLEND, 0);
    gl::glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    gl::glBlendFuncSeparate(factor(p.blend->color.src_factor), factor(p.blend->color.dst_factor),
                            factor(p.blend->alpha.src_factor), factor(p.blend->alpha.dst_factor));
  } else {
    gl::glDisablei(GL_BLEND, 0);
  }
  gl::glColorMask((p.write_mask & ColorWrite::RED) != 0, (p.write_mask & ColorWrite::GREEN) != 0,
                  (p.write_mask & ColorWrite::BLUE) != 0, (p.write_mask & ColorWrite::ALPHA) != 0);
}

// Checks the target now and records the set-up of the pass for submit. A refused pass is returned
// already ended, with no command recorded and the encoder not marked open.
RenderPass CommandEncoder::begin_render_pass(const RenderPassDescriptor& desc) {
  RenderPass pass;
  pass.enc_ = enc_;
  pass.state_ = std::make_shared<RenderPass::PassState>();
  pass.state_->label = desc.label;
  auto& d = *enc_->dev;
  if (enc_->open_pass || enc_->finished) {
    d.validation("begin_render_pass \"" + desc.label + "\": another pass is open or the encoder is finished");
    pass.state_->ended = true;
    return pass;
  }
  auto target = desc.view.impl_;
  if (!target || !target->valid || !(target->usage & TextureUsage::RENDER_ATTACHMENT)) {
    d.validation("render pass \"" + desc.label + "\": the attachment is invalid or not a render attachment");
    pass.state_->ended = true;
    return pass;
  }
  enc_->open_pass = true;
  pass.state_->target = target;
  const bool clear = desc.load == LoadOp::Clear;
  const float cv[4] = {float(desc.clear_value.r), float(desc.clear_value.g), float(desc.clear_value.b),
                       float(desc.clear_value.a)};
  const auto& ts = desc.timestamp_writes;
  std::shared_ptr<QuerySetImpl> begin_q;
  uint32_t begin_i = 0;
  if (ts && ts->beginning_of_pass_write_index) {
    begin_q = ts->query_set.impl_;
    begin_i = *ts->beginning_of_pass_write_index;
  }
  // The closure copies the target pointer and the clear values, so neither the descriptor nor the
  // pass handle has to live until submit.
  enc_->commands.push_back([target, clear, c0 = cv[0], c1 = cv[1], c2 = cv[2], c3 = cv[3], begin_q, begin_i]() {
    GLuint fbo = target->framebuffer();
    gl::glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl::glViewport(0, 0, static_cast<GLsizei>(target->width), static_cast<GLsizei>(target->height));
    // The index is checked when the command runs, and one past the set is skipped without a
    // report.
    if (begin_q && begin_i < begin_q->ids.size()) {
      gl::glQueryCounter(begin_q->ids[begin_i], GL_TIMESTAMP);
      begin_q->written[begin_i] = true;
    }
    // A WebGPU clear ignores scissor and colour mask; glClear obeys both.
    gl::glDisable(GL_SCISSOR_TEST);
    gl::glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (clear) {
      const float c[4] = {c0, c1, c2, c3};
      if (target->window) {
        // Mesa's glClearBuffer misses a single-buffered window's buffer.
        gl::glClearColor(c0, c1, c2, c3);
        gl::glClear(GL_COLOR_BUFFER_BIT);
      } else {
        gl::glClearNamedFramebufferfv(fbo, GL_COLOR, 0, c);
      }
    }
    // GL's window origin is at the lower left, so a window pass switches to that convention;
    // textures use the upper-left origin. RenderPass::end switches back, which makes that call
    // necessary for the passes that follow.
    if (target->window) gl::glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    // The scissor test stays on for the whole pass and starts at the full target, so
    // set_scissor_rect just has to change the rectangle.
    gl::glEnable(GL_SCISSOR_TEST);
    gl::glScissor(0, 0, static_cast<GLsizei>(target->width), static_cast<GLsizei>(target->height));
  });
  if (ts && ts->end_of_pass_write_index) {
    pass.state_->end_query = ts->query_set.impl_;
    pass.state_->end_index = *ts->end_of_pass_write_index;
  }
  return pass;
}

}  // namespace qn::gpu

namespace qn::gpu {

void RenderPass::set_pipeline(const RenderPipeline& pipeline) {
  if (state_->ended) return;
  // This call may link the program, so a deferred link error comes out here.
  if (!pipeline.valid()) {
    enc_->dev->validation("render pass \"" + state_->label + "\": invalid pipeline");
    // Dropping the earlier pipeline makes following draws report an error instead of drawing with
    // the wrong one.
    state_->pipeline.reset();
    return;
  }
  if (pipeline.impl_->target_format != state_->target->format) {
    enc_->dev->validation("render pass \"" + state_->label + "\": pipeline \"" + pipeline.impl_->label +
                          "\" targets " + format_name(pipeline.impl_->target_format) + ", the attachment is " +
                          format_name(state_->target->format));
    state_->pipeline.reset();
    return;
  }
  state_->pipeline = pipeline.impl_;
  auto p = pipeline.impl_;
  // Holding p keeps the program and vertex array alive until the command has run, even if the
  // caller drops the pipeline.
  enc_->commands.push_back([p]() {
    gl::glUseProgram(p->program);
    gl::glBindVertexArray(p->vao);
    apply_blend(*p);
  });
}

void RenderPass::set_bind_group(uint32_t index, const BindGroup& group) {
  if (state_->ended) return;
  if (!group.impl_ || !group.impl_->valid) {
    enc_->dev->validation("render pass \"" + state_->label + "\": invalid bind group");
    return;
  }
  auto g = group.impl_;
  enc_->commands.push_back([g, index]() {
    // Textures go first and reset the sampler on their unit to 0, which leaves the texture's own
    // NEAREST settings in force. Samplers follow in a second loop. In a single loop, a sampler
    // listed before its texture would be wiped by that reset.
    for (const auto& b : g->bound) {
      const GLuint unit = binding_unit(index, b.entry.binding);
      switch (b.entry.type) {
        case BindingType::UniformBuffer:
          gl::glBindBufferRange(GL_UNIFORM_BUFFER, unit, b.buffer->id, 0, static_cast<GLsizeiptr>(b.buffer->size));
          break;
        case BindingType::FloatTexture:
        case BindingType::UnfilterableFloatTexture:
        case BindingType::UintTexture:
          gl::glBindTextureUnit(unit, b.texture->id);
          gl::glBindSampler(unit, 0);
          break;
        default: break;
      }
    }
    for (const auto& b : g->bound) {
      // GL pairs samplers with texture units, so a sampler is bound to the unit of the texture
      // named by sampler_for, not to a unit for its own binding number.
      if (b.entry.type == BindingType::FilteringSampler || b.entry.type == BindingType::NonFilteringSampler)
        gl::glBindSampler(binding_unit(index, b.entry.sampler_for), b.sampler->id);
    }
  });
}

void RenderPass::set_vertex_buffer(uint32_t slot, const Buffer& buffer, uint64_t offset) {
  if (state_->ended) return;
  if (!buffer.valid() || !(buffer.impl_->usage & BufferUsage::VERTEX) || offset > buffer.impl_->size) {
    enc_->dev->validation("render pass \"" + state_->label + "\": invalid vertex buffer");
    return;
  }
  // Setting slot 2 first makes three entries, with 0 and 1 left empty.
  if (state_->vertex_buffers.size() <= slot) state_->vertex_buffers.resize(slot + 1);
  // Nothing is recorded yet; draw picks up the buffer, so the order relative to set_pipeline does
  // not matter.
  state_->vertex_buffers[slot] = PassState::VB{buffer.impl_, offset};
}

void RenderPass::set_scissor_rect(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  if (state_->ended) return;
  const auto& t = *state_->target;
  // The sums are made in 64 bits so that a large x or y cannot wrap around and pass the test. A
  // rectangle that just touches the far edge is allowed.
  if (uint64_t(x) + width > t.width || uint64_t(y) + height > t.height) {
    enc_->dev->validation("render pass \"" + state_->label + "\": scissor rectangle outside the attachment");
    return;
  }
  // With the upper-left clip origin, window row 0 is the texture's first
  // row, so the rectangle goes in unchanged; the window's rows count from
  // its bottom.
  const uint32_t gl_y = t.window ? t.height - y - height : y;
  // In a window 600 rows high, y 10 with height 100 gives gl_y = 600 - 10 - 100 = 490.
  enc_->commands.push_back([x, gl_y, width, height]() {
    gl::glScissor(static_cast<GLint>(x), static_cast<GLint>(gl_y), static_cast<GLsizei>(width),
                  static_cast<GLsizei>(height));
  });
}

void RenderPass::draw(uint32_t vertex_count, uint32_t instance_count, uint32_t first_vertex,
                      uint32_t first_instance) {
  if (state_->ended) return;
  auto p = state_->pipeline;
  if (!p) {
    enc_->dev->validation("render pass \"" + state_->label + "\": draw without a valid pipeline");
    return;
  }
  // The draw takes its own copy of the bindings, so a later set_vertex_buffer does not change
  // draws already recorded.
  std::vector<PassState::VB> vbs;
  // The pipeline decides which slots are needed, and extra bound ones are ignored. For a
  // per-instance stride of 32, offset 64, first instance 2 and 3 instances, the buffer must hold
  // 64 + 5 * 32 = 224 bytes.
  for (size_t slot = 0; slot < p->strides.size(); ++slot) {
    if (slot >= state_->vertex_buffers.size() || !state_->vertex_buffers[slot].buffer) {
      enc_->dev->validation("render pass \"" + state_->label + "\": vertex buffer " + std::to_string(slot) +
                            " not set");
      return;
    }
    const auto& vb = state_->vertex_buffers[slot];
    const uint64_t need = vb.offset + uint64_t(first_instance + instance_count) * p->strides[slot];
    if (instance_count && need > vb.buffer->size) {
      enc_->dev->validation("render pass \"" + state_->label + "\": instances past the end of vertex buffer " +
                            std::to_string(slot));
      return;
    }
    vbs.push_back(vb);
  }
  // An empty draw records nothing, but comes after the checks, so a missing pipeline or buffer is
  // still reported.
  if (instance_count == 0 || vertex_count == 0) return;
  enc_->commands.push_back([p, vbs, vertex_count, instance_count, first_vertex, first_instance]() {
    // The vertex array belongs to the pipeline and remembers its buffers, so each draw attaches
    // its own again; another draw with the same pipeline may have left different ones.
    for (size_t slot = 0; slot < vbs.size(); ++slot)
      gl::glVertexArrayVertexBuffer(p->vao, static_cast<GLuint>(slot), vbs[slot].buffer->id,
                                    static_cast<GLintptr>(vbs[slot].offset), static_cast<GLsizei>(p->strides[slot]));
    // The base instance shifts where per-instance attributes are read. In GLSL, gl_InstanceID
    // still starts at 0.
    gl::glDrawArraysInstancedBaseInstance(p->mode, static_cast<GLint>(first_vertex),
                                          static_cast<GLsizei>(vertex_count), static_cast<GLsizei>(instance_count),
                                          first_instance);
  });
}

void RenderPass::end() {
  if (state_->ended) return;
  // A second call returns at the check above, so the closing commands are recorded once.
  state_->ended = true;
  enc_->open_pass = false;
  auto q = state_->end_query;
  uint32_t i = state_->end_index;
  const bool window = state_->target && state_->target->window;
  enc_->commands.push_back([q, i, window]() {
    if (q && i < q->ids.size()) {
      gl::glQueryCounter(q->ids[i], GL_TIMESTAMP);
      q->written[i] = true;
    }
    // Restores the upper-left origin that texture passes rely on, undoing the switch made at the
    // start of a window pass.
    if (window) gl::glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    gl::glBindFramebuffer(GL_FRAMEBUFFER, 0);
  });
}

void CommandEncoder::copy_texture_to_buffer(const Texture& texture, uint32_t x, uint32_t y, const Buffer& buffer,
                                            uint64_t offset, uint32_t bytes_per_row, uint32_t rows_per_image,
                                            Extent3d extent) {
  auto& d = *enc_->dev;
  if (!texture.valid() || !buffer.valid()) {
    d.validation("copy_texture_to_buffer: invalid texture or buffer");
    return;
  }
  auto t = texture.impl_;
  auto b = buffer.impl_;
  const uint32_t tb = texel_bytes(t->format);
  const uint64_t need =
      extent.height == 0 ? 0 : offset + uint64_t(bytes_per_row) * (extent.height - 1) + uint64_t(extent.width) * tb;
  // As in WebGPU, rows in the buffer start at multiples of 256 bytes. A row of 100 texels at 4
  // bytes takes 400, so its pitch has to be at least 512.
  if (!(t->usage & TextureUsage::COPY_SRC) || !(b->usage & BufferUsage::COPY_DST) || bytes_per_row % 256 != 0 ||
      uint64_t(extent.width) * tb > bytes_per_row || x + extent.width > t->width || y + extent.height > t->height ||
      need > b->size || rows_per_image < extent.height) {
    d.validation("copy_texture_to_buffer \"" + t->label + "\" to \"" + b->label + "\": invalid layout or usage");
    return;
  }
  enc_->commands.push_back([t, b, x, y, offset, bytes_per_row, extent, tb]() {
    GlFormat f = gl_format(t->format);
    // With a pack buffer bound, GL writes into that buffer and reads the final pointer argument as
    // a byte offset, which explains the cast of offset below.
    gl::glBindBuffer(GL_PIXEL_PACK_BUFFER, b->id);
    gl::glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(bytes_per_row / tb));
    gl::glGetTextureSubImage(t->id, 0, static_cast<GLint>(x), static_cast<GLint>(y), 0,
                             static_cast<GLsizei>(extent.width), static_cast<GLsizei>(extent.height), 1, f.format,
                             f.type, static_cast<GLsizei>(b->size - offset),
                             reinterpret_cast<void*>(static_cast<uintptr_t>(offset)));
    gl::glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // Left bound, the buffer would capture later pixel reads meant for client memory.
    gl::glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  });
}

void CommandEncoder::copy_buffer_to_buffer(const Buffer& src, uint64_t src_offset, const Buffer& dst,
                                           uint64_t dst_offset, uint64_t size) {
  auto& d = *enc_->dev;
  if (!src.valid() || !dst.valid() || !(src.impl_->usage & BufferUsage::COPY_SRC) ||
      !(dst.impl_->usage & BufferUsage::COPY_DST) || src_offset + size > src.impl_->size ||
      dst_offset + size > dst.impl_->size || size % 4 != 0) {
    d.validation("copy_buffer_to_buffer: invalid buffers, range or usage");
    return;
  }
  auto s = src.impl_;
  auto t = dst.impl_;
  // The copy is recorded even for size 0, and the closure then does nothing.
  enc_->commands.push_back([s, t, src_offset, dst_offset, size]() {
    if (size)
      gl::glCopyNamedBufferSubData(s->id, t->id, static_cast<GLintptr>(src_offset),
                                   static_cast<GLintptr>(dst_offset), static_cast<GLsizeiptr>(size));
  });
}

void CommandEncoder::resolve_query_set(const QuerySet& set, uint32_t first, uint32_t count, const Buffer& dst,
                                       uint64_t offset) {
  auto& d = *enc_->dev;
  // Each result takes 8 bytes. Three queries at offset 256 land at 256, 264 and 272, so the buffer
  // must hold at least 280.
  if (!set.impl_ || !dst.valid() || uint64_t(first) + count > set.impl_->ids.size() ||
      !(dst.impl_->usage & BufferUsage::QUERY_RESOLVE) || offset % 256 != 0 || offset + 8ull * count > dst.impl_->size) {
    d.validation("resolve_query_set: invalid query range, buffer or usage");
    return;
  }
  auto q = set.impl_;
  auto b = dst.impl_;
  enc_->commands.push_back([q, b, first, count, offset]() {
    for (uint32_t i = 0; i < count; ++i) {
      const GLintptr at = static_cast<GLintptr>(offset + 8ull * i);
      // The flag is read when the command runs, not when it is recorded, because the pass commands
      // that set it run during submit as well.
      if (q->written[first + i]) {
        gl::glGetQueryBufferObjectui64v(q->ids[first + i], b->id, GL_QUERY_RESULT, at);
      } else {
        const uint64_t zero = 0;  // unwritten queries resolve to 0
        gl::glNamedBufferSubData(b->id, at, 8, &zero);
      }
    }
  });
}

CommandBuffer CommandEncoder::finish() {
  if (enc_->open_pass) enc_->dev->validation("encoder \"" + enc_->label + "\": finished with a pass open");
  // Set even after the error above, since submit accepts finished encodings and begin_render_pass
  // refuses them from here on.
  enc_->finished = true;
  return CommandBuffer{enc_};
}

// ---------------------------------------------------------------- surface

Texture surface_get_current_texture(Surface& surface, const Device& device, uint32_t width, uint32_t height) {
  // A minimised window can report a size of 0, so each side is raised to at least 1.
  width = std::max(width, 1u);
  height = std::max(height, 1u);
  // The same texture is handed out for each frame until the size changes. Commands still holding
  // the old one keep it alive after it is replaced.
  if (!surface.current || surface.current.width() != width || surface.current.height() != height) {
    // Frames are drawn straight into the window: a copy from a texture of
    // their own cost a full-screen pass a frame on a software rasteriser.
    auto t = std::make_shared<TextureImpl>();
    t->dev = device.dev_;
    t->label = "surface";
    t->width = width;
    t->height = height;
    t->format = surface.format;
    // Render attachment is its only usage, so attempts to bind or copy the window's texture are
    // refused by the usual checks.
    t->usage = TextureUsage::RENDER_ATTACHMENT;
    // No GL texture is created; this flag makes passes use the window's clip origin and clear path
    // and makes set_scissor_rect flip its rows.
    t->window = true;
    t->valid = true;
    surface.current = Texture{t};
  }
  return surface.current;
}

void surface_present(Surface& surface, const Device& device) {
  if (!surface.current.valid()) return;
  // Errors are collected before the swap so that they are reported with the frame that caused
  // them.
  device.dev_->drain_gl_errors("present");
  if (surface.swap_buffers) surface.swap_buffers();
}

}  // namespace qn::gpu
