// The loading screen: its background, its tip, its close test and the camera it adopts.
#include "client/ui/framework/BattleloadingView.h"

#include "client/ui/framework/TextManager.h"
#include "client/ui/framework/UIMgr.h"
#include "platform/core/Random.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"

// Dresses the loading screen once when it wakes, then polls each frame for two things: whether to
// close, and, while the canvas has no world camera, which camera to give it. Once a camera is set,
// the camera step ends early.
void BattleloadingView::onAwake() {
  UIView::onAwake();
  cvs = GetGameObject().GetComponent<plat::Canvas>();
  if (plat::Image* bg = ImgBg.Get()) bg->SetColor({0.1f, 0.1f, 0.1f, 0.7f});
  // The upper bound is exclusive, hence the + 1 that lets tip 27 come up.
  m_Tip = plat::Cosmetic().Range(1, kTipCount + 1);
  if (plat::Text* tips = TxtTips.Get()) tips->SetText(TextManager::Instance().GetText("ToolTips_" + std::to_string(m_Tip)));
}

void BattleloadingView::SetBg(bool transparent) {
  if (plat::Image* bg = ImgBg.Get()) bg->SetColor({0.1f, 0.1f, 0.1f, transparent ? 0.7f : 1.0f});
}

void BattleloadingView::onUpdate() {
  UIView::onUpdate();
  if (m_CloseHandler && m_CloseHandler()) {
    if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseUIViewInstance(this);
    m_CloseHandler = {};
    return;
  }
  plat::Canvas* canvas = cvs.Get();
  if (!canvas || canvas->WorldCamera()) return;
  const std::optional<GameCamera> game = s_GameCamera ? s_GameCamera() : std::nullopt;
  plat::Camera* cam = game ? game->m_Cam.Get() : nullptr;
  // Used when no game camera is offered or its reference is empty. With no main camera either, the
  // next frame tries again.
  if (!cam) cam = plat::Camera::Main(GetEngine());
  if (!cam) return;
  canvas->SetRenderMode(plat::Canvas::RenderMode::ScreenSpaceCamera);
  canvas->SetWorldCamera(cam);
}
