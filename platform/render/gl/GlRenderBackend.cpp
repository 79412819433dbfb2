// The OpenGL backend: shader programs from files, framebuffer objects for the screen, render
// textures and camera pictures, streamed vertex buffers, the text atlas and the draw loop.
#include "platform/render/gl/GlRenderBackend.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>
#include <regex>
#include <sstream>

#include "platform/core/FileRead.h"
#include "platform/core/Log.h"
#include "platform/render/Shader.h"
#include "platform/render/gl/GlApi.h"

#ifndef QEL_SHADER_DIR
// Draws a frame's command list with OpenGL into an offscreen screen framebuffer, which can then be
// copied to a window or read back. Create loads the functions, links the programs and sets up the
// buffers. Present gathers the commands' vertices into two CPU arrays, one for meshes and one for
// 2D, uploads both, then walks the commands in order and draws index ranges out of them. Textures,
// render targets and text runs are cached between frames in Impl, and entries whose texture is
// gone are swept after drawing. GL calls need the context current, so the public methods that draw
// or read call m_MakeCurrent first.
#define QEL_SHADER_DIR "shaders"
#endif

namespace plat::gl {

// Tries QEL_SHADER_DIR from the environment, then "shaders" under QEL_DATA_DIR, then the path
// built in. An empty variable counts as unset. The first is taken without a check, the second only
// if the directory exists; the error code overload keeps that check from throwing.
std::filesystem::path DefaultShaderDir() {
  if (const char* env = std::getenv("QEL_SHADER_DIR"); env && *env) return env;
  if (const char* data = std::getenv("QEL_DATA_DIR"); data && *data) {
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::path(data) / "shaders";
    if (std::filesystem::is_directory(dir, ec)) return dir;
  }
  return QEL_SHADER_DIR;
}

namespace {

// 262144 bytes, the limit Compile gives to ReadWholeFile.
constexpr std::size_t kMaxShaderBytes = 256 * 1024;
// Side of the square atlas in pixels. At one byte a pixel it takes 4 MB, and texture coordinates
// are pixel positions divided by it.
constexpr int kAtlasSize = 2048;

// Packs the handle into one map key, index in the upper half: index 3 with generation 2 gives
// 0x0000000300000002. The same index with another generation is another key.
std::uint64_t Key(const Asset& a) {
  const Handle h = a.GetHandle();
  return (static_cast<std::uint64_t>(h.m_Index) << 32) | h.m_Generation;
}

// A linked program with the uniform locations asked for so far. The locations belong to m_Id, so a
// relinked program needs an empty map. std::less<> lets a string_view be looked up without
// building a string.
struct Program {
  GLuint m_Id = 0;
  std::map<std::string, GLint, std::less<>> m_Uniforms;
};

// A framebuffer with its colour and depth-stencil textures. It is a plain value without a
// destructor: a copy shares the GL names, and DropFbo or Release has to free them.
struct Fbo {
  GLuint m_Fbo = 0, m_Color = 0, m_Depth = 0;
  int m_Width = 0, m_Height = 0;
};

// The GL copy of a pixel texture. The weak pointer does not keep the source alive; it shows when
// the copy can go. m_Version is the source version last uploaded.
struct CachedTexture {
  std::weak_ptr<const Texture> m_Owner;
  GLuint m_Texture = 0;
  int m_Version = -1;
};

struct CachedTarget {
  std::weak_ptr<const Texture> m_Owner;
  Fbo m_Fbo;
};

// Place of a text run in atlas pixels. A width of 0 marks a run that could not be rasterised.
struct AtlasEntry {
  int m_X = 0, m_Y = 0, m_W = 0, m_H = 0;
};

// Where one command's vertices lie in the frame's buffers.
struct Range {
  // Both count indices, not vertices: into m_MeshIdx for a mesh, into m_UiIdx for triangles and
  // text. A command that draws nothing has a count of 0.
  std::size_t m_First = 0, m_Count = 0;
  bool m_Opaque = false;  // 2D triangles, untextured and of full alpha: drawn without blending
};

}  // namespace

// All GL state of the backend, kept here so that the public header needs no GL types. Its methods
// expect the context to be current and do not see to that themselves.
struct GlRenderBackend::Impl {
  Api gl;
  Options m_Options;
  Program m_Mesh, m_MeshCutout, m_MeshShadow, m_Ui;
  std::map<std::string, Program, std::less<>> m_Blits;  // by image shader name; "" copies
  GLuint m_MeshVao = 0, m_MeshVbo = 0, m_MeshEbo = 0;
  GLuint m_UiVao = 0, m_UiVbo = 0, m_UiEbo = 0;
  GLuint m_BlitVao = 0;
  GLuint m_White = 0;
  Fbo m_Screen;
  bool m_KeepWindowFrame = false;
  std::vector<std::uint8_t> m_WindowFrame;  // rows top-down, RGBA
  int m_WindowWidth = 0, m_WindowHeight = 0;
  std::map<std::uint64_t, CachedTexture> m_Textures;
  // A std::map keeps its elements in place, so the Fbo pointer that TargetOf returns stays good
  // while other targets are added.
  std::map<std::uint64_t, CachedTarget> m_Targets;
  std::vector<Fbo> m_Images;  // camera pictures, reused frame to frame
  // The text atlas: runs packed on shelves; emptied when full.
  GLuint m_Atlas = 0;
  std::map<std::string, AtlasEntry, std::less<>> m_AtlasEntries;
  // The packing cursor: next free x on the current shelf, the shelf's y, and the height of its
  // tallest run so far.
  int m_ShelfX = 0, m_ShelfY = 0, m_ShelfH = 0;
  bool m_AtlasFull = false;

  std::vector<float> m_MeshVerts, m_UiVerts;
  // Keyed by address, so it holds only while the frame's geometry is alive; Gather clears it at
  // the start.
  std::unordered_map<const MeshGeometry*, std::uint32_t> m_Uploaded;  // this frame's: first vertex
  std::vector<std::uint32_t> m_MeshIdx, m_UiIdx;

  // Deletes GL objects, so the context has to be current by now; ~GlRenderBackend sees to it
  // before this member is destroyed.
  ~Impl() { Release(); }

  void Release() {
    // Null when the functions were never loaded or were already reset, in which case there is
    // nothing to delete and nothing to call.
    if (!gl.DeleteTextures) return;
    auto dropFbo = [&](Fbo& f) {
      if (f.m_Fbo) gl.DeleteFramebuffers(1, &f.m_Fbo);
      if (f.m_Color) gl.DeleteTextures(1, &f.m_Color);
      if (f.m_Depth) gl.DeleteTextures(1, &f.m_Depth);
      f = {};
    };
    dropFbo(m_Screen);
    for (auto& [k, t] : m_Targets) dropFbo(t.m_Fbo);
    for (auto& f : m_Images) dropFbo(f);
    for (auto& [k, t] : m_Textures)
      if (t.m_Texture) gl.DeleteTextures(1, &t.m_Texture);
    m_Targets.clear();
    m_Images.clear();
    m_Textures.clear();
    if (m_Atlas) gl.DeleteTextures(1, &m_Atlas);
    if (m_White) gl.DeleteTextures(1, &m_White);
    // Names still 0 after a Create that stopped early do no harm, as GL ignores zeros in these
    // deletes.
    GLuint buffers[] = {m_MeshVbo, m_MeshEbo, m_UiVbo, m_UiEbo};
    gl.DeleteBuffers(4, buffers);
    GLuint vaos[] = {m_MeshVao, m_UiVao, m_BlitVao};
    gl.DeleteVertexArrays(3, vaos);
    for (Program* p : {&m_Mesh, &m_MeshCutout, &m_MeshShadow, &m_Ui})
      if (p->m_Id) gl.DeleteProgram(p->m_Id);
    for (auto& [n, p] : m_Blits)
      if (p.m_Id) gl.DeleteProgram(p.m_Id);
    m_Blits.clear();
    // Clears the table so that a second Release returns at its first line.
    gl = {};
  }

  // Asks GL once per name and remembers the answer, including the -1 for a uniform the program
  // does not have, so absent names are not queried on each draw.
  GLint Uniform(Program& p, std::string_view name) {
    auto it = p.m_Uniforms.find(name);
    if (it != p.m_Uniforms.end()) return it->second;
    const std::string n(name);
    const GLint loc = gl.GetUniformLocation(p.m_Id, n.c_str());
    p.m_Uniforms.emplace(n, loc);
    return loc;
  }

  // Compile errors come as "0:LINE(COLUMN): error: ..." from Mesa, "0(LINE) : error ..." from
  // others: each line is logged as "<file>:<line>: ...".
  static void LogCompileErrors(const std::string& file, const std::string& log) {
    // "0:12(5): error: x" in mesh.frag is logged as "Shader mesh.frag:12:5: error: x". The second
    // pattern takes "0(12) : error x" and "ERROR: 0:12: x", which have no column. A line that fits
    // neither is logged whole.
    static const std::regex mesa(R"(^\s*\d+:(\d+)\((\d+)\):\s*(.*)$)");
    static const std::regex other(R"(^\s*(?:ERROR:\s*)?\d+[:(](\d+)\)?\s*:?\s*(.*)$)");
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty()) continue;
      std::smatch m;
      if (std::regex_match(line, m, mesa)) Log::Error("Shader " + file + ":" + m[1].str() + ":" + m[2].str() + ": " + m[3].str());
      else if (std::regex_match(line, m, other)) Log::Error("Shader " + file + ":" + m[1].str() + ": " + m[2].str());
      else Log::Error("Shader " + file + ": " + line);
    }
  }

  // `defines` go in right after the "#version" line, followed by "#line 2", so line numbers stay the file's.
  GLuint Compile(GLenum kind, const std::filesystem::path& path, const std::string& defines, std::string& error) {
    std::string source;
    if (const FileReadResult read = ReadWholeFile(path, kMaxShaderBytes, source); !read) {
      error = read.m_Message;
      return 0;
    }
    if (!defines.empty()) {
      const std::size_t eol = source.find('\n');
      // Goes in after the first line because "#version" has to come before any other code.
      if (eol != std::string::npos) source.insert(eol + 1, defines + "\n#line 2\n");
    }
    const GLuint s = gl.CreateShader(kind);
    const char* text = source.c_str();
    gl.ShaderSource(s, 1, &text, nullptr);
    gl.CompileShader(s);
    GLint ok = 0;
    gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      GLint len = 0;
      gl.GetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
      // GL's length includes the closing zero and may be 0, hence at least one byte; the resize
      // below cuts the string at that zero.
      std::string log(static_cast<std::size_t>(std::max(len, 1)), '\0');
      gl.GetShaderInfoLog(s, len, nullptr, log.data());
      log.resize(std::strlen(log.c_str()));
      LogCompileErrors(path.filename().string(), log);
      error = "the shader " + path.filename().string() + " does not compile";
      gl.DeleteShader(s);
      return 0;
    }
    return s;
  }

  // Compiles both stages with the same `defines` and links them into `p`, which is how one pair of
  // mesh files yields three programs. On a failed link p.m_Id stays set and is deleted by Release.
  bool Link(Program& p, const std::string& vert, const std::string& frag, std::string& error, const std::string& defines = {}) {
    const std::filesystem::path dir = m_Options.m_ShaderDir;
    const GLuint v = Compile(GL_VERTEX_SHADER, dir / vert, defines, error);
    if (!v) return false;
    const GLuint f = Compile(GL_FRAGMENT_SHADER, dir / frag, defines, error);
    if (!f) {
      // The vertex shader already exists at this point and would leak without this.
      gl.DeleteShader(v);
      return false;
    }
    p.m_Id = gl.CreateProgram();
    gl.AttachShader(p.m_Id, v);
    gl.AttachShader(p.m_Id, f);
    gl.LinkProgram(p.m_Id);
    // The program keeps attached shaders alive, so these deletes take effect once the program
    // itself goes.
    gl.DeleteShader(v);
    gl.DeleteShader(f);
    GLint ok = 0;
    gl.GetProgramiv(p.m_Id, GL_LINK_STATUS, &ok);
    if (!ok) {
      GLint len = 0;
      gl.GetProgramiv(p.m_Id, GL_INFO_LOG_LENGTH, &len);
      std::string log(static_cast<std::size_t>(std::max(len, 1)), '\0');
      gl.GetProgramInfoLog(p.m_Id, len, nullptr, log.data());
      log.resize(std::strlen(log.c_str()));
      LogCompileErrors(vert + "+" + frag, log);
      error = "the shaders " + vert + " and " + frag + " do not link";
      return false;
    }
    // Uniform1i writes to the program in use, so it has to be bound first. The sampler units are
    // fixed here once: 0 for the picture, 1 for the depth, as DrawImage binds them.
    gl.UseProgram(p.m_Id);
    if (GLint t = Uniform(p, "_MainTex"); t >= 0) gl.Uniform1i(t, 0);
    if (GLint t = Uniform(p, "_CameraDepthTexture"); t >= 0) gl.Uniform1i(t, 1);
    return true;
  }

  // Leaves the new texture bound on the active unit. The filter has to be set because GL's default
  // minifying filter wants mipmaps, and none are made here. `data` may be null for storage without
  // content.
  GLuint MakeTexture(GLenum internal, int w, int h, GLenum format, GLenum type, const void* data, GLint filter) {
    GLuint t = 0;
    gl.GenTextures(1, &t);
    gl.BindTexture(GL_TEXTURE_2D, t);
    gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), w, h, 0, format, type, data);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
  }

  // Makes and clears a framebuffer of at least 1 by 1 pixels and leaves it bound, so callers that
  // were drawing elsewhere have to bind their own target again. Returns whether GL calls it
  // complete; the names are set either way.
  bool MakeFbo(Fbo& f, int w, int h) {
    f.m_Width = std::max(1, w);
    f.m_Height = std::max(1, h);
    f.m_Color = MakeTexture(GL_RGBA8, f.m_Width, f.m_Height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, GL_LINEAR);
    f.m_Depth = MakeTexture(GL_DEPTH24_STENCIL8, f.m_Width, f.m_Height, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, nullptr,
                            GL_NEAREST);
    gl.GenFramebuffers(1, &f.m_Fbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, f.m_Fbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, f.m_Color, 0);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, f.m_Depth, 0);
    const bool ok = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // glClear obeys the scissor and the write masks, so whatever earlier draws left in them is
    // overridden first. New storage has undefined content, which the clear replaces with
    // transparent black and far depth.
    gl.Disable(GL_SCISSOR_TEST);
    gl.ClearColor(0, 0, 0, 0);
    gl.ClearDepth(1);
    gl.ClearStencil(0);
    gl.DepthMask(GL_TRUE);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.StencilMask(0xFF);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    gl.Enable(GL_SCISSOR_TEST);
    return ok;
  }

  // Assigning an empty Fbo afterwards zeroes the names, so dropping it twice does nothing more.
  void DropFbo(Fbo& f) {
    if (f.m_Fbo) gl.DeleteFramebuffers(1, &f.m_Fbo);
    if (f.m_Color) gl.DeleteTextures(1, &f.m_Color);
    if (f.m_Depth) gl.DeleteTextures(1, &f.m_Depth);
    f = {};
  }

  // Null means the screen. Otherwise the framebuffer of the render texture is made on first use,
  // or made again when the entry's earlier owner is gone.
  Fbo* TargetOf(const std::shared_ptr<RenderTexture>& rt) {
    if (!rt) return &m_Screen;
    CachedTarget& e = m_Targets[Key(*rt)];
    if (!e.m_Fbo.m_Fbo || e.m_Owner.expired()) {
      DropFbo(e.m_Fbo);
      // The owner is stored before MakeFbo runs, so Sweep frees the entry even if it turned out
      // incomplete.
      e.m_Owner = rt;
      if (!MakeFbo(e.m_Fbo, rt->Width(), rt->Height())) Log::Warning("Cannot make the render texture " + rt->Name());
    }
    return &e.m_Fbo;
  }

  // The GL texture a draw samples: a render texture's colour, an uploaded pixel texture, or
  // white for none and for textures without pixels of their own.
  GLuint TextureOf(const std::shared_ptr<Texture>& t) {
    // White leaves the vertex colour unchanged where the two are multiplied.
    if (!t) return m_White;
    if (auto rt = std::dynamic_pointer_cast<RenderTexture>(t)) return TargetOf(rt)->m_Color;
    auto* pt = dynamic_cast<PixelTexture*>(t.get());
    if (!pt || pt->Width() == 0 || pt->Height() == 0) return m_White;
    CachedTexture& e = m_Textures[Key(*pt)];
    // The usual path: the same living texture at the version already uploaded costs no GL call.
    if (e.m_Texture && !e.m_Owner.expired() && e.m_Version == pt->Version()) return e.m_Texture;
    // The key was taken over from a texture that is gone, so its storage, perhaps of another size,
    // is not reused.
    if (e.m_Texture && e.m_Owner.expired()) {
      gl.DeleteTextures(1, &e.m_Texture);
      e.m_Texture = 0;
    }
    // Rows are tightly packed, without padding to GL's default of 4 bytes.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (!e.m_Texture) {
      e.m_Texture = MakeTexture(GL_RGBA8, pt->Width(), pt->Height(), GL_RGBA, GL_UNSIGNED_BYTE, pt->Pixels().data(), GL_LINEAR);
    } else {
      // A new version of a known texture overwrites the existing storage and allocates nothing.
      gl.BindTexture(GL_TEXTURE_2D, e.m_Texture);
      gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, pt->Width(), pt->Height(), GL_RGBA, GL_UNSIGNED_BYTE, pt->Pixels().data());
    }
    e.m_Owner = t;
    e.m_Version = pt->Version();
    return e.m_Texture;
  }

  // Drops what belonged to textures that are gone.
  void Sweep() {
    // erase returns the next element, so the iterator moves on only in the branch that keeps its
    // entry.
    for (auto it = m_Targets.begin(); it != m_Targets.end();) {
      if (it->second.m_Owner.expired()) {
        DropFbo(it->second.m_Fbo);
        it = m_Targets.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = m_Textures.begin(); it != m_Textures.end();) {
      if (it->second.m_Owner.expired()) {
        if (it->second.m_Texture) gl.DeleteTextures(1, &it->second.m_Texture);
        it = m_Textures.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Forgets the runs without touching the atlas texture, whose old pixels are overwritten as new
  // runs come in. Texture coordinates made before this no longer hold, so the frame has to be
  // gathered again.
  void ResetAtlas() {
    m_AtlasEntries.clear();
    m_ShelfX = m_ShelfY = m_ShelfH = 0;
    m_AtlasFull = false;
  }

  // The run's place in the atlas, rasterised and packed on first use; none when it cannot be.
  const AtlasEntry* TextEntry(const DrawCommand& cmd) {
    if (!m_Options.m_Rasterize) return nullptr;
    // The whole pixel size used in the key, kept within 4 to 256: 15.6 gives 16, and 2 gives 4.
    const int px = std::clamp(static_cast<int>(cmd.m_FontSize + 0.5f), 4, 256);
    std::string key = cmd.m_Font;
    // A control byte between the parts keeps them apart; without it size 12 with text "3" and size
    // 1 with text "23" would run together.
    key += '\x1f';
    key += std::to_string(px);
    key += '\x1f';
    key += cmd.m_Text;
    // A remembered failure has width 0 and is answered with null without another try.
    if (auto it = m_AtlasEntries.find(key); it != m_AtlasEntries.end()) return it->second.m_W > 0 ? &it->second : nullptr;
    TextBitmap bmp;
    // The coverage must hold at least a byte for each pixel, as the upload below reads width times
    // height of them.
    if (!m_Options.m_Rasterize(cmd.m_Font, cmd.m_FontSize, cmd.m_Text, bmp) || bmp.m_Width <= 0 || bmp.m_Height <= 0 ||
        bmp.m_Coverage.size() < static_cast<std::size_t>(bmp.m_Width) * bmp.m_Height) {
      // Remembers the failure, so the run is not rasterised again each frame until the atlas is
      // reset.
      m_AtlasEntries[key] = {};
      return nullptr;
    }
    // A run larger than the atlas is cut to its size.
    const int w = std::min(bmp.m_Width, kAtlasSize), h = std::min(bmp.m_Height, kAtlasSize);
    // Opens a new shelf when the run and its one pixel gap do not fit: at x 2000 a run 100 wide
    // needs 2101, over 2048, so it starts at x 0 below the tallest run so far.
    if (m_ShelfX + w + 1 > kAtlasSize) {
      m_ShelfY += m_ShelfH + 1;
      m_ShelfX = 0;
      m_ShelfH = 0;
    }
    // Nothing is stored for this run, so it is tried again once Present has reset the atlas.
    if (m_ShelfY + h > kAtlasSize) {
      m_AtlasFull = true;
      return nullptr;
    }
    AtlasEntry e{m_ShelfX, m_ShelfY, w, h};
    m_ShelfX += w + 1;
    m_ShelfH = std::max(m_ShelfH, h);
    gl.BindTexture(GL_TEXTURE_2D, m_Atlas);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // w may have been cut, so GL is told the bitmap's real row width to step by. It goes back to 0
    // after the upload, since the other uploads have rows as wide as their region.
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, bmp.m_Width);
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, e.m_X, e.m_Y, w, h, GL_RED, GL_UNSIGNED_BYTE, bmp.m_Coverage.data());
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return &(m_AtlasEntries[key] = e);
  }

  // One 2D vertex is 8 floats: position, colour, texture coordinate. Gather's division by 8 and
  // the attribute offsets in Create rely on this layout.
  void PushUi(Vec2 p, Color c, Vec2 uv) {
    m_UiVerts.insert(m_UiVerts.end(), {p.x, p.y, c.r, c.g, c.b, c.a, uv.x, uv.y});
  }

  // Builds every command's vertices into the frame's two buffers.
  void Gather(const DrawList& frame, std::vector<Range>& ranges) {
    // Clearing keeps the vectors' memory for the next frame. It also lets Present call Gather a
    // second time for the same frame.
    m_MeshVerts.clear();
    m_MeshIdx.clear();
    m_Uploaded.clear();
    m_UiVerts.clear();
    m_UiIdx.clear();
    // One range for each command, at the same index. Commands without vertices, such as clears,
    // keep an empty range.
    ranges.assign(frame.Commands().size(), {});
    for (std::size_t i = 0; i < frame.Commands().size(); ++i) {
      const DrawCommand& cmd = frame.Commands()[i];
      Range& r = ranges[i];
      switch (cmd.m_Kind) {
        case DrawCommand::Kind::Mesh: {
          // A geometry's vertices go in once (with the material's colour), whichever cameras
          // draw it; each draw has its own run of indices, so that like draws in a row merge.
          const MeshDraw& md = *cmd.m_Mesh;
          const MeshGeometry& m = *md.m_Geometry;
          const std::size_t n = m.m_Positions.size();
          // A vertex is 12 floats, so 36 floats already in the buffer make this geometry start at
          // vertex 3. A geometry met before keeps its first position.
          auto [at, added] = m_Uploaded.try_emplace(&m, static_cast<std::uint32_t>(m_MeshVerts.size() / 12));
          const std::uint32_t base = at->second;
          if (added) {
            // An attribute is used only if it has one value for each position; otherwise the
            // normal is zero, the colour white or the coordinate zero.
            const bool normals = m.m_Normals.size() == n, colors = m.m_Colors.size() == n, uvs = m.m_Uvs.size() == n;
            const Color tint = md.m_Color;
            m_MeshVerts.reserve(m_MeshVerts.size() + n * 12);
            for (std::size_t v = 0; v < n; ++v) {
              const Vec3& p = m.m_Positions[v];
              const Vec3 nn = normals ? m.m_Normals[v] : Vec3{};
              Color c = colors ? m.m_Colors[v] : Color::White();
              c = {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a};
              const Vec2 uv = uvs ? m.m_Uvs[v] : Vec2{};
              m_MeshVerts.insert(m_MeshVerts.end(), {p.x, p.y, p.z, nn.x, nn.y, nn.z, c.r, c.g, c.b, c.a, uv.x, uv.y});
            }
          }
          r.m_First = m_MeshIdx.size();
          // Goes through whole triangles; one or two indices left at the end are ignored.
          for (std::size_t t = 0; t + 2 < m.m_Indices.size(); t += 3) {
            const int a = m.m_Indices[t], b = m.m_Indices[t + 1], c = m.m_Indices[t + 2];
            const int count = static_cast<int>(n);
            // A triangle with an index outside this geometry is dropped. Once `base` is added,
            // such an index could reach another geometry's vertices or the end of the buffer.
            if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
            m_MeshIdx.insert(m_MeshIdx.end(), {base + static_cast<std::uint32_t>(a), base + static_cast<std::uint32_t>(b),
                                               base + static_cast<std::uint32_t>(c)});
          }
          r.m_Count = m_MeshIdx.size() - r.m_First;
          break;
        }
        case DrawCommand::Kind::Triangles: {
          const std::uint32_t base = static_cast<std::uint32_t>(m_UiVerts.size() / 8);
          // Begins as true for plain untextured triangles and falls to false at the first vertex
          // with alpha below 1.
          r.m_Opaque = !cmd.m_Texture && !cmd.m_Additive;
          for (const DrawVertex& v : cmd.m_Vertices) {
            PushUi(v.m_Position, v.m_Color, v.m_Uv);
            r.m_Opaque = r.m_Opaque && v.m_Color.a >= 1;
          }
          r.m_First = m_UiIdx.size();
          const int count = static_cast<int>(cmd.m_Vertices.size());
          for (std::size_t t = 0; t + 2 < cmd.m_Indices.size(); t += 3) {
            const int a = cmd.m_Indices[t], b = cmd.m_Indices[t + 1], c = cmd.m_Indices[t + 2];
            if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
            m_UiIdx.insert(m_UiIdx.end(), {base + static_cast<std::uint32_t>(a), base + static_cast<std::uint32_t>(b),
                                           base + static_cast<std::uint32_t>(c)});
          }
          r.m_Count = m_UiIdx.size() - r.m_First;
          break;
        }
        case DrawCommand::Kind::Text: {
          const AtlasEntry* e = TextEntry(cmd);
          // The range stays empty, so DrawUi skips the command.
          if (!e) break;
          // The position is the run's top left corner with y pointing up, so the quad hangs down
          // from y1. Rounding to whole pixels lets the nearest filter copy atlas pixels one to
          // one.
          const float x0 = std::round(cmd.m_Position.x), y1 = std::round(cmd.m_Position.y);
          const float x1 = x0 + static_cast<float>(e->m_W), y0 = y1 - static_cast<float>(e->m_H);
          const float s = 1.0f / kAtlasSize;
          const float u0 = static_cast<float>(e->m_X) * s, u1 = static_cast<float>(e->m_X + e->m_W) * s;
          // Atlas rows start at the top of the run, so the smaller v goes with the upper edge y1.
          const float vTop = static_cast<float>(e->m_Y) * s, vBottom = static_cast<float>(e->m_Y + e->m_H) * s;
          const std::uint32_t base = static_cast<std::uint32_t>(m_UiVerts.size() / 8);
          PushUi({x0, y0}, cmd.m_Color, {u0, vBottom});
          PushUi({x1, y0}, cmd.m_Color, {u1, vBottom});
          PushUi({x1, y1}, cmd.m_Color, {u1, vTop});
          PushUi({x0, y1}, cmd.m_Color, {u0, vTop});
          r.m_First = m_UiIdx.size();
          // Two triangles over the four corners just pushed, sharing the diagonal from corner 0 to
          // corner 2.
          m_UiIdx.insert(m_UiIdx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
          r.m_Count = 6;
          break;
        }
        default:
          break;
      }
    }
  }

  // Each vertex array is bound before its index buffer, because GL stores the index buffer binding
  // in the vertex array. With another one bound, the call would change that one's indices.
  // BufferData replaces the whole store, so nothing of the last frame remains.
  void Upload() {
    gl.BindVertexArray(m_MeshVao);
    gl.BindBuffer(GL_ARRAY_BUFFER, m_MeshVbo);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_MeshVerts.size() * sizeof(float)), m_MeshVerts.data(), GL_STREAM_DRAW);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_MeshEbo);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_MeshIdx.size() * sizeof(std::uint32_t)), m_MeshIdx.data(),
                  GL_STREAM_DRAW);
    gl.BindVertexArray(m_UiVao);
    gl.BindBuffer(GL_ARRAY_BUFFER, m_UiVbo);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_UiVerts.size() * sizeof(float)), m_UiVerts.data(), GL_STREAM_DRAW);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_UiEbo);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_UiIdx.size() * sizeof(std::uint32_t)), m_UiIdx.data(),
                  GL_STREAM_DRAW);
  }

  // Skips uniforms the program lacks. The matrix goes over in its memory order, as transposing is
  // off.
  static void Matrix(Api& gl, GLint loc, const Mat4& m) {
    if (loc >= 0) gl.UniformMatrix4fv(loc, 1, GL_FALSE, &m.m[0][0]);
  }
  static void ColorUniform(Api& gl, GLint loc, Color c) {
    if (loc >= 0) gl.Uniform4f(loc, c.r, c.g, c.b, c.a);
  }

  // Rounds the edges rather than the size, so neighbours meet without gap or overlap: x 10.5 with
  // width 5 covers 11 to 16, and a clip starting at 15.5 begins at 16. A negative size, which GL
  // rejects, becomes 0.
  void Scissor(const Rect& clip) {
    const int x0 = static_cast<int>(std::floor(clip.x + 0.5f)), y0 = static_cast<int>(std::floor(clip.y + 0.5f));
    const int x1 = static_cast<int>(std::floor(clip.XMax() + 0.5f)), y1 = static_cast<int>(std::floor(clip.YMax() + 0.5f));
    gl.Scissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
  }

  // Straight alpha for colour; the alpha channel adds up, so render textures keep coverage.
  void BlendAlpha() {
    // Alpha 0.5 drawn over alpha 0.5 leaves 0.5 + 0.5 * 0.5 = 0.75.
    gl.Enable(GL_BLEND);
    gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  }
  // Adds the colour weighted by its alpha and leaves the target's alpha as it was, so a glow does
  // not raise a render texture's coverage.
  void BlendAdd() {
    gl.Enable(GL_BLEND);
    gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
  }

  // Draws like batches in a row as one: `r` spans their indices.
  void DrawMesh(const MeshDraw& m, const Range& r) {
    if (r.m_Count == 0) return;
    const ShaderBlend blend = static_cast<ShaderBlend>(m.m_Blend);
    // The same test as in Gather, which wrote zero normals when it fails. The outline pass depends
    // on it, as the hull is pushed out from the body.
    const bool hasNormals = m.m_Geometry->m_Normals.size() == m.m_Geometry->m_Positions.size();
    gl.BindVertexArray(m_MeshVao);
    // With an index buffer bound, GL takes this pointer as a byte offset into it: index 6 lies at
    // byte 24.
    const void* offset = reinterpret_cast<const void*>(r.m_First * sizeof(std::uint32_t));
    const GLsizei count = static_cast<GLsizei>(r.m_Count);
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_LEQUAL);
    // The planar shadow: once per pixel (the stencil), over the ground it falls on.
    if (m.m_CastsShadow) {
      SetMeshUniforms(m_MeshShadow, m, hasNormals, 2);
      gl.Disable(GL_CULL_FACE);
      // The shadow tests depth but does not write it, so what is drawn later is not hidden by it.
      gl.DepthMask(GL_FALSE);
      BlendAlpha();
      gl.Enable(GL_STENCIL_TEST);
      gl.StencilMask(0xFF);
      // The first fragment on a pixel finds 0 and raises it to 1; later ones fail the test, so
      // overlapping triangles do not darken the shadow twice. The mark stays until a clear of
      // depth and stencil.
      gl.StencilFunc(GL_EQUAL, 0, 0xFF);
      gl.StencilOp(GL_KEEP, GL_KEEP, GL_INCR);
      gl.Enable(GL_POLYGON_OFFSET_FILL);
      // Pulls the shadow towards the viewer, as it lies in the plane of the ground and would
      // flicker against it.
      gl.PolygonOffset(-1, -4);
      gl.DrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, offset);
      gl.Disable(GL_POLYGON_OFFSET_FILL);
      gl.Disable(GL_STENCIL_TEST);
    }
    Program& p = blend == ShaderBlend::Cutout ? m_MeshCutout : m_Mesh;
    // The outline: the hull's back faces, pushed out, behind the body.
    if (m.m_Outline > 0 && !m.m_TwoSided && hasNormals) {
      // Uses the body's program with uPass 1, so a cutout material has its outline drawn by the
      // cutout variant.
      SetMeshUniforms(p, m, hasNormals, 1);
      gl.Enable(GL_CULL_FACE);
      gl.CullFace(GL_FRONT);
      gl.DepthMask(GL_TRUE);
      if (m.m_OutlineColor.a < 1) BlendAlpha();
      else gl.Disable(GL_BLEND);
      gl.DrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, offset);
    }
    // Sets the uniforms again because uPass differs, and after a shadow the program may differ
    // too.
    SetMeshUniforms(p, m, hasNormals, 0);
    if (m.m_TwoSided) {
      gl.Disable(GL_CULL_FACE);
    } else {
      gl.Enable(GL_CULL_FACE);
      gl.CullFace(GL_BACK);
    }
    // An opaque material with alpha below 1 is blended further down but still writes depth.
    const bool writesDepth = blend == ShaderBlend::Opaque || blend == ShaderBlend::Cutout;
    gl.DepthMask(writesDepth ? GL_TRUE : GL_FALSE);
    if (blend == ShaderBlend::Additive) BlendAdd();
    else if (blend == ShaderBlend::Alpha || m.m_Color.a < 1) BlendAlpha();
    else gl.Disable(GL_BLEND);
    gl.DrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, offset);
    // Turns depth writes back on, since the mask also applies to clears and to the next draw.
    gl.DepthMask(GL_TRUE);
  }

  // Binds the program and sends all values of one draw. `pass` is 0 for the body, 1 for the
  // outline and 2 for the planar shadow. A value that gets added here and can differ between draws
  // also belongs in Mergeable, or merged draws would take it from the first one.
  void SetMeshUniforms(Program& p, const MeshDraw& m, bool hasNormals, int pass) {
    gl.UseProgram(p.m_Id);
    const Rect vp = m.m_Viewport;
    gl.Viewport(static_cast<GLint>(std::lround(vp.x)), static_cast<GLint>(std::lround(vp.y)),
                static_cast<GLsizei>(std::lround(vp.w)), static_cast<GLsizei>(std::lround(vp.h)));
    Matrix(gl, Uniform(p, "uView"), m.m_View);
    Matrix(gl, Uniform(p, "uProjection"), m.m_Projection);
    // At least 1 each way, so an empty viewport does not put a zero size into the shader.
    gl.Uniform2f(Uniform(p, "uViewportSize"), std::max(1.0f, vp.w), std::max(1.0f, vp.h));
    gl.Uniform3f(Uniform(p, "uEye"), m.m_Eye.x, m.m_Eye.y, m.m_Eye.z);
    gl.Uniform3f(Uniform(p, "uViewForward"), m.m_Forward.x, m.m_Forward.y, m.m_Forward.z);
    gl.Uniform1i(Uniform(p, "uOrthographic"), m.m_Orthographic ? 1 : 0);
    gl.Uniform1i(Uniform(p, "uLighting"), m.m_Lighting);
    gl.Uniform1i(Uniform(p, "uLit"), m.m_Lit ? 1 : 0);
    gl.Uniform1i(Uniform(p, "uHasNormals"), hasNormals ? 1 : 0);
    gl.Uniform1i(Uniform(p, "uHasTexture"), m.m_Texture ? 1 : 0);
    // White, since Gather has already multiplied the material's colour into the vertices and it
    // would otherwise count twice.
    ColorUniform(gl, Uniform(p, "_Color"), Color::White());  // in the vertices
    ColorUniform(gl, Uniform(p, "_OutlineColor"), m.m_OutlineColor);
    ColorUniform(gl, Uniform(p, "_RimColor"), m.m_RimColor);
    gl.Uniform1f(Uniform(p, "_RimPower"), m.m_RimPower);
    gl.Uniform1f(Uniform(p, "_Cutoff"), m.m_Cutoff);
    gl.Uniform1f(Uniform(p, "_Outline"), m.m_Outline);
    gl.Uniform1f(Uniform(p, "_Shadow_Sink"), m.m_ShadowSink);
    gl.Uniform3f(Uniform(p, "_LightingToon_LightDir"), m.m_ToLight.x, m.m_ToLight.y, m.m_ToLight.z);
    Matrix(gl, Uniform(p, "_ShadowProjector"), m.m_ShadowProjector);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, TextureOf(m.m_Texture));
    gl.Uniform1i(Uniform(p, "uPass"), pass);
  }

  // `textureMode` is 0 for plain colour, 1 for a texture and 2 for text from the atlas. `cmd` may
  // be the first of several merged commands, with `r` covering them all.
  void DrawUi(const DrawCommand& cmd, const Range& r, const Fbo& target, int textureMode, GLuint texture) {
    if (r.m_Count == 0) return;
    Program& p = m_Ui;
    gl.UseProgram(p.m_Id);
    gl.BindVertexArray(m_UiVao);
    gl.Viewport(0, 0, target.m_Width, target.m_Height);
    gl.Uniform2f(Uniform(p, "uTargetSize"), static_cast<float>(target.m_Width), static_cast<float>(target.m_Height));
    gl.Uniform1f(Uniform(p, "uDepth"), cmd.m_Depth >= 0 ? cmd.m_Depth : 0.0f);
    gl.Uniform1i(Uniform(p, "uTexture"), textureMode);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.Disable(GL_CULL_FACE);
    // A depth of 0 or more places the 2D draw within the scene, where nearer meshes hide it; a
    // negative depth means on top of everything drawn so far.
    if (cmd.m_Depth >= 0) {
      gl.Enable(GL_DEPTH_TEST);
      gl.DepthFunc(GL_LEQUAL);
    } else {
      gl.Disable(GL_DEPTH_TEST);
    }
    gl.DepthMask(GL_FALSE);
    // Blending is switched off for opaque plain triangles, where it would give the same colour at
    // more cost.
    if (cmd.m_Additive) BlendAdd();
    else if (r.m_Opaque && textureMode == 0) gl.Disable(GL_BLEND);
    else BlendAlpha();
    gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(r.m_Count), GL_UNSIGNED_INT,
                    reinterpret_cast<const void*>(r.m_First * sizeof(std::uint32_t)));
    gl.DepthMask(GL_TRUE);
  }

  // Gives the picture buffer for `level`, made again when the size differs. The pointer goes into
  // a vector, so a call with a higher level can invalidate it. Making the buffer changes the
  // framebuffer binding.
  Fbo* ImageFbo(std::size_t level, int w, int h) {
    if (m_Images.size() <= level) m_Images.resize(level + 1);
    Fbo& f = m_Images[level];
    if (f.m_Fbo && (f.m_Width != w || f.m_Height != h)) DropFbo(f);
    if (!f.m_Fbo) MakeFbo(f, w, h);
    return &f;
  }

  // An image shader without a program of its own falls back to the plain copy, so the picture
  // still appears.
  Program* BlitProgram(const std::string& shader) {
    auto it = m_Blits.find(shader);
    if (it == m_Blits.end()) it = m_Blits.find("");
    return it == m_Blits.end() ? nullptr : &it->second;
  }

  // Draws a camera's picture (the image texture) over `rect` of the target through the shader.
  void DrawImage(const Material& material, const Rect& rect, const Fbo& image, const Fbo& target) {
    Program* p = BlitProgram(material.Shader());
    if (!p) return;
    gl.BindFramebuffer(GL_FRAMEBUFFER, target.m_Fbo);
    gl.UseProgram(p->m_Id);
    gl.BindVertexArray(m_BlitVao);
    const GLint x = static_cast<GLint>(std::lround(rect.x)), y = static_cast<GLint>(std::lround(rect.y));
    const GLsizei w = static_cast<GLsizei>(std::lround(rect.w)), h = static_cast<GLsizei>(std::lround(rect.h));
    gl.Viewport(x, y, w, h);
    gl.Scissor(x, y, w, h);
    const float iw = static_cast<float>(image.m_Width), ih = static_cast<float>(image.m_Height);
    // The part of the copied picture that `rect` covers, as fractions: x 200 and width 400 in an
    // image 800 wide give 0.25 and 0.5.
    gl.Uniform4f(Uniform(*p, "uUvRect"), rect.x / iw, rect.y / ih, rect.w / iw, rect.h / ih);
    for (const auto& [name, v] : material.Floats())
      if (GLint loc = Uniform(*p, name); loc >= 0) gl.Uniform1f(loc, v);
    for (const auto& [name, c] : material.Colors()) ColorUniform(gl, Uniform(*p, name), c);
    // Depth goes to unit 1 and colour to unit 0, the units set in Link. Unit 0 comes last and
    // stays active, so later texture uploads do not bind over the depth unit.
    gl.ActiveTexture(GL_TEXTURE1);
    gl.BindTexture(GL_TEXTURE_2D, image.m_Depth);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, image.m_Color);
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_CULL_FACE);
    gl.Disable(GL_BLEND);
    // Three vertices without a vertex buffer; the core profile still wants a vertex array bound,
    // which is what the empty m_BlitVao is for.
    gl.DrawArrays(GL_TRIANGLES, 0, 3);
  }

  // Compares bytes, so 0 and -0 count as different; that costs a merge but does not change the
  // picture.
  static bool SameMatrix(const Mat4& a, const Mat4& b) { return std::memcmp(a.m, b.m, sizeof a.m) == 0; }

  // Whether `b` draws with exactly the state of `a` (so one draw call serves both).
  static bool Mergeable(const DrawCommand& a, const DrawCommand& b) {
    // Target, clip and depth are set once for a merged draw, so they have to agree for each kind.
    if (a.m_Kind != b.m_Kind || a.m_Target != b.m_Target || !(a.m_Clip == b.m_Clip) || a.m_Depth != b.m_Depth) return false;
    if (a.m_Kind == DrawCommand::Kind::Triangles) return a.m_Texture == b.m_Texture && a.m_Additive == b.m_Additive;
    if (a.m_Kind == DrawCommand::Kind::Text) return true;
    const MeshDraw& x = *a.m_Mesh;
    const MeshDraw& y = *b.m_Mesh;
    // The colours themselves may differ, as they lie in the vertices. Only whether alpha is below
    // 1 has to match, since that turns blending on: 0.5 and 0.8 merge, 0.5 and 1 do not.
    return x.m_Lighting == y.m_Lighting && x.m_Blend == y.m_Blend && x.m_Lit == y.m_Lit && x.m_TwoSided == y.m_TwoSided &&
           x.m_Texture == y.m_Texture && (x.m_Color.a < 1) == (y.m_Color.a < 1) && x.m_Outline == y.m_Outline &&
           x.m_OutlineColor == y.m_OutlineColor && x.m_CastsShadow == y.m_CastsShadow && x.m_ShadowSink == y.m_ShadowSink &&
           x.m_RimColor == y.m_RimColor && x.m_RimPower == y.m_RimPower && x.m_Cutoff == y.m_Cutoff &&
           x.m_Orthographic == y.m_Orthographic && x.m_ToLight == y.m_ToLight && x.m_Viewport == y.m_Viewport &&
           (x.m_Geometry->m_Normals.size() == x.m_Geometry->m_Positions.size()) ==
               (y.m_Geometry->m_Normals.size() == y.m_Geometry->m_Positions.size()) &&
           SameMatrix(x.m_View, y.m_View) && SameMatrix(x.m_Projection, y.m_Projection) &&
           SameMatrix(x.m_ShadowProjector, y.m_ShadowProjector);
  }

  // Walks the commands in order, since later ones draw over earlier ones. `ranges` has to come
  // from the Gather of this same frame, after its Upload.
  void Execute(const DrawList& frame, const std::vector<Range>& ranges) {
    const RenderTexture* bound = nullptr;
    Fbo* target = &m_Screen;
    gl.BindFramebuffer(GL_FRAMEBUFFER, m_Screen.m_Fbo);
    gl.Enable(GL_SCISSOR_TEST);
    // Clockwise triangles count as front faces; DrawMesh's culling for the body and the outline
    // builds on it.
    gl.FrontFace(GL_CW);
    for (std::size_t i = 0; i < frame.Commands().size(); ++i) {
      const DrawCommand& cmd = frame.Commands()[i];
      // Binds a framebuffer only when the target changes, so a row of commands on one target costs
      // a single bind.
      if (cmd.m_Target.get() != bound || (cmd.m_Target == nullptr && target != &m_Screen)) {
        bound = cmd.m_Target.get();
        target = TargetOf(cmd.m_Target);
        gl.BindFramebuffer(GL_FRAMEBUFFER, target->m_Fbo);
      }
      Fbo* into = target;
      // An empty clip shows nothing, so the command is skipped before it touches GL state.
      if (cmd.m_Clip.w <= 0 || cmd.m_Clip.h <= 0) continue;
      Scissor(cmd.m_Clip);
      switch (cmd.m_Kind) {
        case DrawCommand::Kind::Clear: {
          GLbitfield bits = 0;
          if (cmd.m_ClearColor) {
            // The masks are opened for what is cleared, because glClear leaves masked channels,
            // depth and stencil bits untouched.
            gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            gl.ClearColor(cmd.m_Color.r, cmd.m_Color.g, cmd.m_Color.b, cmd.m_Color.a);
            bits |= GL_COLOR_BUFFER_BIT;
          }
          if (cmd.m_ClearDepth) {
            gl.DepthMask(GL_TRUE);
            gl.StencilMask(0xFF);
            gl.ClearDepth(1);
            gl.ClearStencil(0);
            bits |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
          }
          // A clear of the whole target goes unscissored: drivers clear that without drawing.
          const bool whole = cmd.m_Clip.x <= 0 && cmd.m_Clip.y <= 0 && cmd.m_Clip.XMax() >= static_cast<float>(into->m_Width) &&
                             cmd.m_Clip.YMax() >= static_cast<float>(into->m_Height);
          if (whole) gl.Disable(GL_SCISSOR_TEST);
          gl.Clear(bits);
          if (whole) gl.Enable(GL_SCISSOR_TEST);
          break;
        }
        case DrawCommand::Kind::Mesh:
        case DrawCommand::Kind::Triangles:
        case DrawCommand::Kind::Text: {
          // Like commands in a row draw as one: their index runs follow each other.
          Range r = ranges[i];
          // Runs starting at 0 with 6 indices and at 6 with 12 merge into one of 18. A range that
          // starts elsewhere ends the row, and so does a difference in state.
          while (i + 1 < frame.Commands().size() && ranges[i + 1].m_First == r.m_First + r.m_Count &&
                 Mergeable(cmd, frame.Commands()[i + 1])) {
            ++i;
            r.m_Count += ranges[i].m_Count;
            r.m_Opaque = r.m_Opaque && ranges[i].m_Opaque;
          }
          if (cmd.m_Kind == DrawCommand::Kind::Mesh) DrawMesh(*cmd.m_Mesh, r);
          else if (cmd.m_Kind == DrawCommand::Kind::Triangles) DrawUi(cmd, r, *into, cmd.m_Texture ? 1 : 0, TextureOf(cmd.m_Texture));
          else DrawUi(cmd, r, *into, 2, m_Atlas);
          break;
        }
        case DrawCommand::Kind::Image: {
          // The picture so far (colour and depth) is copied aside, then drawn back through
          // the material's shader.
          Fbo* image = ImageFbo(0, into->m_Width, into->m_Height);
          const GLint x0 = static_cast<GLint>(std::lround(cmd.m_Clip.x)), y0 = static_cast<GLint>(std::lround(cmd.m_Clip.y));
          const GLint x1 = static_cast<GLint>(std::lround(cmd.m_Clip.XMax())), y1 = static_cast<GLint>(std::lround(cmd.m_Clip.YMax()));
          // The copy comes after ImageFbo, which may have bound a new framebuffer. Reading and
          // writing the same texture in one draw is undefined in GL, hence the detour over a
          // second buffer.
          gl.BindFramebuffer(GL_READ_FRAMEBUFFER, into->m_Fbo);
          gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, image->m_Fbo);
          // A blit obeys the scissor too; the rectangle given to it already limits the copy to the
          // clip.
          gl.Disable(GL_SCISSOR_TEST);
          // Copying depth and stencil needs the nearest filter and equal formats; both
          // framebuffers come from MakeFbo, so the formats match.
          gl.BlitFramebuffer(x0, y0, x1, y1, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT,
                             GL_NEAREST);
          gl.Enable(GL_SCISSOR_TEST);
          if (cmd.m_Material) DrawImage(*cmd.m_Material, cmd.m_Clip, *image, *into);
          // The blit left different framebuffers bound for reading and drawing; this joins them
          // again on the target, even when no material drew.
          gl.BindFramebuffer(GL_FRAMEBUFFER, into->m_Fbo);
          break;
        }
      }
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, m_Screen.m_Fbo);
  }
};

// Needs the GL context already current, as the lookup and the first GL calls come before any
// m_MakeCurrent. On failure it returns null with the reason in `error`, and the destructors free
// what was made so far.
std::shared_ptr<GlRenderBackend> GlRenderBackend::Create(Vec2 size, const Options& options, std::string& error) {
  std::shared_ptr<GlRenderBackend> b(new GlRenderBackend());
  b->m_Impl = std::make_unique<Impl>();
  Impl& d = *b->m_Impl;
  d.m_Options = options;
  std::string missing;
  if (!options.m_Lookup || !d.gl.Load(options.m_Lookup, missing)) {
    error = "OpenGL lacks " + (missing.empty() ? std::string("a function lookup") : missing);
    // Empties a table that may be half filled, so that Release does not call through a null
    // pointer.
    d.gl = {};
    return nullptr;
  }
  GLint major = 0, minor = 0, mask = 0;
  d.gl.GetIntegerv(GL_MAJOR_VERSION, &major);
  d.gl.GetIntegerv(GL_MINOR_VERSION, &minor);
  d.gl.GetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
  // 3.2 is refused, 3.3 and 4.0 pass.
  if (major < 3 || (major == 3 && minor < 3)) {
    error = "OpenGL " + std::to_string(major) + "." + std::to_string(minor) + " is below 3.3";
    d.gl = {};
    return nullptr;
  }
  auto str = [&](GLenum e) {
    const GLubyte* s = d.gl.GetString(e);
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
  };
  b->m_Description = str(GL_RENDERER) + " | " + str(GL_VERSION);
  // One pair of mesh files gives three programs: the defines select the cutout and shadow variants
  // when compiling. The chain stops at the first failure, so `error` names that one.
  if (!d.Link(d.m_Mesh, "mesh.vert", "mesh.frag", error) ||
      !d.Link(d.m_MeshCutout, "mesh.vert", "mesh.frag", error, "#define QEL_CUTOUT") ||
      !d.Link(d.m_MeshShadow, "mesh.vert", "mesh.frag", error, "#define QEL_SHADOW") ||
      !d.Link(d.m_Ui, "ui.vert", "ui.frag", error))
    return nullptr;
  const std::pair<const char*, const char*> blits[] = {{"", "copy.frag"},
                                                        {"Custom/GrayEffect", "gray.frag"},
                                                        {"Custom/GroundScreenShot", "ground.frag"},
                                                        {"Hidden/DepthView", "depthview.frag"}};
  // The names match those in ShaderLibrary, since DrawImage looks programs up by the material's
  // shader name.
  for (const auto& [name, frag] : blits)
    if (!d.Link(d.m_Blits[name], "blit.vert", frag, error)) return nullptr;

  Api& gl = d.gl;
  gl.GenVertexArrays(1, &d.m_MeshVao);
  gl.GenBuffers(1, &d.m_MeshVbo);
  gl.GenBuffers(1, &d.m_MeshEbo);
  gl.BindVertexArray(d.m_MeshVao);
  gl.BindBuffer(GL_ARRAY_BUFFER, d.m_MeshVbo);
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.m_MeshEbo);
  // Mesh vertices are 12 floats, 48 bytes: position at float 0, normal at 3, colour at 6,
  // coordinate at 10. Gather writes them in this order, so the two have to change together.
  const GLsizei meshStride = 12 * sizeof(float);
  gl.EnableVertexAttribArray(0);
  gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, meshStride, reinterpret_cast<const void*>(0));
  gl.EnableVertexAttribArray(1);
  gl.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, meshStride, reinterpret_cast<const void*>(3 * sizeof(float)));
  gl.EnableVertexAttribArray(2);
  gl.VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, meshStride, reinterpret_cast<const void*>(6 * sizeof(float)));
  gl.EnableVertexAttribArray(3);
  gl.VertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, meshStride, reinterpret_cast<const void*>(10 * sizeof(float)));
  gl.GenVertexArrays(1, &d.m_UiVao);
  gl.GenBuffers(1, &d.m_UiVbo);
  gl.GenBuffers(1, &d.m_UiEbo);
  gl.BindVertexArray(d.m_UiVao);
  gl.BindBuffer(GL_ARRAY_BUFFER, d.m_UiVbo);
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.m_UiEbo);
  // 2D vertices are 8 floats, 32 bytes: position at float 0, colour at 2, coordinate at 6, as
  // PushUi writes them.
  const GLsizei uiStride = 8 * sizeof(float);
  gl.EnableVertexAttribArray(0);
  gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, uiStride, reinterpret_cast<const void*>(0));
  gl.EnableVertexAttribArray(1);
  gl.VertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, uiStride, reinterpret_cast<const void*>(2 * sizeof(float)));
  gl.EnableVertexAttribArray(2);
  gl.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, uiStride, reinterpret_cast<const void*>(6 * sizeof(float)));
  gl.GenVertexArrays(1, &d.m_BlitVao);
  // Unbinds, so that later buffer calls do not alter the last vertex array by accident.
  gl.BindVertexArray(0);
  const std::uint8_t white[4] = {255, 255, 255, 255};
  d.m_White = d.MakeTexture(GL_RGBA8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, white, GL_NEAREST);
  // One channel of coverage with the nearest filter, so neighbouring runs do not bleed into each
  // other.
  d.m_Atlas = d.MakeTexture(GL_R8, kAtlasSize, kAtlasSize, GL_RED, GL_UNSIGNED_BYTE, nullptr, GL_NEAREST);
  b->SetSize(size);
  if (!d.m_Screen.m_Fbo) {
    error = "OpenGL cannot make the screen's framebuffer";
    return nullptr;
  }
  return b;
}

// Runs before m_Impl is destroyed, whose destructor deletes GL objects and needs this context
// current.
GlRenderBackend::~GlRenderBackend() {
  if (m_Impl && m_Impl->m_Options.m_MakeCurrent) m_Impl->m_Options.m_MakeCurrent();
}

// Makes the screen framebuffer anew when the rounded size changes; its picture is then lost until
// the next Present. Sizes below 1 become 1, while m_Size keeps the value as given.
void GlRenderBackend::SetSize(Vec2 size) {
  m_Size = size;
  Impl& d = *m_Impl;
  if (d.m_Options.m_MakeCurrent) d.m_Options.m_MakeCurrent();
  const int w = std::max(1, static_cast<int>(std::lround(size.x))), h = std::max(1, static_cast<int>(std::lround(size.y)));
  if (d.m_Screen.m_Fbo && d.m_Screen.m_Width == w && d.m_Screen.m_Height == h) return;
  d.DropFbo(d.m_Screen);
  if (!d.MakeFbo(d.m_Screen, w, h)) Log::Error("OpenGL cannot make the screen's framebuffer");
}

// Without metrics it estimates half the size for each byte and 1.2 times the size for the height:
// "abc" at size 20 gives 30 by 24.
Vec2 GlRenderBackend::MeasureText(const std::string& font, float size, const std::string& text) const {
  if (m_Impl->m_Options.m_Metrics) return m_Impl->m_Options.m_Metrics->MeasureText(font, size, text);
  return {0.5f * size * static_cast<float>(text.size()), text.empty() ? 0.0f : 1.2f * size};
}

// Draws one frame: gather, upload, clear, execute, sweep. The order matters, as drawing reads the
// uploaded buffers and the sweep may free textures that the draws before it used.
void GlRenderBackend::Present(const DrawList& frame) {
  Impl& d = *m_Impl;
  if (d.m_Options.m_MakeCurrent) d.m_Options.m_MakeCurrent();
  Api& gl = d.gl;
  std::vector<Range> ranges;
  d.Gather(frame, ranges);
  if (d.m_AtlasFull) {  // once per frame at most: start the atlas afresh with this frame's runs
    d.ResetAtlas();
    // Starts over with empty arrays, so no coordinates from the old atlas layout survive. Runs
    // that still do not fit are left out of this frame.
    d.Gather(frame, ranges);
  }
  d.Upload();
  gl.BindFramebuffer(GL_FRAMEBUFFER, d.m_Screen.m_Fbo);
  // Opens the scissor and the masks so that the clear reaches the whole screen, whatever the last
  // frame left set.
  gl.Disable(GL_SCISSOR_TEST);
  gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl.DepthMask(GL_TRUE);
  gl.StencilMask(0xFF);
  gl.ClearColor(0, 0, 0, 1);
  gl.ClearDepth(1);
  gl.ClearStencil(0);
  gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  d.Execute(frame, ranges);
  d.Sweep();
  if (d.m_Options.m_ToWindow) {
    // The scissor would otherwise cut the copy to the last command's clip.
    gl.Disable(GL_SCISSOR_TEST);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, d.m_Screen.m_Fbo);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl.BlitFramebuffer(0, 0, d.m_Screen.m_Width, d.m_Screen.m_Height, 0, 0, d.m_Screen.m_Width, d.m_Screen.m_Height,
                       GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (d.m_KeepWindowFrame) {
      const int w = d.m_Screen.m_Width, h = d.m_Screen.m_Height;
      std::vector<std::uint8_t> up(static_cast<std::size_t>(w) * h * 4);
      // Reads the window's own buffer before the swap, as its content is undefined afterwards.
      gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
      gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
      gl.ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, up.data());
      d.m_WindowFrame.resize(up.size());
      // GL hands out rows from the bottom up; the loop reverses them, so of 3 rows, row 0 comes
      // from row 2.
      const std::size_t row = static_cast<std::size_t>(w) * 4;
      for (int y = 0; y < h; ++y)
        std::memcpy(&d.m_WindowFrame[static_cast<std::size_t>(y) * row], &up[static_cast<std::size_t>(h - 1 - y) * row], row);
      for (std::size_t i = 3; i < d.m_WindowFrame.size(); i += 4) d.m_WindowFrame[i] = 255;
      d.m_WindowWidth = w;
      d.m_WindowHeight = h;
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, d.m_Screen.m_Fbo);
    if (d.m_Options.m_Swap) d.m_Options.m_Swap();
  }
}

void GlRenderBackend::Finish() {
  if (m_Impl->m_Options.m_MakeCurrent) m_Impl->m_Options.m_MakeCurrent();
  m_Impl->gl.Finish();
}

// Frames are kept from the next Present to a window on. Switching it off also drops the stored
// frame, after which WindowPixels returns false.
void GlRenderBackend::SetKeepWindowFrame(bool keep) {
  m_Impl->m_KeepWindowFrame = keep;
  if (!keep) m_Impl->m_WindowFrame.clear();
}

// Copies the stored frame without a GL call, so the context need not be current. Without a stored
// frame it returns false and leaves the arguments alone.
bool GlRenderBackend::WindowPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) const {
  if (m_Impl->m_WindowFrame.empty()) return false;
  rgba = m_Impl->m_WindowFrame;
  width = m_Impl->m_WindowWidth;
  height = m_Impl->m_WindowHeight;
  return true;
}

// Reads the screen framebuffer back as RGBA with the top row first, and works without a window. GL
// waits here until the drawing is done, so it is slow to call each frame.
bool GlRenderBackend::ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) {
  Impl& d = *m_Impl;
  if (!d.m_Screen.m_Fbo) return false;
  if (d.m_Options.m_MakeCurrent) d.m_Options.m_MakeCurrent();
  width = d.m_Screen.m_Width;
  height = d.m_Screen.m_Height;
  std::vector<std::uint8_t> up(static_cast<std::size_t>(width) * height * 4);
  d.gl.BindFramebuffer(GL_READ_FRAMEBUFFER, d.m_Screen.m_Fbo);
  d.gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
  d.gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, up.data());
  rgba.resize(up.size());
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < height; ++y)
    std::memcpy(&rgba[static_cast<std::size_t>(y) * row], &up[static_cast<std::size_t>(height - 1 - y) * row], row);
  // A screen is opaque, whatever alpha its drawing left behind.
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  // GetError reports errors recorded since it was last asked, not just those of this read. `rgba`
  // is already filled by then.
  return d.gl.GetError() == GL_NO_ERROR;
}

}  // namespace plat::gl
