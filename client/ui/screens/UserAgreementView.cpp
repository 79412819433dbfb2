// The user agreement's fixed texts and its check.
#include "client/ui/screens/UserAgreementView.h"

#include "client/ui/framework/UIMgr.h"
#include "client/ui/screens/SigninView.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

// Fills in the agreement's texts and carries the state of its check to and from the sign-up view.
// OnStart takes the state from IsContentRead, and OnClickClose hands it back.
void UserAgreementView::OnStart() {
  if (plat::Text* t = TxtStaticTitle.Get()) t->SetText("User Agreement");
  if (plat::Text* t = TxtCheckContent.Get()) t->SetText("I have read and agree to the user agreement");
  const plat::Ref<UserAgreementView> self(this);
  if (plat::Button* b = BtnClose.Get()) b->m_OnClick.AddListener([self] {
      if (self) self->OnClickClose();
    });
  if (plat::Toggle* check = BtnCheck.Get()) check->SetIsOn(IsContentRead);
}

void UserAgreementView::OnClickClose() {
  UIMgr* mgr = UIMgr::Instance();
  if (!mgr) return;
  // Read before the view is closed, while the toggle is still there to ask.
  const bool checked = BtnCheck && BtnCheck->IsOn();
  mgr->CloseUIViewInstance<UserAgreementView>();
  // A check that is already on is left alone, so closing the agreement can turn it on but not off.
  if (SigninView* signin = mgr->GetUIViewInstance<SigninView>())
    if (plat::Toggle* check = signin->BtnCheck.Get(); check && !check->IsOn()) check->SetIsOn(checked);
}
