// A headless OpenGL 3.3 core context through EGL, without a window or a display: Mesa's
// surfaceless platform (or the first EGL device), drawing into framebuffer objects only. On a
// machine without a GPU Mesa draws with its software rasteriser (llvmpipe).
#pragma once
#include <memory>
#include <string>

namespace plat::gl {

class EglContext {
 public:
  // None, with the reason in `error`, when no such context can be made.
  static std::unique_ptr<EglContext> Create(std::string& error);
  ~EglContext();
  EglContext(const EglContext&) = delete;
  EglContext& operator=(const EglContext&) = delete;
  bool MakeCurrent();
  static void* Lookup(const char* name);

 private:
  EglContext() = default;
  void* m_Display = nullptr;
  void* m_Context = nullptr;
};

}  // namespace plat::gl
