// The login notice's close button and its forced-update mode.
#include "client/ui/screens/LoginNoticeView.h"

#include "client/services/boot/Bootstrap.h"
#include "client/services/data/PlayerPrefsManager.h"
#include "client/services/diagnostics/DebugUtils.h"
#include "client/ui/framework/UIMgr.h"
#include "platform/app/Device.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

// Gives the notice's close button two behaviours. By default a click just closes the view; once
// SetJumpToUrl has set the flag, the same click also opens the stored store address and restarts
// the client. The click listener holds a Ref to the view and tests it before each call.
void LoginNoticeView::onAwake() {
  UIView::onAwake();
  const plat::Ref<LoginNoticeView> self(this);
  if (plat::Button* b = m_btnClose.Get()) b->m_OnClick.AddListener([self] {
      if (self) self->OnClick_BtnClose();
    });
}

void LoginNoticeView::SetJumpToUrl() {
  m_JumpToUrl = true;
  if (plat::Canvas* canvas = GetGameObject().GetComponent<plat::Canvas>()) canvas->SetSortingOrder(kForcedSortingOrder);
}

void LoginNoticeView::OnClick_BtnClose() {
  if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseUIViewInstance(this);
  if (!m_JumpToUrl) return;
  const std::string url = PlayerPrefsManager::Instance().GetString(STORE_URL_KEY);
  // Without a stored address this only logs a warning; the restart below runs in both cases.
  if (url.empty()) DebugUtils::Warning("No store page is set (" + std::string(STORE_URL_KEY) + ")");
  else GetEngine().Service<plat::Device>().OpenUrl(url);
  if (Bootstrap* boot = Bootstrap::Instance()) boot->Restart();
}
