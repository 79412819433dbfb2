// Test helper: an SDL app opened offscreen (software surface, no sound) on an engine.
#pragma once
#include "platform/scene/Engine.h"
#include "platform/sdl/SdlApp.h"

namespace plat::sdltest {

// Opens `app` offscreen at the size; false with the reason in app.Error().
bool OpenOffscreen(SdlApp& app, Engine& engine, int width, int height);

}  // namespace plat::sdltest
