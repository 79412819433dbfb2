// Filling the effects' slots.
#include "client/effects/EffectsSlots.h"

#include "client/effects/QelCamera.h"
#include "client/effects/QelCameraMgr.h"
#include "client/effects/RenderSetting.h"
#include "client/services/boot/ClientScreens.h"
#include "client/ui/framework/UIView.h"
#include "platform/render/Camera.h"

// Fills three function slots through which the boot screens and the views reach render settings
// and cameras. The two camera functions look up the current instance at each call, so a missing
// one means no destruction or an empty optional.
void InstallEffects() {
  ClientScreens::InitRenderSettings = [] { RenderSetting::Init(); };
  ClientScreens::DestroyCameraManager = [] {
    if (QelCameraMgr* mgr = QelCameraMgr::Instance()) mgr->GetEngine().DestroyNow(&mgr->GetGameObject());
  };
  UIView::s_GameCamera = []() -> std::optional<UIView::GameCamera> {
    QelCamera* cam = QelCamera::Instance();
    if (!cam) return std::nullopt;
    return UIView::GameCamera{plat::Ref<plat::Camera>(cam->Cam()), cam->MatchScaler};
  };
}
