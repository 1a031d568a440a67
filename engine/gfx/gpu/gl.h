/*
 * One macro list drives the whole table of OpenGL entry points. It is expanded here into extern
 * pointer declarations, and in the source file into the null definitions and the lookups of
 * load_functions. The pointers are plain globals shared by all callers, so load_functions has to
 * succeed before any of them is called; until then a call goes through a null pointer. Success
 * means that each name was resolved, which does not by itself prove that the current context
 * supports the function.
 */
#pragma once
// The OpenGL 4.5 core functions the GPU layer calls, loaded at run time
// through a get-proc-address function (EGL or SDL); no loader library.
#include <GL/glcorearb.h>

// Each row pairs a pointer type from glcorearb.h with a function name, and X decides what becomes
// of the pair. The name serves both as the C++ variable and, turned into a string, as the key
// passed to the get-proc-address function, so it must be spelled exactly as OpenGL spells it. To
// call another function, add one row here; its declaration, definition and loading follow from
// that. Each row but the last needs its closing backslash, or the macro ends early. The row order
// is also the load order, and so decides which name is reported when several are missing.
#define QN_GL_FUNCTIONS(X)                                              \
  X(PFNGLGETERRORPROC, glGetError)                                      \
  X(PFNGLGETSTRINGPROC, glGetString)                                    \
  X(PFNGLGETSTRINGIPROC, glGetStringi)                                  \
  X(PFNGLGETINTEGERVPROC, glGetIntegerv)                                \
  X(PFNGLGETINTEGER64VPROC, glGetInteger64v)                            \
  X(PFNGLENABLEPROC, glEnable)                                          \
  X(PFNGLDISABLEPROC, glDisable)                                        \
  X(PFNGLENABLEIPROC, glEnablei)                                        \
  X(PFNGLDISABLEIPROC, glDisablei)                                      \
  X(PFNGLCLIPCONTROLPROC, glClipControl)                                \
  X(PFNGLVIEWPORTPROC, glViewport)                                      \
  X(PFNGLSCISSORPROC, glScissor)                                        \
  X(PFNGLCOLORMASKPROC, glColorMask)                                    \
  X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate)                    \
  X(PFNGLBLENDEQUATIONSEPARATEPROC, glBlendEquationSeparate)            \
  X(PFNGLCREATEBUFFERSPROC, glCreateBuffers)                            \
  X(PFNGLNAMEDBUFFERDATAPROC, glNamedBufferData)                        \
  X(PFNGLNAMEDBUFFERSUBDATAPROC, glNamedBufferSubData)                  \
  X(PFNGLGETNAMEDBUFFERSUBDATAPROC, glGetNamedBufferSubData)            \
  X(PFNGLCOPYNAMEDBUFFERSUBDATAPROC, glCopyNamedBufferSubData)          \
  X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                            \
  X(PFNGLBINDBUFFERPROC, glBindBuffer)                                  \
  X(PFNGLBINDBUFFERRANGEPROC, glBindBufferRange)                        \
  X(PFNGLCREATETEXTURESPROC, glCreateTextures)                          \
  X(PFNGLTEXTURESTORAGE2DPROC, glTextureStorage2D)                      \
  X(PFNGLTEXTURESUBIMAGE2DPROC, glTextureSubImage2D)                    \
  X(PFNGLTEXTUREPARAMETERIPROC, glTextureParameteri)                    \
  X(PFNGLGETTEXTURESUBIMAGEPROC, glGetTextureSubImage)                  \
  X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                          \
  X(PFNGLBINDTEXTUREUNITPROC, glBindTextureUnit)                        \
  X(PFNGLCREATESAMPLERSPROC, glCreateSamplers)                          \
  X(PFNGLSAMPLERPARAMETERIPROC, glSamplerParameteri)                    \
  X(PFNGLSAMPLERPARAMETERFPROC, glSamplerParameterf)                    \
  X(PFNGLBINDSAMPLERPROC, glBindSampler)                                \
  X(PFNGLDELETESAMPLERSPROC, glDeleteSamplers)                          \
  X(PFNGLCREATESHADERPROC, glCreateShader)                              \
  X(PFNGLSHADERSOURCEPROC, glShaderSource)                              \
  X(PFNGLCOMPILESHADERPROC, glCompileShader)                            \
  X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                \
  X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                      \
  X(PFNGLDELETESHADERPROC, glDeleteShader)                              \
  X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                            \
  X(PFNGLATTACHSHADERPROC, glAttachShader)                              \
  X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                \
  X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                              \
  X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                    \
  X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                            \
  X(PFNGLUSEPROGRAMPROC, glUseProgram)                                  \
  X(PFNGLCREATEVERTEXARRAYSPROC, glCreateVertexArrays)                  \
  X(PFNGLVERTEXARRAYVERTEXBUFFERPROC, glVertexArrayVertexBuffer)        \
  X(PFNGLVERTEXARRAYATTRIBFORMATPROC, glVertexArrayAttribFormat)        \
  X(PFNGLVERTEXARRAYATTRIBIFORMATPROC, glVertexArrayAttribIFormat)      \
  X(PFNGLVERTEXARRAYATTRIBBINDINGPROC, glVertexArrayAttribBinding)      \
  X(PFNGLVERTEXARRAYBINDINGDIVISORPROC, glVertexArrayBindingDivisor)    \
  X(PFNGLENABLEVERTEXARRAYATTRIBPROC, glEnableVertexArrayAttrib)        \
  X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                        \
  X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                  \
  X(PFNGLCREATEFRAMEBUFFERSPROC, glCreateFramebuffers)                  \
  X(PFNGLNAMEDFRAMEBUFFERTEXTUREPROC, glNamedFramebufferTexture)        \
  X(PFNGLCHECKNAMEDFRAMEBUFFERSTATUSPROC, glCheckNamedFramebufferStatus) \
  X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                        \
  X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                  \
  X(PFNGLCLEARNAMEDFRAMEBUFFERFVPROC, glClearNamedFramebufferfv)        \
  X(PFNGLCLEARCOLORPROC, glClearColor)                                  \
  X(PFNGLCLEARPROC, glClear)                                            \
  X(PFNGLDRAWARRAYSINSTANCEDBASEINSTANCEPROC, glDrawArraysInstancedBaseInstance) \
  X(PFNGLPIXELSTOREIPROC, glPixelStorei)                                \
  X(PFNGLFENCESYNCPROC, glFenceSync)                                    \
  X(PFNGLCLIENTWAITSYNCPROC, glClientWaitSync)                          \
  X(PFNGLDELETESYNCPROC, glDeleteSync)                                  \
  X(PFNGLFLUSHPROC, glFlush)                                            \
  X(PFNGLFINISHPROC, glFinish)                                          \
  X(PFNGLCREATEQUERIESPROC, glCreateQueries)                            \
  X(PFNGLQUERYCOUNTERPROC, glQueryCounter)                              \
  X(PFNGLGETQUERYBUFFEROBJECTUI64VPROC, glGetQueryBufferObjectui64v)    \
  X(PFNGLDELETEQUERIESPROC, glDeleteQueries)                            \
  X(PFNGLGETQUERYIVPROC, glGetQueryiv)                                  \
  X(PFNGLDEBUGMESSAGECALLBACKPROC, glDebugMessageCallback)              \
  X(PFNGLDEBUGMESSAGECONTROLPROC, glDebugMessageControl)

namespace qn::gl {

// Living in qn::gl keeps these pointers apart from global functions of the same names that a
// linked GL library may export. Callers therefore write gl::glEnable, while types and constants
// such as GLenum and GL_BLEND come straight from the header.
#define QN_GL_DECLARE(type, name) extern type name;
// The first row expands to "extern PFNGLGETERRORPROC glGetError;". These are declarations without
// storage, so the header can be included in many places; the one definition of each pointer is
// made by expanding the same list with QN_GL_DEFINE. The helper macro is dropped right after use
// so that it does not leak into files including this header.
QN_GL_FUNCTIONS(QN_GL_DECLARE)
#undef QN_GL_DECLARE

using GetProcAddress = void* (*)(const char* name);

// Loads every function; returns the name of the first one missing, or
// nullptr when all were found.
const char* load_functions(GetProcAddress get);

}  // namespace qn::gl
