// The OpenGL 3.3 core functions the renderer calls, loaded through the context's own lookup
// (EGL's or SDL's), so the program links against no GL library and any current context serves.
#pragma once
#include <GL/glcorearb.h>

#include <functional>
#include <string>

namespace plat::gl {

// Keeps one list of OpenGL functions and builds from it a table of function pointers that the
// renderer calls through. The list is a macro that applies its argument X to each pair of pointer
// type and name, so the declaration of the members and the loading in Api::Load cannot drift
// apart. A new function needs one more line here and nothing else. Names stand without their "gl"
// prefix, which Load puts back for the lookup. A line comment inside the list would swallow the
// entries after it, because the backslashes join the lines.
#define QEL_GL_FUNCTIONS(X)                                                                          \
  X(PFNGLGETSTRINGPROC, GetString)                                                                  \
  X(PFNGLGETINTEGERVPROC, GetIntegerv)                                                              \
  X(PFNGLGETERRORPROC, GetError)                                                                    \
  X(PFNGLENABLEPROC, Enable)                                                                        \
  X(PFNGLDISABLEPROC, Disable)                                                                      \
  X(PFNGLVIEWPORTPROC, Viewport)                                                                    \
  X(PFNGLSCISSORPROC, Scissor)                                                                      \
  X(PFNGLCLEARCOLORPROC, ClearColor)                                                                \
  X(PFNGLCLEARDEPTHPROC, ClearDepth)                                                                \
  X(PFNGLCLEARSTENCILPROC, ClearStencil)                                                            \
  X(PFNGLCLEARPROC, Clear)                                                                          \
  X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                                                  \
  X(PFNGLDEPTHFUNCPROC, DepthFunc)                                                                  \
  X(PFNGLDEPTHMASKPROC, DepthMask)                                                                  \
  X(PFNGLCOLORMASKPROC, ColorMask)                                                                  \
  X(PFNGLCULLFACEPROC, CullFace)                                                                    \
  X(PFNGLFRONTFACEPROC, FrontFace)                                                                  \
  X(PFNGLSTENCILFUNCPROC, StencilFunc)                                                              \
  X(PFNGLSTENCILOPPROC, StencilOp)                                                                  \
  X(PFNGLSTENCILMASKPROC, StencilMask)                                                              \
  X(PFNGLPOLYGONOFFSETPROC, PolygonOffset)                                                          \
  X(PFNGLGENTEXTURESPROC, GenTextures)                                                              \
  X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                                        \
  X(PFNGLBINDTEXTUREPROC, BindTexture)                                                              \
  X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                                                \
  X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                                          \
  X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                                          \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                                          \
  X(PFNGLPIXELSTOREIPROC, PixelStorei)                                                              \
  X(PFNGLREADPIXELSPROC, ReadPixels)                                                                \
  X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                                      \
  X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                                                \
  X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                                      \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                                            \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                                        \
  X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                                                      \
  X(PFNGLGENBUFFERSPROC, GenBuffers)                                                                \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                                          \
  X(PFNGLBINDBUFFERPROC, BindBuffer)                                                                \
  X(PFNGLBUFFERDATAPROC, BufferData)                                                                \
  X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                                      \
  X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                                                \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                                      \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                                      \
  X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                                              \
  X(PFNGLCREATESHADERPROC, CreateShader)                                                            \
  X(PFNGLSHADERSOURCEPROC, ShaderSource)                                                            \
  X(PFNGLCOMPILESHADERPROC, CompileShader)                                                          \
  X(PFNGLGETSHADERIVPROC, GetShaderiv)                                                              \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                                    \
  X(PFNGLDELETESHADERPROC, DeleteShader)                                                            \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                                          \
  X(PFNGLATTACHSHADERPROC, AttachShader)                                                            \
  X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                                                \
  X(PFNGLLINKPROGRAMPROC, LinkProgram)                                                              \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                                            \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                                  \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                                          \
  X(PFNGLUSEPROGRAMPROC, UseProgram)                                                                \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                                \
  X(PFNGLUNIFORM1IPROC, Uniform1i)                                                                  \
  X(PFNGLUNIFORM1FPROC, Uniform1f)                                                                  \
  X(PFNGLUNIFORM2FPROC, Uniform2f)                                                                  \
  X(PFNGLUNIFORM3FPROC, Uniform3f)                                                                  \
  X(PFNGLUNIFORM4FPROC, Uniform4f)                                                                  \
  X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                                                    \
  X(PFNGLDRAWELEMENTSPROC, DrawElements)                                                            \
  X(PFNGLDRAWARRAYSPROC, DrawArrays)                                                                \
  X(PFNGLFINISHPROC, Finish)

// The table starts out all null and has to be filled by Load before a call goes through it. Load
// writes the members one by one, so after a failure the earlier ones are set and the rest still
// null; GlRenderBackend::Create therefore assigns an empty Api before it gives up. The backend's
// Release takes a null DeleteTextures to mean that there is nothing to delete. The pointers own
// nothing, so assigning an empty table is enough to reset it. Each listed function is required:
// one that a context lacks makes the whole load fail.
struct Api {
// Turns one list entry into a member: X(PFNGLCLEARPROC, Clear) becomes a pointer named Clear of
// type PFNGLCLEARPROC, set to null. The semicolon belongs to the macro because the list puts
// nothing between its entries. The members take the names of the GL functions without the prefix,
// so a call reads gl.Clear(bits) where the plain API has glClear(bits).
#define QEL_GL_DECLARE(type, name) type name = nullptr;
  // Expands the list once inside the struct, so the members lie in list order. The helper macro is
  // undefined right after, which keeps it out of the files that include this header, while
  // QEL_GL_FUNCTIONS stays defined because Api::Load expands it a second time with its own helper.
  // Taking an entry out of the list removes the member too, so a call that still uses it stops
  // compiling instead of failing at run time.
  QEL_GL_FUNCTIONS(QEL_GL_DECLARE)
#undef QEL_GL_DECLARE
  // Looks every function up; false with the first missing name in `missing`.
  bool Load(const std::function<void*(const char*)>& lookup, std::string& missing);
};

}  // namespace plat::gl
