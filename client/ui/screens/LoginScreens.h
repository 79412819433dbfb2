// The login screens' kinds for view templates, and their place in the client: the slots
// through which the boot and the login answers open and ask them. Properties:
//   "SplashView": version (path)
//   "SigninView": close, signUp, agree, check, input (paths)
//   "UserAgreementView": close, check, content, title, checkContent (paths)
//   "LoginNoticeView": close (path)
#pragma once

namespace plat {
class ComponentTypes;
}

void RegisterLoginViewTypes(plat::ComponentTypes& types);
// Fills the splash, sign-up and login-notice slots of ClientScreens.
void InstallLoginScreens();
