// The settings pop-up of the home view: the player's uid, the link state of the Google Play and
// Facebook accounts with the switches that start linking, the music and effect volumes, the
// notification switch, the language panel (a change is confirmed, stored, told to the game
// server, whose answer restarts the client in it) and the buttons of three web pages whose
// addresses are settings.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "client/ui/framework/UIView.h"
#include "platform/core/Ref.h"

namespace plat {
class Button;
class Slider;
class Text;
class Toggle;
}  // namespace plat

class HomeSettingView : public UIView {
 public:
  // The settings keys of the three pages' addresses (only http and https addresses open).
  static constexpr const char* kTermsUrlKey = "terms_page_url";
  static constexpr const char* kPrivacyUrlKey = "privacy_page_url";
  static constexpr const char* kCommunityUrlKey = "community_page_url";

  plat::Ref<plat::Button> m_btnClose, m_btnService, m_btnPrivacy, m_btnLanguage, m_btnReportBug;
  plat::Ref<plat::Text> m_txtLanguage, m_txtGooglePlayLogin, m_txtFacebookLogin, m_txtPlayerUid, m_AllowPushText;
  plat::Ref<plat::Slider> m_sldSfx, m_sldBgm;
  plat::Ref<plat::Toggle> m_togGooglePlayLogin, m_togFacebookLogin, m_togAllowPush;
  plat::Ref<plat::GameObject> m_goGooglePlayLoginPad, m_goFacebookLoginPad, m_goLanguageRoot, m_AllowPushLight;
  // One per language, index = the language's number.
  std::vector<plat::Ref<plat::Toggle>> m_aryLanguageTogs;

  // The text key of a language's name; "" for a number the client has no language for.
  static std::string LanguageNameKey(int language);
  // The language whose toggle is on first, -1 when none is.
  int SelectedLanguage() const;

  void RefreshLoginState();
  bool HandleEscape() override;
  void onClickClose();
  void onClickOpenServiceLink();
  void onClickOpenPrivacyLink();
  void onClickOpenCommunityLink();
  void onLanTog(bool selected);
  void onTogGooglePlayLogin(bool on);
  void onTogFacebookLogin(bool on);
  void onTogAllowPush(bool on);

 protected:
  void onAwake() override;
  void OnDisable() override;

 private:
  void ShowPushState();
  void OpenPage(const char* key);
  void SetLanguageToggles(int language);
};
