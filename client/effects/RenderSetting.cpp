// The global shader values of the home screens and of battle.
#include "client/effects/RenderSetting.h"

#include <cmath>

#include "platform/render/Shader.h"
#include "platform/scene/Engine.h"

namespace {
// Looks up the shader library of the running engine, through which the setters here write their
// global values; without an engine they do nothing. The shadow setters share one projection matrix
// and the outline setters share their widths and colour, so the last call wins.
plat::ShaderLibrary* Shaders() {
  plat::Engine* engine = plat::Engine::Current();
  return engine ? &engine->Service<plat::ShaderLibrary>() : nullptr;
}
}  // namespace

void RenderSetting::Init() {
  if (plat::ShaderLibrary* s = Shaders()) {
    const float length = std::sqrt(2.0f * 2.0f + 1.0f * 1.0f);
    s->SetGlobalVector("_LightingToon_LightDir", {2.0f / length, 1.0f / length, 0.0f}, 0.0f);
  }
}

// Each x and z is shifted along d in proportion to the height above the plane, and y becomes h.
// With d = (-0.4, 1, -0.2) and h = 0.1, the point (0, 1.1, 0) lands at (0.4, 0.1, 0.2). d.y is a
// divisor and must not be 0; w comes out 0.
plat::Mat4 RenderSetting::GetShadowMatrix(plat::Vec3 d, float h) {
  plat::Mat4 m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.At(r, c) = 0;
  m.At(0, 0) = 1;
  m.At(0, 1) = -d.x / d.y;
  m.At(0, 3) = d.x * h / d.y;
  m.At(1, 3) = h;
  m.At(2, 1) = -d.z / d.y;
  m.At(2, 2) = 1;
  m.At(2, 3) = d.z * h / d.y;
  return m;
}

void RenderSetting::ShowHomeViewShadow(float shadowHeight) {
  if (plat::ShaderLibrary* s = Shaders()) {
    s->SetGlobalMatrix("_ShadowProjector", GetShadowMatrix({0.5f, 1, -0.2f}, shadowHeight));
    s->SetGlobalFloat("_Shadow_Sink", 0);
  }
}

void RenderSetting::ShowBattleShadow() {
  if (plat::ShaderLibrary* s = Shaders()) {
    s->SetGlobalMatrix("_ShadowProjector", GetShadowMatrix({-0.4f, 1, -0.2f}, 0.1f));
    s->SetGlobalFloat("_Shadow_Sink", 1);
  }
}

void RenderSetting::SetChestShadow(plat::Vec3 dir, float height) {
  // Leaves "_Shadow_Sink" as the last home or battle call set it.
  if (plat::ShaderLibrary* s = Shaders()) s->SetGlobalMatrix("_ShadowProjector", GetShadowMatrix(dir, height));
}

void RenderSetting::SetOutlineBattle() {
  if (plat::ShaderLibrary* s = Shaders()) {
    s->SetGlobalFloat("_Outline", 0.003f);
    s->SetGlobalFloat("_OutlineBattleShop", 0.0015f);
    s->SetGlobalColor("_OutlineColor", {0, 0, 0, 1});
  }
}

void RenderSetting::SetOutlineMenu() {
  if (plat::ShaderLibrary* s = Shaders()) {
    s->SetGlobalFloat("_Outline", 0.0015f);
    s->SetGlobalFloat("_OutlineBattleShop", 0.0015f);
    s->SetGlobalColor("_OutlineColor", {0, 0, 0, 1});
  }
}
