// The render settings' start-up values.
#include "client/effects/RenderSetting.h"

#include <cmath>

#include "client/services/boot/ClientScreens.h"
#include "platform/render/Shader.h"
#include "platform/scene/Engine.h"

void RenderSetting::Init(plat::Engine& engine) {
  const float length = std::sqrt(2.0f * 2.0f + 1.0f * 1.0f);
  engine.Service<plat::ShaderLibrary>().SetGlobalVector("_LightingToon_LightDir", {2.0f / length, 1.0f / length, 0.0f}, 0.0f);
}

void InstallRenderSettings() {
  ClientScreens::InitRenderSettings = [] {
    if (plat::Engine* engine = plat::Engine::Current()) RenderSetting::Init(*engine);
  };
}
