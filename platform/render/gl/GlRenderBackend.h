// The OpenGL 3.3 core render backend: draws the frame's draw list with a depth buffer. 3D
// batches go through the mesh shader (unlit, Lambert, toon with its outline pass and planar
// shadow, rim light, alpha test) in the order the render world gives, opaque and cutout writing
// depth and the transparent ones only testing it; 2D triangles and text (from a text atlas)
// are drawn in pixels, at the depth of the canvas they belong to; render textures are
// framebuffer objects with colour and depth; a camera picture that an image effect reworks is
// drawn into a texture of its own and back through the effect's shader. The screen itself is a
// framebuffer object, shown on the window (when there is one) and read for screenshots.
// It needs a current context: `Create` checks the version and compiles the shaders.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/RenderWorld.h"

namespace plat::gl {

// A text run as coverage (one byte per pixel, rows top-down).
struct TextBitmap {
  int m_Width = 0, m_Height = 0;
  std::vector<std::uint8_t> m_Coverage;
};
using TextRasterizer = std::function<bool(const std::string& font, float size, const std::string& text, TextBitmap& out)>;

class GlRenderBackend : public RenderBackend {
 public:
  struct Options {
    std::filesystem::path m_ShaderDir;
    std::function<void*(const char*)> m_Lookup;  // the context's function lookup
    const TextMetrics* m_Metrics = nullptr;      // text measuring (none: a fixed advance)
    TextRasterizer m_Rasterize;                  // text drawing (none: no text)
    std::function<void()> m_Swap;                // shows the window's back buffer (none offscreen)
    std::function<void()> m_MakeCurrent;         // makes the backend's context current (none: it is)
    bool m_ToWindow = false;                     // copies each frame onto the default framebuffer
  };
  // None, with the reason in `error`, when the context is not OpenGL 3.3 core or a shader does
  // not compile (each compile error is logged with its file and line).
  static std::shared_ptr<GlRenderBackend> Create(Vec2 size, const Options& options, std::string& error);
  ~GlRenderBackend() override;

  void Present(const DrawList& frame) override;
  bool DrawsDepth() const override { return true; }
  Vec2 MeasureText(const std::string& font, float size, const std::string& text) const override;
  void SetSize(Vec2 size);
  Vec2 Size() const { return m_Size; }
  // Waits until everything handed to OpenGL so far is drawn (a frame timed offscreen, where no
  // swap waits for it).
  void Finish();
  // The last frame's pixels, rows top-down, RGBA.
  bool ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height);
  // While on, each frame drawn to a window is also read back from the window's own framebuffer
  // right before the swap (what the window then shows); WindowPixels answers the last one.
  void SetKeepWindowFrame(bool keep);
  bool WindowPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) const;
  // What the context says it is ("llvmpipe (LLVM ...) | 4.5 (Core Profile) Mesa ...").
  const std::string& Description() const { return m_Description; }

  struct Impl;

 private:
  GlRenderBackend() = default;
  std::unique_ptr<Impl> m_Impl;
  Vec2 m_Size;
  std::string m_Description;
};

// The folder the shaders are read from: $QEL_SHADER_DIR, else the one the build installs.
std::filesystem::path DefaultShaderDir();

}  // namespace plat::gl
