// The SDL2 front end: a window (or an offscreen picture when there is no display) drawn with
// OpenGL 3.3 (the window's context, or a headless EGL context offscreen) and, where no such
// context can be made, the software render backend that draws the frame's draw list with
// SDL_RenderGeometry and SDL2_ttf onto a software surface; the
// SDL2_mixer audio backend, the device backend (web pages, screen sleep, clipboard), SDL events
// turned into input events, and PNG screenshots.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/Device.h"
#include "platform/audio/Audio.h"
#include "platform/render/RenderWorld.h"
#include "platform/scene/Input.h"

union SDL_Event;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Window;

namespace plat {

class Engine;
namespace gl {
class EglContext;
class GlRenderBackend;
}  // namespace gl
class SdlFonts;

// Writes RGBA8 pixels (rows top-down) as a PNG; false with a logged error on failure.
bool WritePng(const std::string& path, int width, int height, const std::uint8_t* rgba, int pitch);

// Maps SDL events onto the engine's input events: the mouse (left 0, right 1, middle 2; y up),
// touch fingers (SDL ids onto small reused ids), keys (escape and the back key are Key::Escape).
// Mouse events that SDL made from touches are dropped. Positions come out in pixels of the drawn
// screen (`screenSize`), origin bottom-left, y up: SDL's top-left window points are turned over
// and scaled by `pointScale` (pixels per window point, above 1 on a high-density screen).
class SdlEventMapper {
 public:
  // The application's background state a window event reports: focus lost or minimised is the
  // background (1), focus gained or restored the foreground (0); any other event -1.
  static int BackgroundOf(const SDL_Event& e);
  void Translate(const SDL_Event& e, InputQueue& queue, Vec2 screenSize, Vec2 pointScale = {1, 1});

 private:
  int FingerId(std::int64_t sdlFinger, bool create);
  std::map<std::int64_t, int> m_Fingers;
};

class SdlRenderBackend : public RenderBackend {
 public:
  SdlRenderBackend(SDL_Renderer* renderer, Vec2 size, std::string fontPath);
  ~SdlRenderBackend() override;
  void Present(const DrawList& frame) override;
  Vec2 MeasureText(const std::string& font, float size, const std::string& text) const override;
  void SetSize(Vec2 size) { m_Size = size; }
  bool PresentToScreen() const { return m_PresentToScreen; }
  void SetPresentToScreen(bool on) { m_PresentToScreen = on; }
  // While on, each frame presented to the window is read back from it right before it shows.
  void SetKeepWindowFrame(bool keep) {
    m_KeepWindowFrame = keep;
    if (!keep) m_WindowFrame.clear();
  }
  const std::vector<std::uint8_t>& WindowFrame() const { return m_WindowFrame; }  // RGBA rows top-down

 private:
  struct Impl;
  std::unique_ptr<Impl> m_Impl;
  Vec2 m_Size;
  bool m_PresentToScreen = true;
  bool m_KeepWindowFrame = false;
  std::vector<std::uint8_t> m_WindowFrame;
};

class SdlAudioBackend : public AudioBackend {
 public:
  SdlAudioBackend();
  ~SdlAudioBackend() override;
  bool IsOpen() const { return m_Open; }
  void Start(int voice, const AudioClip& clip, float gain, float pitch, bool loop) override;
  void Stop(int voice) override;
  void Pause(int voice) override;
  void Resume(int voice) override;
  void SetGain(int voice, float gain) override;

 private:
  struct Chunk;
  bool m_Open = false;
  std::map<std::uint64_t, std::shared_ptr<Chunk>> m_Chunks;  // by clip handle
  std::map<int, int> m_Channels;  // voice -> mixer channel
};

// The desktop: its system and machine as the model, the browser, the screensaver, the clipboard
// (kept in memory when there is no display).
class SdlDeviceBackend : public DeviceBackend {
 public:
  std::string Model() const override;
  DeviceType Type() const override { return DeviceType::Desktop; }
  bool OpenUrl(const std::string& url) override;
  void SetScreenSleep(bool allowed) override;
  std::string Clipboard() const override;
  void SetClipboard(const std::string& text) override;
  void SetCursorVisible(bool visible) override;

 private:
  std::string m_Clipboard;
};

class SdlApp {
 public:
  // Auto draws with OpenGL when a 3.3 core context can be made, else in software; the
  // environment's QEL_RENDERER ("opengl" or "software") chooses for Auto.
  enum class Renderer { Auto, OpenGL, Software };
  struct Options {
    int m_Width = 540, m_Height = 960;
    std::string m_Title = "Qel";
    bool m_Offscreen = false;  // no window and no display needed
    Renderer m_Renderer = Renderer::Auto;
    bool m_Audio = true;
    std::string m_FontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  };
  SdlApp();
  ~SdlApp();
  SdlApp(const SdlApp&) = delete;
  SdlApp& operator=(const SdlApp&) = delete;

  // Opens SDL and hooks the engine's render, audio and input to it. False (with the reason in
  // Error()) when SDL cannot start; the engine keeps its headless backends then.
  bool Open(Engine& engine, const Options& options);
  const std::string& Error() const { return m_Error; }
  // Reads pending SDL events into the engine's input queue; false once the window was closed.
  bool PumpEvents();
  // Steps the engine with real frame times until the window closes, the game quits (Device) or
  // `maxFrames` ran (when positive), pumping events before each frame and keeping to the
  // device's target frame rate.
  void Run(int maxFrames = 0);
  // Writes what the last frame drew.
  bool SaveScreenshot(const std::string& path);
  // The offscreen software surface (none in window mode and with OpenGL).
  SDL_Surface* Surface() const { return m_Surface; }
  // Draws with OpenGL (else with the software renderer).
  bool UsesOpenGL() const { return m_Gl != nullptr; }
  // What draws: "OpenGL: <renderer> | <version>" or "software".
  std::string RendererName() const;
  // Waits until the frames handed to the renderer are drawn (OpenGL may still be drawing them).
  void FinishFrame();
  // What the last frame drew, RGBA rows top-down.
  bool ReadFrame(std::vector<std::uint8_t>& rgba, int& width, int& height);
  // In window mode: from now on each frame is also read back from the window's own framebuffer
  // right before it shows there; ReadWindowFrame answers the last one (false offscreen, or
  // before a frame was drawn).
  void KeepWindowFrames(bool keep);
  bool ReadWindowFrame(std::vector<std::uint8_t>& rgba, int& width, int& height) const;
  // Whether the frames go to a window (else to an offscreen surface or context).
  bool HasWindow() const { return m_Window != nullptr; }
  // Receives text typed on the keyboard (UTF-8), e.g. the UI's event system.
  void SetTextInputHandler(std::function<void(const std::string&)> handler) { m_OnText = std::move(handler); }

 private:
  Engine* m_Engine = nullptr;
  SDL_Window* m_Window = nullptr;
  SDL_Renderer* m_Renderer = nullptr;
  SDL_Surface* m_Surface = nullptr;
  std::shared_ptr<SdlRenderBackend> m_Backend;
  std::shared_ptr<SdlFonts> m_Fonts;
  std::unique_ptr<gl::EglContext> m_Egl;
  void* m_GlContext = nullptr;  // the window's SDL_GLContext
  std::shared_ptr<gl::GlRenderBackend> m_Gl;
  bool OpenGl(const Options& options, std::string& error);
  SdlEventMapper m_Mapper;
  bool m_Quit = false;
  bool m_SdlStarted = false;
  bool m_TtfStarted = false;  // our own reference on the font library, given back on close
  std::string m_Error;
  Vec2 m_Size;
  std::function<void(const std::string&)> m_OnText;
};

}  // namespace plat
