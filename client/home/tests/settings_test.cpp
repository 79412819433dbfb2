// The settings pop-up and the small pop-ups: the notification switch's first state, the back key
// with the language panel, the language change (the same language, no, yes and the request),
// the locked account switches, the web pages from settings only; the reward pop-up's candy, the
// league ladders' slots and rows, and the rating prompt's answers.
#include <gtest/gtest.h>

#include "client/home/HomePopups.h"
#include "client/home/HomeSettingView.h"
#include "client/home/tests/HomeTestKit.h"
#include "client/services/data/CommonManager.h"
#include "client/services/data/PlayerPrefsManager.h"
#include "client/services/login/AccountManager.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/TextManager.h"
#include "client/ui/framework/UIUtils.h"
#include "platform/app/Device.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

using namespace hometest;

namespace {

using HomeSettings = HomeTest;

}  // namespace

TEST_F(HomeSettings, TheNotificationSwitchStartsOffAndStoresItsState) {
  // The key is stored inverted: 1 while the switch is off, 0 while it is on. The light and the
  // text follow the same inversion, so the light is active exactly when notifications are off.
  const std::string key = PlayerPrefsManager::DISABLE_PUSH();
  HomeSettingView* view = m_Mgr->CreateUIViewInstance<HomeSettingView>();
  Frames(1);
  ASSERT_NE(view, nullptr);
  // No stored state: off, and the template's "on" switched off is stored as 1.
  EXPECT_FALSE(view->m_togAllowPush->IsOn());
  EXPECT_EQ(PlayerPrefsManager::Instance().GetInt(key), 1);
  EXPECT_TRUE(view->m_AllowPushLight->ActiveSelf());
  EXPECT_EQ(view->m_AllowPushText->GetText(), UIUtils::GetText(TextIdx::Allow_close));
  // Setting the switch from code runs the same handler as a tap, so the store, the light and the
  // text all change without a further frame.
  view->m_togAllowPush->SetIsOn(true);
  EXPECT_EQ(PlayerPrefsManager::Instance().GetInt(key), 0);
  EXPECT_FALSE(view->m_AllowPushLight->ActiveSelf());
  EXPECT_EQ(view->m_AllowPushText->GetText(), UIUtils::GetText(TextIdx::Allow_open));
  EXPECT_EQ(view->m_txtPlayerUid->GetText(), UIUtils::GetText(TextIdx::Setting_PlayerID, kMe));
  // The first view is closed and a frame passes before the second is created, so the second one
  // has to take its state from the stored 0. The old pointer must not be used after this.
  m_Mgr->CloseAll();
  Frames(1);
  view = m_Mgr->CreateUIViewInstance<HomeSettingView>();
  Frames(1);
  EXPECT_TRUE(view->m_togAllowPush->IsOn()) << "the stored state comes back";
}

// HandleEscape returns true both times, but the first call only hides the language panel and the
// second closes the whole view. A frame passes after each before the result is read.
TEST_F(HomeSettings, TheBackKeyClosesTheLanguagePanelFirst) {
  HomeSettingView* view = m_Mgr->CreateUIViewInstance<HomeSettingView>();
  Frames(1);
  Tap(view->m_btnLanguage->GetGameObject());
  ASSERT_TRUE(view->m_goLanguageRoot->ActiveSelf());
  EXPECT_TRUE(view->HandleEscape());
  Frames(1);
  EXPECT_FALSE(view->m_goLanguageRoot->ActiveSelf());
  // The lookup must give the same instance, which shows that the first back key neither closed the
  // view nor opened it anew.
  EXPECT_EQ(m_Mgr->GetUIViewInstance<HomeSettingView>(), view);
  EXPECT_TRUE(view->HandleEscape());
  Frames(1);
  // From here on the view is looked up by type only, because the old pointer no longer stands for
  // an open view.
  EXPECT_EQ(m_Mgr->GetUIViewInstance<HomeSettingView>(), nullptr);
}

TEST_F(HomeSettings, ALanguageChangeIsConfirmedStoredAndSent) {
  HomeSettingView* view = m_Mgr->CreateUIViewInstance<HomeSettingView>();
  Frames(1);
  // The toggles are indexed below with the language constants themselves, so there must be one per
  // language; a shorter list has to stop the test before it reads past the end.
  ASSERT_EQ(view->m_aryLanguageTogs.size(), static_cast<std::size_t>(TextManager::LANGUAGE_COUNT));
  EXPECT_EQ(view->SelectedLanguage(), TextManager::EN);
  EXPECT_EQ(view->m_txtLanguage->GetText(), "English");
  Tap(view->m_btnLanguage->GetGameObject());
  // Drops the requests queued so far. Without it the empty check after the "no" would also see
  // whatever the opening of the home page and the view had sent.
  Take();
  // The current language again: no box.
  view->m_aryLanguageTogs[TextManager::EN]->SetIsOn(true);
  EXPECT_EQ(BoxTitle(), "");
  // Another one, answered no: the toggles come back, nothing is stored or sent.
  view->m_aryLanguageTogs[TextManager::JP]->SetIsOn(true);
  EXPECT_EQ(BoxTitle(), UIUtils::GetText("MsgBox_Title"));
  EXPECT_EQ(BoxText(), UIUtils::GetText("Language_Warning", "日本語"));
  // Choosing JP had already moved the toggle before the box was answered, so "no" has to undo that
  // visible change as well as skip the store and the request.
  TapBox(false);
  EXPECT_EQ(view->SelectedLanguage(), TextManager::EN);
  EXPECT_FALSE(view->m_aryLanguageTogs[TextManager::JP]->IsOn());
  // HasKey tells a language that was never stored from one stored with the same number that GetInt
  // would return as its default.
  EXPECT_FALSE(PlayerPrefsManager::Instance().HasKey(PlayerPrefsManager::GAME_LANGUAGE));
  EXPECT_TRUE(TakeCmds().empty());
  // Yes: stored and told to the server (whose answer restarts the client).
  view->m_aryLanguageTogs[TextManager::JP]->SetIsOn(true);
  TapBox(true);
  EXPECT_EQ(PlayerPrefsManager::Instance().GetInt(PlayerPrefsManager::GAME_LANGUAGE), TextManager::JP);
  // Exactly one request may leave. The earlier "no" and the reselected current language must not
  // have queued a second one.
  EXPECT_EQ(TakeCmds(), std::vector<int>{12008});
  // A number without a language name gives an empty key.
  EXPECT_EQ(HomeSettingView::LanguageNameKey(13), "");
}

TEST_F(HomeSettings, ALinkedAccountLocksBothSwitches) {
  AccountManager& account = m_Engine.CreateObject("AccountManager").AddComponent<AccountManager>();
  Take();
  struct Case {
    AccountInfo::SocialType m_Type;
    bool m_Facebook, m_Google;
  };
  // The three cases cover no link, a Facebook link and a Google link. With Facebook, for example,
  // that switch is on and the Google one off, yet neither can be used.
  for (const Case& c : {Case{AccountInfo::SocialType::None, false, false}, Case{AccountInfo::SocialType::Facebook, true, false},
                        Case{AccountInfo::SocialType::GoolePlay, false, true}}) {
    // The account type is set before the view is created, because the view takes its switches from
    // it when it opens.
    account.AccountInfo.CurSocialType = c.m_Type;
    HomeSettingView* view = m_Mgr->CreateUIViewInstance<HomeSettingView>();
    Frames(1);
    const bool linked = c.m_Type != AccountInfo::SocialType::None;
    EXPECT_EQ(view->m_togFacebookLogin->IsOn(), c.m_Facebook);
    EXPECT_EQ(view->m_togGooglePlayLogin->IsOn(), c.m_Google);
    // The lock depends on whether there is a link at all, not on which one: the switch of the
    // other service is locked too, although it is off.
    EXPECT_EQ(view->m_togFacebookLogin->Interactable(), !linked);
    EXPECT_EQ(view->m_togGooglePlayLogin->Interactable(), !linked);
    EXPECT_EQ(view->m_txtFacebookLogin->GetText(), UIUtils::GetText(c.m_Facebook ? TextIdx::Setting_Conneted : TextIdx::Setting_Connet));
    EXPECT_EQ(view->m_txtGooglePlayLogin->GetText(), UIUtils::GetText(c.m_Google ? TextIdx::Setting_Conneted : TextIdx::Setting_Connet));
    EXPECT_EQ(view->m_goFacebookLoginPad->ActiveSelf(), c.m_Facebook);
    // Each case needs a view of its own, so the previous one is closed and a frame passes before
    // the next type is set.
    m_Mgr->CloseAll();
    Frames(1);
  }
  // Switching a toggle from code can run its change handler, as the notification switch shows.
  // Showing a linked state must therefore not be taken for the player asking for a link.
  EXPECT_TRUE(TakeCmds().empty()) << "opening the settings of a linked account starts no link";
}

TEST_F(HomeSettings, OnlyWebAddressesFromTheSettingsOpen) {
  // The test keeps its own reference to the recording backend, so the opened pages can be read
  // after the taps.
  auto browser = std::make_shared<plat::HeadlessDeviceBackend>();
  m_Engine.Service<plat::Device>().SetBackend(browser);
  PlayerPrefsManager& prefs = PlayerPrefsManager::Instance();
  prefs.SetString(HomeSettingView::kTermsUrlKey, "https://example.org/terms");
  // A script address stands for any stored value that is not a web page. The button must ignore it
  // although the key is set.
  prefs.SetString(HomeSettingView::kPrivacyUrlKey, "javascript:alert(1)");
  HomeSettingView* view = m_Mgr->CreateUIViewInstance<HomeSettingView>();
  Frames(1);
  Tap(view->m_btnService->GetGameObject());
  Tap(view->m_btnPrivacy->GetGameObject());
  Tap(view->m_btnReportBug->GetGameObject());  // no community page is set
  // Three taps leave one entry: the terms page opens, the script address is refused and the report
  // button has nothing to open.
  EXPECT_EQ(browser->Opened(), std::vector<std::string>{"https://example.org/terms"});
  m_Engine.Service<plat::Device>().SetBackend(nullptr);
}

TEST_F(HomeSettings, TheRewardAddsItsCandyAndTheRatingPromptAnswers) {
  CommonManager& common = CommonManager::Instance();
  // A known starting amount makes the sum at the end exact: 40 + 0 + 25 = 65.
  common.SetCandy(40);
  // Zero is a valid reward. The pop-up still shows "0", closes on OK and leaves the candy
  // unchanged.
  for (int num : {0, 25}) {
    GainRewardView* reward = m_Mgr->CreateUIViewInstance<GainRewardView>();
    ASSERT_NE(reward, nullptr);
    reward->SetData(num);
    EXPECT_EQ(reward->TxtBouns[0]->GetText(), std::to_string(num));
    Tap(reward->BtnOk->GetGameObject());
    EXPECT_EQ(m_Mgr->GetUIViewInstance<GainRewardView>(), nullptr);
  }
  EXPECT_EQ(common.Candy(), 65);

  // No: closed, the counter stays; yes: the store page and the rating told once.
  auto browser = std::make_shared<plat::HeadlessDeviceBackend>();
  m_Engine.Service<plat::Device>().SetBackend(browser);
  PlayerPrefsManager::Instance().SetString(GradeScoreView::kStoreUrlKey, "https://example.org/store");
  // A counter of 3 rather than 0 lets the check after "no" notice both a reset and a further
  // count.
  PlayerPrefsManager::Instance().SetInt(PlayerPrefsManager::RATE_TIMES(), 3);
  // Clears the queue so that the empty check after "no" and the single request after "yes" concern
  // the prompt alone.
  Take();
  GradeScoreView* prompt = m_Mgr->CreateUIViewInstance<GradeScoreView>();
  Frames(1);
  Tap(prompt->Btn_NO->GetGameObject());
  EXPECT_EQ(m_Mgr->GetUIViewInstance<GradeScoreView>(), nullptr);
  EXPECT_EQ(PlayerPrefsManager::Instance().GetInt(PlayerPrefsManager::RATE_TIMES()), 3);
  EXPECT_TRUE(TakeCmds().empty());
  prompt = m_Mgr->CreateUIViewInstance<GradeScoreView>();
  Frames(1);
  Tap(prompt->Btn_Yes->GetGameObject());
  EXPECT_EQ(browser->Opened(), std::vector<std::string>{"https://example.org/store"});
  // The message itself is taken here, not just its number, because Answer needs the request it
  // replies to.
  auto sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]->CmdId, 12009);
  // The flag and IsShowRateView are read after the server's reply with status 1, so the reply has
  // to be delivered first.
  Answer(*sent[0], {{"status", "1"}});
  EXPECT_EQ(common.ShowGradeScoreView, 1);
  EXPECT_FALSE(common.IsShowRateView()) << "once rated, never again";
  m_Engine.Service<plat::Device>().SetBackend(nullptr);
}

TEST_F(HomeSettings, TheLeagueLaddersHighestFirst) {
  ArenaInfoView* arena = m_Mgr->CreateUIViewInstance<ArenaInfoView>();
  Frames(1);
  ASSERT_NE(arena, nullptr);
  // The slots run opposite to the league numbers: index 0 is league 8 with 3600 and index 7 is the
  // lowest league, which starts at 0. The count is asserted first because both ends are indexed.
  ASSERT_EQ(arena->m_Slots.size(), 8u);
  EXPECT_EQ(arena->m_Slots[0].m_txtLeagueName->GetText(), UIUtils::GetText("League8_Name"));
  EXPECT_EQ(arena->m_Slots[0].m_txtLeagueScore->GetText(), "3600");
  EXPECT_EQ(arena->m_Slots[7].m_txtLeagueScore->GetText(), "0");
  EXPECT_NE(arena->m_Slots[0].m_txtLeagueInfo->GetText().find("240"), std::string::npos) << "league 8: weekly text with its cap";
  // Levels 1 to 4 take text 662, 5 to 8 text 663, any other none.
  struct Case {
    int m_Level;
    // A value of -1 means that the level has no text, so only the returned flag is compared and
    // not the string.
    int m_Text;
  };
  // The levels are the two ends of each range, 1 and 4, then 5 and 8, and the first number outside
  // on either side, 0 and 9.
  for (const Case& c : {Case{1, TextIdx::Rank_1}, Case{4, TextIdx::Rank_1}, Case{5, TextIdx::Rank_2}, Case{8, TextIdx::Rank_2}, Case{9, -1}, Case{0, -1}}) {
    bool has = false;
    // The last argument is an output that tells whether the level has a text; 30 and 100 are the
    // two values filled into it.
    const std::string info = ArenaInfoView::LeagueInfo(c.m_Level, 30, 100, has);
    EXPECT_EQ(has, c.m_Text >= 0) << c.m_Level;
    if (c.m_Text >= 0) {
      EXPECT_EQ(info, UIUtils::GetText(c.m_Text, 30, 100)) << c.m_Level;
    }
  }
  RankInfoView* rank = m_Mgr->CreateUIViewInstance<RankInfoView>();
  Frames(1);
  ASSERT_EQ(rank->m_Rows.size(), 8u);
  // The rank rows also start with the highest league, so row 0 carries the name of league 8, the
  // reward 400 and a completely filled bar. Its widgets are found by their path in the template,
  // so renaming an object there breaks these lookups.
  const plat::GameObject& top = *rank->m_Rows[0];
  EXPECT_EQ(top.GetTransform().Find("myrank/rank_bg/Text")->GetGameObject().GetComponent<plat::Text>()->GetText(), UIUtils::GetText("League8_Name"));
  EXPECT_EQ(top.GetTransform().Find("myrank/rank_bg/rewardicon/Text")->GetGameObject().GetComponent<plat::Text>()->GetText(), "400");
  EXPECT_FLOAT_EQ(top.GetTransform().Find("myrank/slidebg/light")->GetGameObject().GetComponent<plat::Image>()->FillAmount(), 1);
}
