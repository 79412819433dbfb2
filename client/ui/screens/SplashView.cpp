// The splash screen's version text and closing wait.
#include "client/ui/screens/SplashView.h"

#include "client/services/boot/GameConstants.h"
#include "client/services/data/CommonManager.h"
#include "client/ui/framework/UIMgr.h"
#include "platform/ui/Text.h"

// Shows the version as "V " plus the constant, and closes the splash after the wait that OnDelay
// starts.
void SplashView::OnStart() {
  if (plat::Text* version = TxtVersion.Get()) version->SetText("V " + std::string(GameConstants::Version));
}

void SplashView::OnDelay() { StartRoutine("CloseAfterDelay", CloseAfterDelay()); }

plat::Routine SplashView::CloseAfterDelay() {
  co_await plat::WaitSeconds(kCloseDelaySeconds);
  // Tested after the wait, so a flag set during those 3 s still keeps the splash open.
  if (CommonManager::Instance().IsNeedNewVersion) co_return;
  if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseUIViewInstance<SplashView>();
}
