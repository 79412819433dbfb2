// The grey fade, the material pass, the light map set-up and the gradient.
#include "client/effects/ScreenEffects.h"

#include <algorithm>

#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

namespace {
// Hooks full-screen passes into the camera on the same object, and sets light map values and
// vertex colours on other objects. Both image effects register a callback when enabled, keep the
// number it was given and remove it by that number when disabled. The grey fade also runs a timer
// that drives its shader amount, reports its end and then destroys the component.
constexpr const char* kGrayShader = "Custom/GrayEffect";
constexpr const char* kLuminosity = "_LuminosityAmount";
}  // namespace

// ---- GrayEffect

void GrayEffect::OnStart() {
  // Every device of this engine draws image effects, and its shaders run everywhere; a missing
  // shader leaves the component on without one (the picture goes through unchanged).
  curShader = GetEngine().Service<plat::ShaderLibrary>().Find(kGrayShader);
}

std::shared_ptr<plat::Material> GrayEffect::Material() {
  // Built on first use and kept; OnDisable drops it, so enabling again builds a new one. Stays
  // null while no shader was found.
  if (!curMaterial && curShader) curMaterial = std::make_shared<plat::Material>("GrayEffect", curShader->Name());
  return curMaterial;
}

void GrayEffect::OnEnable() {
  plat::Camera* cam = GetGameObject().GetComponent<plat::Camera>();
  if (!cam) return;
  const plat::Ref<GrayEffect> self(this);
  m_Effect = cam->AddImageEffect([self](plat::CameraImage& image) {
    // Checked at every draw, so the callback may be registered before OnStart has looked the
    // shader up. Past this check Material() cannot return null.
    if (!self || !self->curShader) return;  // the plain copy
    std::shared_ptr<plat::Material> material = self->Material();
    material->SetFloat(kLuminosity, self->grayScaleAmount);
    image.Blit(material);
  });
}

void GrayEffect::OnDisable() {
  if (plat::Camera* cam = GetGameObject().GetComponent<plat::Camera>()) cam->RemoveImageEffect(m_Effect);
  m_Effect = 0;
  curMaterial.reset();
}

void GrayEffect::Update() {
  // A negative total time means no fade is running.
  if (m_fTotalTime < 0) return;
  m_fTimer += GetEngine().Time().DeltaTime();
  // The timer is capped, so the amount ends at exactly 1: in a 2 s fade, 0.5 s gives 0.25. A total
  // of 0 goes straight to full grey without dividing.
  grayScaleAmount = m_fTotalTime > 0 ? std::min(m_fTimer, m_fTotalTime) / m_fTotalTime : 1.0f;
  if (m_fTimer > m_fTotalTime) {
    // Cleared before the callback so that the end is reported once.
    m_fTotalTime = -1;
    if (onFadeoutEnd) {
      // Runs a copy, because the callback may call ShowGrayScreen, which would replace the stored
      // function while it is executing.
      const std::function<void()> done = onFadeoutEnd;
      done();
    }
    GetEngine().Destroy(this);
  }
}

void GrayEffect::ShowGrayScreen(float fTime, std::function<void()> onFadeOut) {
  onFadeoutEnd = std::move(onFadeOut);
  m_fTotalTime = fTime;
}

// ---- GroundScreenShotImageEffect

void GroundScreenShotImageEffect::AskForDepth() {
  // Depth is asked of the main camera, while the pass itself hooks into the camera on this object.
  // It is requested at creation and again at start, which covers a main camera that appears in
  // between.
  if (plat::Camera* main = plat::Camera::Main(GetEngine())) main->SetDepthTextureMode(true);
}

void GroundScreenShotImageEffect::OnCreate() { AskForDepth(); }
void GroundScreenShotImageEffect::OnStart() { AskForDepth(); }

void GroundScreenShotImageEffect::OnEnable() {
  plat::Camera* cam = GetGameObject().GetComponent<plat::Camera>();
  if (!cam) return;
  const plat::Ref<GroundScreenShotImageEffect> self(this);
  m_Effect = cam->AddImageEffect([self](plat::CameraImage& image) {
    if (self) image.Blit(self->mat);
  });
}

void GroundScreenShotImageEffect::OnDisable() {
  if (plat::Camera* cam = GetGameObject().GetComponent<plat::Camera>()) cam->RemoveImageEffect(m_Effect);
  m_Effect = 0;
}

// ---- LightmapSetting

void LightmapSetting::OnCreate() {
  // Applied once at creation; changing the fields afterwards does not reach the renderer by
  // itself.
  if (plat::Renderer* r = GetGameObject().GetComponent<plat::Renderer>()) {
    r->SetLightmapIndex(lightmapIndex);
    r->SetLightmapScaleOffset(lightmapScaleOffset);
  }
}

// ---- QelGradient

void QelGradient::ModifyMesh(std::vector<plat::UIVertex>& vertices) {
  if (!IsActiveAndEnabled() || vertices.empty()) return;
  auto coord = [this](const plat::UIVertex& v) { return horizontal ? v.m_Position.x : v.m_Position.y; };
  // The gradient spans the mesh's own extent, so the lowest and highest coordinates must be known
  // before any vertex is coloured.
  float lo = coord(vertices[0]), hi = lo;
  for (const plat::UIVertex& v : vertices) {
    lo = std::min(lo, coord(v));
    hi = std::max(hi, coord(v));
  }
  // Blending starts at the low coordinate: horizontally color1 is at the smallest x, vertically it
  // is at the largest y.
  const plat::Color a = horizontal ? color1 : color2;
  const plat::Color b = horizontal ? color2 : color1;
  const float span = hi - lo;
  // Overwrites the vertex colour, alpha included. With y from 0 to 40, a vertex at 10 is a quarter
  // of the way from color2 to color1; a mesh with no extent gets the starting colour throughout.
  for (plat::UIVertex& v : vertices) v.m_Color = plat::Color::Lerp(a, b, span > 0 ? (coord(v) - lo) / span : 0.0f);
}
