// The login screens' template kinds and their slots.
#include "client/ui/screens/LoginScreens.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "client/services/boot/ClientScreens.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/screens/LoginNoticeView.h"
#include "client/ui/screens/SigninView.h"
#include "client/ui/screens/SplashView.h"
#include "client/ui/screens/UserAgreementView.h"
#include "client/ui/screens/ViewFields.h"
#include "platform/assets/AssetData.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

namespace {
using namespace viewfields;

// Connects the login views to the rest of the client in two steps. RegisterLoginViewTypes tells
// the template loader how to fill each view's widget references from its properties, and
// InstallLoginScreens assigns functions to ClientScreens, so that callers need not know the view
// classes. Those functions go through Open, which creates a view, or Opened, which looks up an
// existing one. Both helpers return null while there is no UIMgr, so their callers test the result
// before using it.
template <class View>
View* Open() {
  UIMgr* mgr = UIMgr::Instance();
  return mgr ? mgr->CreateUIViewInstance<View>() : nullptr;
}

// Unlike Open this creates nothing, so asking whether the splash is open, or reporting progress to
// it, can't bring one up.
template <class View>
View* Opened() {
  UIMgr* mgr = UIMgr::Instance();
  return mgr ? mgr->GetUIViewInstance<View>() : nullptr;
}
}  // namespace

void RegisterLoginViewTypes(plat::ComponentTypes& types) {
  Kind<SplashView>(types, "SplashView", [](SplashView& v, const Json& p) { Field(v, p, "version", &SplashView::TxtVersion); });
  Kind<SigninView>(types, "SigninView", [](SigninView& v, const Json& p) {
    Field(v, p, "close", &SigninView::BtnClose);
    Field(v, p, "signUp", &SigninView::BtnSignUp);
    Field(v, p, "agree", &SigninView::BtnAgree);
    Field(v, p, "check", &SigninView::BtnCheck);
    Field(v, p, "input", &SigninView::InputTxt);
  });
  Kind<UserAgreementView>(types, "UserAgreementView", [](UserAgreementView& v, const Json& p) {
    Field(v, p, "close", &UserAgreementView::BtnClose);
    Field(v, p, "check", &UserAgreementView::BtnCheck);
    Field(v, p, "content", &UserAgreementView::TxtContent);
    Field(v, p, "title", &UserAgreementView::TxtStaticTitle);
    Field(v, p, "checkContent", &UserAgreementView::TxtCheckContent);
  });
  Kind<LoginNoticeView>(types, "LoginNoticeView", [](LoginNoticeView& v, const Json& p) {
    Field(v, p, "close", &LoginNoticeView::m_btnClose);
  });
}

void InstallLoginScreens() {
  ClientScreens::OpenSplash = [] { Open<SplashView>(); };
  ClientScreens::IsSplashOpen = [] { return Opened<SplashView>() != nullptr; };
  // Progress that arrives while no splash is open is dropped.
  ClientScreens::SetSplashProgress = [](float progress) {
    if (SplashView* splash = Opened<SplashView>()) splash->SetProgress(progress);
  };
  ClientScreens::SplashOnDelay = [] {
    if (SplashView* splash = Opened<SplashView>()) splash->OnDelay();
  };
  ClientScreens::OpenSignin = [] { Open<SigninView>(); };
  ClientScreens::CloseSignin = [] {
    if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseUIViewInstance<SigninView>();
  };
  ClientScreens::OpenLoginNotice = [] { Open<LoginNoticeView>(); };
  ClientScreens::ShowForceUpdateNotice = [] {
    // The mode is a flag on the view instance, so the notice must exist before it is set;
    // OpenLoginNotice leaves the flag false and gets the plain notice.
    if (LoginNoticeView* notice = Open<LoginNoticeView>()) notice->SetJumpToUrl();
  };
}
