// Test helper: an SDL app opened offscreen (no sound), with OpenGL or the software renderer,
// and the pixels of its last frame.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/scene/Engine.h"
#include "platform/sdl/SdlApp.h"

namespace plat::sdltest {

// Opens `app` offscreen at the size; false with the reason in app.Error(). An OpenGL app that
// cannot make its context fails rather than falling back.
bool OpenOffscreen(SdlApp& app, Engine& engine, int width, int height,
                   SdlApp::Renderer renderer = SdlApp::Renderer::Auto);

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool Near(Rgb o, int tolerance = 40) const;
};

// The last frame's pixels, read back from the app.
struct Frame {
  int m_Width = 0, m_Height = 0;
  std::vector<std::uint8_t> m_Pixels;  // RGBA, rows top-down
  bool Read(SdlApp& app);
  // x from the left, y from the bottom (the engine's pixels), clamped into the frame.
  Rgb At(float x, float y) const;
  Rgb At(Vec2 p) const { return At(p.x, p.y); }
};

}  // namespace plat::sdltest
