// The sign-up view's buttons, proposed name and agreement check.
#include "client/ui/screens/SigninView.h"

#include "client/services/login/AccountManager.h"
#include "client/services/network/NetworkRequests.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/screens/UserAgreementView.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

namespace {
// Wires the sign-up view's buttons and input, and sends the chosen name. OnStart proposes the
// account's id as text and hides the close button, the agreement link and the check. The sign-up
// button and the end of an edit both lead to OnClickSignUp.
template <class T>
void Hide(const plat::Ref<T>& widget) {
  if (T* w = widget.Get()) w->GetGameObject().SetActive(false);
}
}  // namespace

void SigninView::OnStart() {
  // The listeners hold a Ref and test it before use, so none relies on a bare pointer to the view.
  const plat::Ref<SigninView> self(this);
  if (plat::Button* b = BtnClose.Get()) b->m_OnClick.AddListener([self] {
      if (self) self->OnClickClose();
    });
  if (plat::Button* b = BtnSignUp.Get()) b->m_OnClick.AddListener([self] {
      if (self) self->OnClickSignUp();
    });
  if (plat::Button* b = BtnAgree.Get()) b->m_OnClick.AddListener([self] {
      if (self) self->OnClickAgree();
    });
  if (plat::InputField* input = InputTxt.Get()) {
    input->m_OnEndEdit.AddListener([self](const std::string&) {
      if (self) self->OnClickSignUp();
    });
    const AccountManager* account = AccountManager::Instance();
    // Without an account manager the proposal is "0".
    input->SetTextWithoutNotify(std::to_string(account ? account->AccountInfo.UId() : 0));
  }
  Hide(BtnClose);
  Hide(BtnAgree);
  Hide(BtnCheck);
}

void SigninView::OnClickClose() {
  if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseUIViewInstance(this);
}

void SigninView::OnClickSignUp() {
  plat::InputField* input = InputTxt.Get();
  if (!input || input->GetText().empty()) return;
  // A copy, because the input is emptied before the name is sent.
  const std::string name = input->GetText();
  input->SetTextWithoutNotify("");
  NetworkRequests::SetCreateUserByNickName(name);
}

void SigninView::InputEnd(plat::InputField&) { OnClickSignUp(); }

void SigninView::OnClickAgree() {
  // Stored before the agreement is created, since its OnStart copies this into its own toggle.
  UserAgreementView::IsContentRead = BtnCheck ? BtnCheck->IsOn() : false;
  if (UIMgr* mgr = UIMgr::Instance()) mgr->CreateUIViewInstance<UserAgreementView>();
}
