// The home view: the tab switch and its lock, the back key, the showcase unit on the hour, the
// rating prompt's thresholds, the top bar's league and level bars, the badges, the start
// buttons behind the tutorial gate, and the timers of the mail notice and the friend list.
#include <gtest/gtest.h>

#include "client/home/HomePopups.h"
#include "client/home/SocialView.h"
#include "client/home/tests/HomeTestKit.h"
#include "client/services/data/CommonManager.h"
#include "client/services/data/PlayerPrefsManager.h"
#include "client/ui/framework/BattleloadingView.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/UIUtils.h"
#include "client/ui/screens/NewAndEmailView.h"
#include "client/ui/screens/TutorialView.h"
#include "platform/anim/Animation.h"
#include "platform/app/Device.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

using namespace hometest;

namespace {

using HomeViewTest = HomeTest;

float Width(const plat::Button* tab) { return plat::RectTransform::Get(tab->GetTransform().Parent())->Size().x; }
float X(const plat::GameObject& o) { return plat::RectTransform::Of(const_cast<plat::GameObject&>(o)).AnchoredPosition().x; }
bool BadgeShown(const plat::Ref<plat::Text>& t) { return t && t->GetTransform().Parent()->GetGameObject().ActiveSelf(); }

void Showcase(std::size_t count) {
  std::vector<std::int32_t>& list = CommonManager::Instance().mRandomCardList;
  list.clear();
  for (std::size_t i = 0; i < count; ++i) list.push_back(static_cast<std::int32_t>(1001 + i));
}

}  // namespace

TEST_F(HomeViewTest, TabsStartOnBattleAndAClickDuringASwitchIsDropped) {
  HomeView* home = OpenHome();
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(home->GetCurrentView(), 3);
  EXPECT_FLOAT_EQ(Width(home->BtnBattle.Get()), HomeView::m_btnSelectWidth);
  EXPECT_FALSE(home->BtnStart->GetGameObject().ActiveSelf());
  EXPECT_FALSE(home->BtnStartWithFour->GetGameObject().ActiveSelf());
  EXPECT_TRUE(home->BtnStartWithEight->GetGameObject().ActiveSelf());
  EXPECT_EQ(home->AmBattle->Speed(), 1);
  EXPECT_EQ(home->AmSocial->Speed(), 0);

  // The current tab: nothing, not even the animations.
  const std::string topState = home->AmTapImg->CurrentState();
  Tap(home->BtnBattle->GetGameObject());
  EXPECT_EQ(home->AmTapImg->CurrentState(), topState);
  EXPECT_FALSE(home->IsSwitching());

  // A second click 0.1 s into a switch is dropped; once the switch is done the next is taken.
  Tap(home->BtnSocial->GetGameObject());
  EXPECT_EQ(home->GetCurrentView(), 4);
  EXPECT_EQ(home->AmTapImg->CurrentState(), "home_tap_btn_battle-social");
  Frames(1, 0.05f);
  home->SwitchTab(5);
  EXPECT_EQ(home->GetCurrentView(), 4);
  Frames(10, 0.05f);
  EXPECT_FALSE(home->IsSwitching());
  EXPECT_FLOAT_EQ(Width(home->BtnSocial.Get()), HomeView::m_btnSelectWidth);
  EXPECT_FLOAT_EQ(Width(home->BtnBattle.Get()), HomeView::m_btnDefaultWidth);
  EXPECT_FLOAT_EQ(home->ImgTop->GetTransform().LocalPosition().x, HomeView::SocialPointX);
  EXPECT_FLOAT_EQ(X(*home->ViewRects[3]), 0);
  EXPECT_FLOAT_EQ(X(*home->ViewRects[2]), -1080);
  home->SwitchTab(5);
  EXPECT_EQ(home->GetCurrentView(), 5);

  // The lock as a table: seconds since the switch began, whether it still runs.
  struct Case {
    float m_Since;
    bool m_Running;
    bool m_Taken;
  };
  for (const Case& c : {Case{0.1f, true, false}, Case{0.79f, true, false}, Case{0.81f, true, true}, Case{0.1f, false, true}}) {
    Frames(12, 0.05f);
    home->m_currentView = 4;
    home->beforePos = c.m_Running ? 3 : 4;
    home->lastClickTime = m_Engine.Time().Time() - c.m_Since;
    home->SwitchTab(1);
    EXPECT_EQ(home->GetCurrentView() == 1, c.m_Taken) << c.m_Since << " " << c.m_Running;
    Frames(12, 0.05f);
    home->SwitchTab(4);
  }
  // Every page is 1080 wide and 1.78 x 1080 high.
  for (const auto& page : home->ViewRects)
    EXPECT_EQ(plat::RectTransform::Of(*page).SizeDelta(), (plat::Vec2{1080, 1922.4f}));
}

TEST_F(HomeViewTest, TheBackKeyGoesToBattleOrOpensTheQuitBox) {
  HomeView* home = OpenHome();
  struct Case {
    int m_Tab;
    bool m_TabsLocked;
    bool m_QuitBox;
  };
  for (const Case& c : {Case{4, false, false}, Case{5, false, false}, Case{1, false, false}, Case{3, false, true}, Case{1, true, true}}) {
    if (home->GetCurrentView() != c.m_Tab) {
      home->SwitchTab(c.m_Tab);
      Frames(20, 0.05f);
    }
    home->BtnShop->SetInteractable(!c.m_TabsLocked);
    EXPECT_TRUE(home->HandleEscape());
    Frames(20, 0.05f);
    EXPECT_EQ(BoxTitle() == UIUtils::GetText("Base_quit_title"), c.m_QuitBox) << c.m_Tab;
    EXPECT_EQ(home->GetCurrentView(), c.m_QuitBox ? c.m_Tab : 3) << c.m_Tab;
    if (c.m_QuitBox) {
      EXPECT_EQ(BoxText(), UIUtils::GetText("Base_quitthegame"));
      TapBox(false);
      EXPECT_FALSE(m_Engine.Service<plat::Device>().QuitRequested());
    }
  }
  home->HandleEscape();
  Frames(1);
  TapBox(true);
  EXPECT_TRUE(m_Engine.Service<plat::Device>().QuitRequested());
}

TEST_F(HomeViewTest, TheShowcaseChangesOnTheHour) {
  Showcase(24);
  HomeView* home = OpenHome();
  EXPECT_EQ(home->m_3DModel.Get(), nullptr) << "fewer than 25 units show no showcase";
  m_Mgr->CloseUIViewInstance<HomeView>();
  Frames(1);

  Showcase(25);
  CommonManager& common = CommonManager::Instance();
  home = OpenHome();
  ASSERT_NE(home->m_3DModel.Get(), nullptr);
  EXPECT_EQ(home->curUnitId, common.mRandomCardList[1]);
  EXPECT_EQ(home->m_3DModel->GetTransform().Parent(), &home->GoRoot->GetTransform());
  // 13:00:00 local: the next change at the next full hour.
  EXPECT_FLOAT_EQ(home->mModleChangeTime, 3599);

  // Seconds to the next full hour of the local clock, 60 when that is none.
  struct Case {
    int m_Minute, m_Second;
    float m_Wait;
  };
  const std::int64_t noon = 1767268800000;
  for (const Case& c : {Case{0, 0, 3599}, Case{59, 30, 29}, Case{30, 59, 1740}, Case{59, 59, 60}}) {
    m_Clock.SetUtcMilliseconds(noon + (c.m_Minute * 60 + c.m_Second) * 1000);
    common.ModleChangeTime = 0;
    home->UpdateShowcase(100);
    EXPECT_FLOAT_EQ(home->mModleChangeTime, c.m_Wait) << c.m_Minute << ":" << c.m_Second;
  }
  // No change before the wait is over; one after it, to the next unit of the list.
  const int shown = home->curUnitId;
  home->UpdateShowcase(100 + 59);
  EXPECT_EQ(home->curUnitId, shown);
  home->UpdateShowcase(100 + 61);
  EXPECT_NE(home->curUnitId, shown);
  EXPECT_EQ(home->curUnitId, common.mRandomCardList[static_cast<std::size_t>(common.CurrentUintId)]);
}

TEST_F(HomeViewTest, TheRatingPromptOpensAtThreeSevenAndThirteen) {
  struct Case {
    int m_Count;
    int m_Rated;
    bool m_Prompt;
  };
  for (const Case& c : {Case{2, 0, false}, Case{3, 0, true}, Case{4, 0, false}, Case{7, -1, true}, Case{13, 0, true},
                        Case{14, 0, false}, Case{7, 1, false}}) {
    PlayerPrefsManager::Instance().SetInt(PlayerPrefsManager::RATE_TIMES(), c.m_Count);
    CommonManager::Instance().ShowGradeScoreView = c.m_Rated;
    OpenHome();
    EXPECT_EQ(m_Mgr->GetUIViewInstance<GradeScoreView>() != nullptr, c.m_Prompt) << c.m_Count << " " << c.m_Rated;
    m_Mgr->CloseAll();
    Frames(1);
  }
}

TEST_F(HomeViewTest, TheTopBarsLeagueAndLevel) {
  // Bars of trophies: the league's start to the next league's; the top league is full.
  struct Case {
    int m_Score;
    float m_Value;
    const char* m_Text;
    int m_Next;
  };
  for (const Case& c : {Case{0, 0, "0/300", 300}, Case{450, 0.5f, "150/300", 600}, Case{3600, 1, "3600/3600", 3600},
                        Case{3700, 1, "3700/3700", 3600}}) {
    const HomeView::LeagueBar bar = HomeView::LeagueProgress(c.m_Score);
    EXPECT_FLOAT_EQ(bar.m_Value, c.m_Value) << c.m_Score;
    EXPECT_EQ(bar.m_Text, c.m_Text) << c.m_Score;
    EXPECT_EQ(bar.m_Next, c.m_Next) << c.m_Score;
  }
  // The candy line: daily below league 5, weekly from it; grey once the cap is reached.
  CommonManager& common = CommonManager::Instance();
  common.SetCandyToday(40);
  common.SetCandyWeekly(180);
  EXPECT_EQ(HomeView::CandyLine(0), UIUtils::GetText(TextIdx::DailyMaxEarn, "<color=#4CE64C>40</color>", 100));
  EXPECT_EQ(HomeView::CandyLine(1500), UIUtils::GetText(TextIdx::WeeklyMaxEarn, "<color=#999980>180</color>", 180));
  common.SetCandyToday(100);
  EXPECT_EQ(HomeView::CandyLine(0), UIUtils::GetText(TextIdx::DailyMaxEarn, "<color=#999980>100</color>", 100));
  // The account level: the highest level has a full bar and no text.
  EXPECT_EQ(HomeView::AccountExpBar(0).m_Text, "0/150");
  const HomeView::ExpBar top = HomeView::AccountExpBar(1000000);
  EXPECT_EQ(top.m_Level, 30);
  EXPECT_FLOAT_EQ(top.m_Value, 1);
  EXPECT_EQ(top.m_Text, "");

  common.SetTrophy(3700);
  HomeView* home = OpenHome();
  EXPECT_EQ(home->TxtLeagueExp->GetText(), "3700/3700");
  EXPECT_FLOAT_EQ(home->SdLeagueExp->Value(), 1);
  EXPECT_EQ(home->TxtLeague->GetText(), UIUtils::GetText("League8_Name"));
  EXPECT_EQ(home->TxtNickName->GetText(), "Ann");
  common.SetTrophy(0);
}

TEST_F(HomeViewTest, BadgesShowTheirNumbers) {
  HomeView* home = OpenHome();
  SocialView* social = home->m_socialView.Get();
  ASSERT_NE(social, nullptr);
  home->SetSocialHint(3);
  EXPECT_TRUE(BadgeShown(home->TxtSocialHint));
  EXPECT_TRUE(BadgeShown(social->TxtRequestHint));
  EXPECT_EQ(social->TxtRequestHint->GetText(), "3");
  home->SetSocialHint(0);
  EXPECT_FALSE(BadgeShown(home->TxtSocialHint));
  EXPECT_FALSE(BadgeShown(social->TxtRequestHint));
  EXPECT_EQ(home->TxtSocialHint->GetText(), "0");
  home->SetSocialHint(2);
  home->SetSocialHint(-1);
  EXPECT_FALSE(BadgeShown(home->TxtSocialHint));
  EXPECT_TRUE(BadgeShown(social->TxtRequestHint)) << "-1 hides only the tab's badge";

  // The events badge also marks the mail tab of the news page.
  home->SetEventHint(2);
  EXPECT_TRUE(BadgeShown(home->TxtEventHint));
  plat::Button* mailTab = home->EmailView()->TabBtnList[2].Get();
  EXPECT_TRUE(mailTab->GetTransform().Find("hint")->GetGameObject().GetComponent<plat::Image>()->Enabled());
  EXPECT_EQ(mailTab->GetTransform().Find("hint/Text")->GetGameObject().GetComponent<plat::Text>()->GetText(), "2");
  home->SwitchTab(5);
  Frames(20, 0.05f);
  EXPECT_FALSE(BadgeShown(home->TxtEventHint)) << "shown tab, no badge";

  home->FriendOnlineHint(0);
  EXPECT_TRUE(home->ImgHintBg->GetGameObject().ActiveSelf());
  EXPECT_EQ(home->ImgHintBg->GetSprite()->Name(), home->SpHintRedOrGreed[0]);
  home->FriendOnlineHint(2);
  EXPECT_EQ(home->ImgHintBg->GetSprite()->Name(), home->SpHintRedOrGreed[1]);
}

TEST_F(HomeViewTest, StartButtonsPassTheTutorialGate) {
  HomeView* home = OpenHome();
  // The first start of a run shows how to play; its Play button starts the mode.
  Tap(home->BtnStartWithEight->GetGameObject());
  EXPECT_TRUE(m_Rooms.empty());
  TutorialView* tutorial = m_Mgr->GetUIViewInstance<TutorialView>();
  ASSERT_NE(tutorial, nullptr);
  tutorial->OnPlay();
  Frames(1);
  EXPECT_EQ(m_Rooms, (std::vector<std::string>{"random 8"}));
  EXPECT_NE(m_Mgr->GetUIViewInstance<BattleloadingView>(), nullptr);
  m_Mgr->CloseUIViewInstance<BattleloadingView>();

  // With the stored flag set every mode starts at once.
  PlayerPrefsManager::Instance().SetInt(PlayerPrefsManager::TOTRIAL_FINISH(), 1);
  m_Rooms.clear();
  home->onClickStart();
  home->onClickStartFour();
  EXPECT_EQ(m_Rooms, (std::vector<std::string>{"random 2", "random 4"}));
  m_Mgr->CloseUIViewInstance<BattleloadingView>();
  Frames(1);
  Tap(home->BtnOffline->GetGameObject());
  EXPECT_EQ(m_Rooms.back(), "offline 4");
  EXPECT_FALSE(home->BtnOffline->Interactable());
  EXPECT_FALSE(home->BtnStartWithEight->Interactable());
  EXPECT_NE(m_Mgr->GetUIViewInstance<BattleloadingView>(), nullptr);
}

TEST_F(HomeViewTest, TheMailNoticeIsAskedEveryMinuteAndTheFriendListOnTheSocialPage) {
  HomeView* home = OpenHome();
  home->SwitchTab(1);
  // 130 s on the gauntlet page: notices at 5, 65 and 125 s; no friend list.
  std::vector<float> notices;
  int friendLists = 0;
  for (int i = 0; i < 260; ++i) {
    Frames(1, 0.5f);
    for (int cmd : TakeCmds()) {
      if (cmd == 17007) notices.push_back(m_Engine.Time().UnscaledTime());
      if (cmd == 14004) ++friendLists;
    }
  }
  ASSERT_EQ(notices.size(), 3u);
  EXPECT_NEAR(notices[0], 5.5f, 0.6f);
  EXPECT_NEAR(notices[1] - notices[0], 60.5f, 0.6f);
  EXPECT_EQ(friendLists, 0);
  // On the social page with its friend list shown: every 10 s (the request stamps the time).
  home->SwitchTab(4);
  for (int i = 0; i < 44; ++i) {
    Frames(1, 0.5f);
    for (int cmd : TakeCmds())
      if (cmd == 14004) ++friendLists;
  }
  EXPECT_GE(friendLists, 2);
  EXPECT_LE(friendLists, 3);
}
