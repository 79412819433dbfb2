// EGL display and context set-up for headless drawing.
#include "platform/render/gl/EglContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>
#include <mutex>

namespace plat::gl {

namespace {
// Finds an EGL display that needs no window system and makes OpenGL 3.3 core contexts on it. The
// display is shared by the process and set up on first use, while each EglContext owns one context
// and destroys it. Create checks what the display offers before it makes the context, leaves the
// new context current on the calling thread and reports a failure as text.
bool HasExtension(const char* list, const char* name) {
  if (!list) return false;
  const std::size_t n = std::strlen(name);
  // A hit counts only as a whole word: "EGL_EXT_platform" is not found in
  // "EGL_EXT_platform_device", since the character after it is no space or end.
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  return false;
}

// For EGL error codes: 12291 gives "0x3003".
std::string Hex(EGLint v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04x", static_cast<unsigned>(v));
  return buf;
}

// One display for the process, initialised once and kept (EGL counts no references, so
// terminating it while another context of the process lives would break that one).
EGLDisplay SharedDisplay(std::string& error) {
  static std::once_flag once;
  static EGLDisplay display = EGL_NO_DISPLAY;
  static std::string failure;
  // A failed attempt also uses up the flag, so later calls report the same failure without trying
  // again.
  std::call_once(once, [] {
    // Without client extension support this is null, which HasExtension takes as an empty list.
    const char* clientExt = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
      failure = "EGL has no eglGetPlatformDisplayEXT";
      return;
    }
    EGLDisplay d = EGL_NO_DISPLAY;
    if (HasExtension(clientExt, "EGL_MESA_platform_surfaceless"))
      d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    // The second choice, tried when the surfaceless platform is absent or gave no display; it
    // takes the first device listed.
    if (d == EGL_NO_DISPLAY && HasExtension(clientExt, "EGL_EXT_platform_device")) {
      auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
      EGLDeviceEXT device;
      EGLint count = 0;
      if (queryDevices && queryDevices(1, &device, &count) && count > 0)
        d = getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, device, nullptr);
    }
    if (d == EGL_NO_DISPLAY) {
      failure = "EGL offers neither the surfaceless nor the device platform";
      return;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(d, &major, &minor)) {
      failure = "eglInitialize failed (" + Hex(eglGetError()) + ")";
      return;
    }
    // Set last, so a display that failed to initialise is never handed out.
    display = d;
  });
  if (display == EGL_NO_DISPLAY) error = failure;
  return display;
}
}  // namespace

std::unique_ptr<EglContext> EglContext::Create(std::string& error) {
  EGLDisplay d = SharedDisplay(error);
  if (d == EGL_NO_DISPLAY) return nullptr;
  const char* ext = eglQueryString(d, EGL_EXTENSIONS);
  // Required because MakeCurrent binds the context with no draw or read surface.
  if (!HasExtension(ext, "EGL_KHR_surfaceless_context")) {
    error = "EGL cannot make a context current without a surface";
    return nullptr;
  }
  // Selects the API that eglCreateContext below creates for, so it has to come first.
  if (!eglBindAPI(EGL_OPENGL_API)) {
    error = "EGL offers no desktop OpenGL";
    return nullptr;
  }
  // Stays null where contexts without a configuration are supported; otherwise one is chosen
  // below.
  EGLConfig config = nullptr;
  if (!HasExtension(ext, "EGL_KHR_no_config_context") && !HasExtension(ext, "EGL_MESA_configless_context")) {
    // The surface type is named because EGL would otherwise ask for window support, which a
    // headless display may lack.
    const EGLint want[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
    EGLint n = 0;
    if (!eglChooseConfig(d, want, &config, 1, &n) || n < 1) {
      error = "EGL has no OpenGL configuration";
      return nullptr;
    }
  }
  const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                            EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  EGLContext ctx = eglCreateContext(d, config, EGL_NO_CONTEXT, attribs);
  if (ctx == EGL_NO_CONTEXT) {
    error = "EGL cannot make an OpenGL 3.3 core context (" + Hex(eglGetError()) + ")";
    return nullptr;
  }
  std::unique_ptr<EglContext> out(new EglContext());
  out->m_Display = d;
  out->m_Context = ctx;
  // On failure `out` goes out of scope and its destructor destroys the context.
  if (!out->MakeCurrent()) {
    error = "EGL cannot make the context current (" + Hex(eglGetError()) + ")";
    return nullptr;
  }
  return out;
}

// Unbinds the context first if it is current here, as EGL puts off destroying a current context.
// The shared display stays initialised.
EglContext::~EglContext() {
  if (!m_Context) return;
  if (eglGetCurrentContext() == m_Context) eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(m_Display, m_Context);
  // Hands the thread's EGL state back, so a process that made contexts leaves nothing behind.
  eglReleaseThread();
}

bool EglContext::MakeCurrent() { return eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_Context) == EGL_TRUE; }

void* EglContext::Lookup(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

}  // namespace plat::gl
