// The view bases: bound template fields, the cached object and the canvas set-up.
#include "client/ui/framework/UIView.h"

#include "client/ui/framework/UIMgr.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Canvas.h"

std::function<std::optional<UIView::GameCamera>()> UIView::s_GameCamera;

void UIDrawable::SetVisible(bool visible) {
  if (plat::GameObject* go = m_cachedGo.Get()) go->SetActive(visible);
}

void TemplateFields::BindChild(std::string path, Setter set) {
  m_Bindings.push_back({std::move(path), std::move(set)});
}

// The bindings are taken out before any setter runs, so each is used once: a row bound early
// through ResolveTemplateFields has nothing left for OnCreate to bind. A failed binding is logged
// and the remaining ones still run.
void TemplateFields::ResolveFields(plat::GameObject& self) {
  auto bindings = std::move(m_Bindings);
  m_Bindings.clear();
  for (Binding& b : bindings) {
    plat::Transform* t = b.m_Path == "." ? &self.GetTransform() : self.GetTransform().Find(b.m_Path);
    if (!t || !b.m_Set(*this, t->GetGameObject()))
      plat::Log::Error("\"" + self.Name() + "\": the template has nothing fit at \"" + b.m_Path + "\"");
  }
}

void UIDrawable::OnCreate() {
  // The fields are bound first so that onAwake and OnCreateView can already use them.
  ResolveFields(GetGameObject());
  OnCreateView();
}

bool UIView::HandleEscape() {
  if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseUIViewInstance(this);
  // The key counts as taken even when there is no manager to close the view.
  return true;
}

void UIView::onAwake() {
  m_cachedGo = &GetGameObject();
  m_cachedTransform = &GetTransform();
  const std::optional<GameCamera> game = s_GameCamera ? s_GameCamera() : std::nullopt;
  if (plat::Canvas* canvas = GetGameObject().GetComponent<plat::Canvas>()) {
    plat::Camera* cam = game ? game->m_Cam.Get() : nullptr;
    // Covers both a missing game camera and one whose object has no camera component.
    if (!cam) cam = plat::Camera::Main(GetEngine());
    canvas->SetRenderMode(plat::Canvas::RenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(cam);
    canvas->SetPlaneDistance(2);
  }
  plat::CanvasScaler* scaler = GetGameObject().GetComponent<plat::CanvasScaler>();
  // Without a game camera the scaler keeps the template's settings, while the canvas above is set
  // up either way.
  if (scaler && game) {
    scaler->m_ReferenceResolution = {1080, 1920};
    scaler->m_ScaleMode = plat::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->m_MatchWidthOrHeight = static_cast<float>(game->m_MatchScaler);
  }
}
