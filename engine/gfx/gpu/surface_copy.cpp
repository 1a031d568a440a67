// The present's copy into the window. A framebuffer blit would do, but on
// Mesa's software rasteriser a blit into the window goes through shaders the
// driver compiles afresh in every run (tens of milliseconds before the first
// frame shows); a draw with our own shaders hits the driver's shader cache.
#include <string>

#include "engine/gfx/gpu/gpu_internal.h"

namespace qn::gpu {

struct SurfaceCopy {
  GLuint program = 0;
  GLuint vao = 0;
  GLuint sampler = 0;
  ~SurfaceCopy() {
    if (sampler) gl::glDeleteSamplers(1, &sampler);
    if (vao) gl::glDeleteVertexArrays(1, &vao);
    if (program) gl::glDeleteProgram(program);
  }
};

namespace {

// A quad over the whole viewport, sampled 1:1 and unfiltered: the form the
// software rasteriser copies fastest. The layer's upper-left clip origin
// already turns it upside down for the window, whose first row is its
// bottom, so the texture coordinates follow the corners unflipped.
constexpr const char* kVertex = R"(#version 450 core
layout(location = 0) out vec2 uv;
void main() {
  uv = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
  gl_Position = vec4(uv * 2.0 - 1.0, 0.0, 1.0);
}
)";

constexpr const char* kFragment = R"(#version 450 core
layout(binding = 0) uniform sampler2D frame;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 color;
void main() { color = texture(frame, uv); }
)";

std::shared_ptr<SurfaceCopy> make_copy() {
  auto c = std::make_shared<SurfaceCopy>();
  std::string log;  // a failed stage means the blit, nothing to report
  GLuint vs = compile_stage(GL_VERTEX_SHADER, kVertex, log);
  GLuint fs = compile_stage(GL_FRAGMENT_SHADER, kFragment, log);
  if (!vs || !fs) {
    if (vs) gl::glDeleteShader(vs);
    if (fs) gl::glDeleteShader(fs);
    return c;
  }
  c->program = gl::glCreateProgram();
  gl::glAttachShader(c->program, vs);
  gl::glAttachShader(c->program, fs);
  gl::glLinkProgram(c->program);
  gl::glDeleteShader(vs);
  gl::glDeleteShader(fs);
  GLint ok = 0;
  gl::glGetProgramiv(c->program, GL_LINK_STATUS, &ok);
  if (!ok) {
    gl::glDeleteProgram(c->program);
    c->program = 0;  // the blit then
    return c;
  }
  gl::glCreateVertexArrays(1, &c->vao);
  gl::glCreateSamplers(1, &c->sampler);
  for (GLenum p : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER}) gl::glSamplerParameteri(c->sampler, p, GL_NEAREST);
  for (GLenum p : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T}) gl::glSamplerParameteri(c->sampler, p, GL_CLAMP_TO_EDGE);
  return c;
}

}  // namespace

void copy_to_window(std::shared_ptr<SurfaceCopy>& copy, TextureImpl& frame) {
  if (!copy) copy = make_copy();
  const auto w = static_cast<GLint>(frame.width), h = static_cast<GLint>(frame.height);
  // Both obey the scissor.
  gl::glDisable(GL_SCISSOR_TEST);
  if (!copy->program) {
    gl::glBlitNamedFramebuffer(frame.framebuffer(), 0, 0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    return;
  }
  constexpr GLuint kUnit = 0;
  gl::glBindFramebuffer(GL_FRAMEBUFFER, 0);
  gl::glViewport(0, 0, w, h);
  gl::glDisablei(GL_BLEND, 0);
  gl::glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl::glUseProgram(copy->program);
  gl::glBindVertexArray(copy->vao);
  gl::glBindTextureUnit(kUnit, frame.id);
  gl::glBindSampler(kUnit, copy->sampler);
  gl::glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  // The next frame draws into this texture: leave it bound nowhere.
  gl::glBindSampler(kUnit, 0);
  gl::glBindTextureUnit(kUnit, 0);
}

}  // namespace qn::gpu
