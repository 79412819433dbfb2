// Development aids.
#include "client/effects/DebugHelpers.h"

#include <cstdio>

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/RectTransform.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"

// Measures the frame rate in batches of ten frames and shows it on a label, and lists the shapes
// that mark an object in debug views. Update feeds one duration per frame into a fixed buffer, and
// a full buffer yields a new rate. LateUpdate then writes the readout to the label built by
// OnStart, so the text shown changes at most once in ten frames.
void DebugInfo::AddFrame(float seconds) {
  m_fpsTimes[m_fpsCount] = seconds;
  ++m_fpsCount;
  if (m_fpsCount < kFrames) return;
  // The slots need no clearing, since the next ten frames overwrite them all before they are
  // summed again.
  m_fpsCount = 0;
  // Ten frames of 0.02 s sum to 0.2, which gives 10 / 0.2 = 50 frames per second.
  float sum = 0;
  for (float t : m_fpsTimes) sum += t;
  // Ten frames of no time (a paused clock) leave the last rate as it was.
  if (sum > 0) m_fps = kFrames / sum;
}

std::string DebugInfo::Readout() const {
  char text[48];
  std::snprintf(text, sizeof text, "fps: %.1f", static_cast<double>(m_fps));
  return text;
}

void DebugInfo::OnStart() {
  m_fpsTimes.fill(0);
  m_fpsCount = 0;
  // The readout's own overlay canvas, above every view.
  plat::Engine& engine = GetEngine();
  plat::GameObject& root = engine.CreateObject("DebugInfoCanvas");
  root.GetTransform().SetParent(&GetGameObject().GetTransform(), false);
  plat::Canvas& canvas = root.AddComponent<plat::Canvas>();
  canvas.SetRenderMode(plat::Canvas::RenderMode::ScreenSpaceOverlay);
  canvas.SetSortingOrder(32767);
  plat::GameObject& labelObject = engine.CreateObject("fps");
  plat::RectTransform& rect = plat::RectTransform::Of(labelObject);
  rect.SetParent(&root.GetTransform(), false);
  // Anchors and pivot share the corner (0, 1), so the zero position below puts the label's top
  // left corner on the canvas's.
  rect.SetAnchorMin({0, 1});
  rect.SetAnchorMax({0, 1});
  rect.SetPivot({0, 1});
  rect.SetAnchoredPosition({0, 0});
  rect.SetSizeDelta({kMinWidth, kMinHeight});
  plat::Text& label = labelObject.AddComponent<plat::Text>();
  label.m_FontSize = kFontSize;
  label.SetColor({1, 0, 0, 1});
  label.SetRaycastTarget(false);
  m_Label = &label;
}

void DebugInfo::Update() { AddFrame(GetEngine().Time().DeltaTime()); }

void DebugInfo::LateUpdate() {
  if (plat::Text* label = m_Label.Get()) label->SetText(Readout());
}

std::vector<GizmosObj::Shape> GizmosObj::OnDrawGizmos() const {
  const plat::Transform& t = GetGameObject().GetTransform();
  const plat::Vec3 at = t.Position();
  return {{Shape::Kind::Cube, at, {mSize, mSize, mSize}, mColor}, {Shape::Kind::Ray, at, t.Forward() * mLength, mColor}};
}
