// Test helper: an SDL app opened offscreen, and its frame's pixels.
#include "platform/sdl/tests/offscreen_support.h"

#include <algorithm>
#include <cstdlib>

namespace plat::sdltest {

bool OpenOffscreen(SdlApp& app, Engine& engine, int width, int height, SdlApp::Renderer renderer) {
  // Replaces any driver already set, and stays in the environment for the rest of the process.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlApp::Options o;
  o.m_Width = width;
  o.m_Height = height;
  o.m_Offscreen = true;
  o.m_Audio = false;
  o.m_Renderer = renderer;
  return app.Open(engine, o);
}

bool Rgb::Near(Rgb o, int tolerance) const {
  // Strict on each channel: a difference equal to the tolerance fails, so tolerance 0 matches
  // nothing, not even the same colour.
  return std::abs(r - o.r) < tolerance && std::abs(g - o.g) < tolerance && std::abs(b - o.b) < tolerance;
}

bool Frame::Read(SdlApp& app) { return app.ReadFrame(m_Pixels, m_Width, m_Height); }

Rgb Frame::At(float fx, float fy) const {
  // An empty frame reads as black; clamping to an upper bound of -1 would be undefined.
  if (m_Width <= 0 || m_Height <= 0) return {};
  const int x = std::clamp(static_cast<int>(fx), 0, m_Width - 1);
  // Rows are stored top-down, so y is turned over: at height 48, fy 4 reads row 43.
  const int y = std::clamp(m_Height - 1 - static_cast<int>(fy), 0, m_Height - 1);
  const std::uint8_t* p = &m_Pixels[(static_cast<std::size_t>(y) * m_Width + x) * 4];
  return {p[0], p[1], p[2]};
}

}  // namespace plat::sdltest
