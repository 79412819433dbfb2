// The settings pop-up: account links, volumes, notifications, the language and the web pages.
#include "client/home/HomeSettingView.h"

#include <array>

#include "client/services/data/CommonManager.h"
#include "client/services/data/PlayerPrefsManager.h"
#include "client/services/login/AccountManager.h"
#include "client/services/network/NetworkHooks.h"
#include "client/services/network/NetworkRequests.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/TextManager.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/framework/UIUtils.h"
#include "platform/app/Device.h"
#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "scene/audio/AudioManager.h"

namespace {

// Connects the pop-up's switches, sliders and buttons to the account, the audio manager, the
// stored preferences and the network. onAwake loads the present state into the controls and wires
// their listeners, in an order that differs per control because setting a switch can itself run
// its listener. Volumes go to the audio manager as the slider moves, while a new language waits
// for a yes in a message box. OnDisable saves the preferences when the view goes away.
constexpr std::array<const char*, TextManager::LANGUAGE_COUNT> kLanguageNames = {
    "Language_EN", "Language_SP", "Language_PT", "Language_Thai", "Language_VN", "Language_KR", "Language_RU",
    "Language_JP", "Language_FR", "Language_IT", "Language_GM", "Language_CN", "Language_TCN"};

void SetText(const plat::Ref<plat::Text>& text, const std::string& value) {
  if (plat::Text* t = text.Get()) t->SetText(value);
}

AccountInfo::SocialType LinkedAccount() {
  AccountManager* account = AccountManager::Instance();
  return account ? account->AccountInfo.CurSocialType : AccountInfo::SocialType::None;
}

template <class F>
void OnClick(const plat::Ref<plat::Button>& button, HomeSettingView* view, F f) {
  const plat::Ref<HomeSettingView> self(view);
  if (plat::Button* b = button.Get()) b->m_OnClick.AddListener([self, f] {
      if (self) f(*self.Get());
    });
}

template <class F>
void OnToggle(const plat::Ref<plat::Toggle>& toggle, HomeSettingView* view, F f) {
  const plat::Ref<HomeSettingView> self(view);
  if (plat::Toggle* t = toggle.Get()) t->m_OnValueChanged.AddListener([self, f](bool on) {
      if (self) f(*self.Get(), on);
    });
}

}  // namespace

std::string HomeSettingView::LanguageNameKey(int language) {
  if (language < 0 || language >= static_cast<int>(kLanguageNames.size())) return {};
  // The index is the language number, so the names must keep TextManager's order. The array takes
  // its size from LANGUAGE_COUNT: raising that without adding a name leaves a null pointer at the
  // end, which must not be turned into a string.
  return kLanguageNames[static_cast<std::size_t>(language)];
}

void HomeSettingView::onAwake() {
  UIView::onAwake();
  OnClick(m_btnClose, this, [](HomeSettingView& v) { v.onClickClose(); });
  OnClick(m_btnLanguage, this, [](HomeSettingView& v) {
    if (plat::GameObject* panel = v.m_goLanguageRoot.Get()) panel->SetActive(true);
  });
  OnToggle(m_togGooglePlayLogin, this, [](HomeSettingView& v, bool on) { v.onTogGooglePlayLogin(on); });
  OnToggle(m_togFacebookLogin, this, [](HomeSettingView& v, bool on) { v.onTogFacebookLogin(on); });
  RefreshLoginState();

  SetText(m_txtPlayerUid, UIUtils::GetText(TextIdx::Setting_PlayerID, CommonManager::Instance().Uid()));

  AudioManager* audio = AudioManager::Instance();
  if (plat::Slider* s = m_sldBgm.Get()) {
    // Set without notice, so opening the pop-up does not write the volume back. Without an audio
    // manager the slider keeps its own value.
    if (audio) s->SetValueWithoutNotify(audio->BgmVolume());
    s->m_OnValueChanged.AddListener([](float v) {
      if (AudioManager* a = AudioManager::Instance()) a->SetBgmVolume(v);
    });
  }
  if (plat::Slider* s = m_sldSfx.Get()) {
    if (audio) s->SetValueWithoutNotify(audio->SfxVolume());
    s->m_OnValueChanged.AddListener([](float v) {
      if (AudioManager* a = AudioManager::Instance()) a->SetSfxVolume(v);
    });
  }

  OnClick(m_btnService, this, [](HomeSettingView& v) { v.onClickOpenServiceLink(); });
  OnClick(m_btnPrivacy, this, [](HomeSettingView& v) { v.onClickOpenPrivacyLink(); });
  OnToggle(m_togAllowPush, this, [](HomeSettingView& v, bool on) { v.onTogAllowPush(on); });
  // The stored state, set after the listener: a switch it changes is stored at once.
  const PlayerPrefsManager& prefs = PlayerPrefsManager::Instance();
  const std::string pushKey = PlayerPrefsManager::DISABLE_PUSH();
  // The key stores a refusal, so 0 means allowed. A key that was never written counts as off: no
  // key gives false, 0 gives true, 1 gives false.
  const bool allowed = prefs.HasKey(pushKey) && prefs.GetInt(pushKey) == 0;
  if (plat::Toggle* t = m_togAllowPush.Get()) t->SetIsOn(allowed);
  ShowPushState();

  // The language toggles are set before their listener is wired.
  if (!m_aryLanguageTogs.empty()) {
    SetLanguageToggles(TextManager::Instance().currentLanguage());
    // The toggles share one handler that is not told which one changed; onLanTog finds it through
    // SelectedLanguage, so the order of m_aryLanguageTogs must match the language numbers.
    for (const auto& toggle : m_aryLanguageTogs) OnToggle(toggle, this, [](HomeSettingView& v, bool on) { v.onLanTog(on); });
  }
  SetText(m_txtLanguage, UIUtils::GetText(LanguageNameKey(TextManager::Instance().currentLanguage())));
  OnClick(m_btnReportBug, this, [](HomeSettingView& v) { v.onClickOpenCommunityLink(); });
}

void HomeSettingView::RefreshLoginState() {
  // 0 leaves both switches free, 1 turns Facebook on, 2 turns Google Play on. Any value but 0
  // locks both, so a second account cannot be linked from here.
  const int t = static_cast<int>(LinkedAccount());
  if (plat::Toggle* tog = m_togFacebookLogin.Get()) {
    tog->SetInteractable(t == 0);
    tog->SetIsOn(t == 1);
  }
  if (plat::Toggle* tog = m_togGooglePlayLogin.Get()) {
    tog->SetInteractable(t == 0);
    tog->SetIsOn(t == 2);
  }
  SetText(m_txtGooglePlayLogin, UIUtils::GetText(t == 2 ? TextIdx::Setting_Conneted : TextIdx::Setting_Connet));
  SetText(m_txtFacebookLogin, UIUtils::GetText(t == 1 ? TextIdx::Setting_Conneted : TextIdx::Setting_Connet));
  if (plat::GameObject* pad = m_goFacebookLoginPad.Get()) pad->SetActive(t == 1);
  if (plat::GameObject* pad = m_goGooglePlayLoginPad.Get()) pad->SetActive(t == 2);
}

// A switch turned on starts linking, but only while no account is linked: the state set from
// the linked account (the switch locked) starts nothing.
void HomeSettingView::onTogGooglePlayLogin(bool on) {
  if (!on || LinkedAccount() != AccountInfo::SocialType::None) return;
  if (AccountManager* account = AccountManager::Instance()) account->TryReplaceWithSocialId(AccountInfo::SocialType::GoolePlay);
}

void HomeSettingView::onTogFacebookLogin(bool on) {
  if (!on || LinkedAccount() != AccountInfo::SocialType::None) return;
  if (AccountManager* account = AccountManager::Instance()) account->TryReplaceWithSocialId(AccountInfo::SocialType::Facebook);
}

void HomeSettingView::onTogAllowPush(bool on) {
  PlayerPrefsManager::Instance().SetInt(PlayerPrefsManager::DISABLE_PUSH(), on ? 0 : 1);
  ShowPushState();
}

void HomeSettingView::ShowPushState() {
  const bool on = m_togAllowPush.Get() && m_togAllowPush->IsOn();
  if (plat::GameObject* light = m_AllowPushLight.Get()) light->SetActive(!on);
  SetText(m_AllowPushText, UIUtils::GetText(on ? TextIdx::Allow_open : TextIdx::Allow_close));
}

void HomeSettingView::OnDisable() {
  // Cancelling waits until the view is disabled, so switching push off and on again in one visit
  // cancels nothing. The hook is optional and is tested before use.
  if (plat::Toggle* t = m_togAllowPush.Get(); t && !t->IsOn() && NetworkHooks::CancelNotification) {
    NetworkHooks::CancelNotification(CommonManager::kSeasonNotificationId);
    NetworkHooks::CancelNotification(NetworkRequests::kDailyNotificationId);
  }
  PlayerPrefsManager::Instance().Save();
}

// Gives the lowest index that is on, or -1 when none is. A null entry is skipped but keeps its
// number.
int HomeSettingView::SelectedLanguage() const {
  for (std::size_t i = 0; i < m_aryLanguageTogs.size(); ++i)
    if (const plat::Toggle* t = m_aryLanguageTogs[i].Get(); t && t->IsOn()) return static_cast<int>(i);
  return -1;
}

// Once the listeners are wired, this can run onLanTog. Going back from 5 to 2, toggle 2 comes on
// while 5 is still on; SelectedLanguage returns 2, which equals the current language, so no second
// message box opens.
void HomeSettingView::SetLanguageToggles(int language) {
  for (std::size_t i = 0; i < m_aryLanguageTogs.size(); ++i)
    if (plat::Toggle* t = m_aryLanguageTogs[i].Get()) t->SetIsOn(static_cast<int>(i) == language);
}

void HomeSettingView::onLanTog(bool selected) {
  // A toggle going off is ignored, so a change of choice is handled only for the toggle that came
  // on.
  if (!selected) return;
  const int language = SelectedLanguage();
  const int current = TextManager::Instance().currentLanguage();
  if (language < 0 || language == current) return;
  const plat::Ref<HomeSettingView> self(this);
  MsgBox::Instance().OpenMsgBox(
      MessageBoxViewType::YesOrNo, UIUtils::GetText("MsgBox_Title"),
      UIUtils::GetText("Language_Warning", UIUtils::GetText(LanguageNameKey(language))),
      [language] {
        // Stored and saved before the request goes out, so the choice is kept whatever the request
        // does. Nothing here needs the view, which may be gone by now.
        PlayerPrefsManager& prefs = PlayerPrefsManager::Instance();
        prefs.SetInt(PlayerPrefsManager::GAME_LANGUAGE, language);
        prefs.Save();
        NetworkRequests::ChangeLanguage(language);
      },
      [self, current] {
        // On a no, the toggles return to the language in use when the box was opened; nothing has
        // been stored by then.
        if (self) self->SetLanguageToggles(current);
      });
}

void HomeSettingView::onClickClose() {
  // An open language panel takes the first close and the view stays; the next close ends the view.
  // Escape takes the same path.
  if (plat::GameObject* panel = m_goLanguageRoot.Get(); panel && panel->ActiveSelf()) {
    panel->SetActive(false);
    return;
  }
  if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseUIViewInstance(this);
}

bool HomeSettingView::HandleEscape() {
  onClickClose();
  return true;
}

// The address is read from the preferences at each click; an empty one opens nothing and logs the
// key to set.
void HomeSettingView::OpenPage(const char* key) {
  const std::string url = PlayerPrefsManager::Instance().GetString(key);
  if (url.empty()) {
    plat::Log::Warning(std::string("No page address is set (") + key + ")");
    return;
  }
  GetEngine().Service<plat::Device>().OpenUrl(url);
}

void HomeSettingView::onClickOpenServiceLink() { OpenPage(kTermsUrlKey); }
void HomeSettingView::onClickOpenPrivacyLink() { OpenPage(kPrivacyUrlKey); }
void HomeSettingView::onClickOpenCommunityLink() { OpenPage(kCommunityUrlKey); }
