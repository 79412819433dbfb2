// Test helper: an SDL app opened offscreen.
#include "platform/sdl/tests/offscreen_support.h"

#include <cstdlib>

namespace plat::sdltest {

bool OpenOffscreen(SdlApp& app, Engine& engine, int width, int height) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlApp::Options o;
  o.m_Width = width;
  o.m_Height = height;
  o.m_Offscreen = true;
  o.m_Audio = false;
  return app.Open(engine, o);
}

}  // namespace plat::sdltest
