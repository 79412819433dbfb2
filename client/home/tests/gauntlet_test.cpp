// The gauntlet: the battle mode and the fighters by mastery, the page's resting, fix-fight and
// mastery rules, the season's countdown, the entries' answers (not enough candy, other
// statuses, a paid entry and a fixed fight), the count-down's timeline, and the fight played
// out to its champion with the time scale back at 1.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/home/GauntletView.h"
#include "client/home/tests/HomeTestKit.h"
#include "client/services/data/CommonManager.h"
#include "client/services/data/GameTime.h"
#include "client/session/GachaFlow.h"
#include "client/session/events/QelEditorEventHandler.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/UIUtils.h"
#include "platform/anim/Animation.h"
#include "platform/audio/Audio.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "scene/bridge/QelExtensions.h"
#include "scene/assets/QelStage.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Unit.h"

using namespace hometest;

namespace {

using Gauntlet = HomeTest;
using Mode = GachaFlow::eBattleMode;

// Remembers when each sound started (engine time) by its clip's name.
class Ears : public plat::SilentAudioBackend {
 public:
  explicit Ears(plat::Engine& engine) : m_Engine(engine) {}
  // The call still goes to the silent backend first, so this override only adds a log entry. A
  // clip started twice is logged twice, which is what lets the tests count drum beats.
  void Start(int voice, const plat::AudioClip& clip, float gain, float pitch, bool loop) override {
    SilentAudioBackend::Start(voice, clip, gain, pitch, loop);
    m_Heard.push_back({clip.Name(), m_Engine.Time().Time()});
  }
  // Matches by substring, so "Drum" finds every clip with that in its name. Times come back in the
  // order the sounds started, and the list is empty if none matched.
  std::vector<float> Times(const std::string& name) const {
    std::vector<float> out;
    for (const auto& [clip, at] : m_Heard)
      if (clip.find(name) != std::string::npos) out.push_back(at);
    return out;
  }
  // Held by reference, so the engine must outlive this backend.
  plat::Engine& m_Engine;
  std::vector<std::pair<std::string, float>> m_Heard;
};

// Counts the unit brains in the bridge's current simulation. No context counts as 0, so a result
// of 0 covers both a fight whose champions have not appeared yet and a simulation that has been
// dropped.
int Units() {
  QelContext* context = QelVornLibInterface::Instance().ContextObj();
  if (!context) return 0;
  std::vector<QelBrainData*> units;
  QelAILibInterface::GetBrains(*context, eQelAIType::Unit, &units);
  return static_cast<int>(units.size());
}

}  // namespace

// Mastery levels and ids are matched by position: with {0, 1, 2, 3} the first three ids are at 2
// or less and fight, while 1010 at 3 sits out.
TEST_F(Gauntlet, TheBattleModeAndTheFightersByMastery) {
  const std::vector<std::int32_t> ids = {1001, 1004, 1007, 1010};
  struct Case {
    std::vector<int> m_Mastery;
    Mode m_Mode;
    std::vector<std::int16_t> m_Fighters;
  };
  const Case cases[] = {
      {{2, 5, 5, 5}, Mode::Normal, {1001}},                 // Normal: mastery 2 or less; one left meets 9999
      {{0, 1, 2, 3}, Mode::Normal, {1001, 1004, 1007}},
      {{3, 3, 10, 12}, Mode::Hardcore, {1001, 1004}},       // all 3 or more: Hardcore, 9 or less fight
      {{9, 10, 10, 10}, Mode::Hardcore, {1001}},
      {{10, 10, 10, 10}, Mode::Hardcore, {}},
  };
  for (const Case& c : cases) {
    SetSeason(c.m_Mastery);
    EXPECT_EQ(GachaFlow::GetBattleMode(), c.m_Mode) << testing::PrintToString(c.m_Mastery);
    std::vector<std::int16_t> want = c.m_Fighters;
    // The expected list gets the dummy opponent only when exactly one fighter is left. With every
    // mastery at 10 nobody fights, and the list must stay empty rather than hold a lone dummy.
    if (want.size() == 1) want.push_back(GachaFlow::kDummyUnitId);
    EXPECT_EQ(GachaFlow::Fighters(ids, CommonManager::Instance().m_ChampionMasteryLevel), want) << testing::PrintToString(c.m_Mastery);
  }
  CommonManager::Instance().m_GachaSeasonUnitId.clear();
  EXPECT_EQ(GachaFlow::GetBattleMode(), Mode::Hardcore) << "no champions";
}

TEST_F(Gauntlet, RestingFixFightAndMasteryRules) {
  // Fix-fight: mastery 9 or less, and more than two others above 9 or at 4 to 8.
  struct Fix {
    std::vector<int> m_Mastery;
    std::vector<bool> m_Allowed;
  };
  // Two cases traced. In {4, 5, 6, 9} the last champion has three others within 4 to 8, so it may
  // be fixed. The first one sees 5, 6 and 9, and since 9 is neither above 9 nor within 4 to 8 only
  // two count, which is not enough.
  for (const Fix& f : {Fix{{10, 10, 5, 2}, {false, false, false, true}}, Fix{{10, 10, 10, 10}, {false, false, false, false}},
                       Fix{{4, 5, 6, 9}, {false, false, false, true}}, Fix{{3, 5, 6, 0}, {false, false, false, false}}})
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(GauntletView::FixFightAllowed(f.m_Mastery, i), f.m_Allowed[static_cast<std::size_t>(i)]) << testing::PrintToString(f.m_Mastery) << " " << i;

  // The bar of a mastery level.
  struct Bar {
    int m_N;
    bool m_Hardcore;
    // The effect level is 2 at exactly 3, 3 at exactly 9 and 1 for the other levels tried here, so
    // it marks reaching a step and not being past it.
    int m_Lv;
    const char* m_Text;
    float m_Value;
    bool m_Star, m_ThreeStar;
  };
  // The label restarts after the first three levels: 6 gives 6 - 3 = 3, "3/6", half a bar. From 9
  // on the total is 7 and the bar is simply full, so 9 reads "6/7" and 12 reads "9/7", both with
  // value 1. A level of exactly 3 depends on the mode: "3/3" in Normal, "0/6" in Hardcore.
  for (const Bar& b : {Bar{0, false, 1, "0/3", 0, true, false}, Bar{2, true, 1, "2/3", 2.0f / 3, true, false},
                       Bar{3, true, 2, "0/6", 0, true, true}, Bar{3, false, 2, "3/3", 1, true, false},
                       Bar{6, true, 1, "3/6", 0.5f, true, true}, Bar{9, true, 3, "6/7", 1, false, false},
                       Bar{12, true, 1, "9/7", 1, false, false}}) {
    const GauntletView::MasteryRow row = GauntletView::MasteryLine(b.m_N, b.m_Hardcore);
    EXPECT_EQ(row.m_EffectLv, b.m_Lv) << b.m_N;
    EXPECT_EQ(row.m_Num, b.m_Text) << b.m_N;
    EXPECT_FLOAT_EQ(row.m_Value, b.m_Value) << b.m_N;
    EXPECT_EQ(row.m_BarStarShown, b.m_Star) << b.m_N;
    EXPECT_EQ(row.m_ThreeStarSprite, b.m_ThreeStar) << b.m_N;
  }

  // On the page: Normal rests from 3, Hardcore from 10; the buttons follow the rules.
  HomeView* home = OpenHome();
  // The 0 and the 1 keep this season in Normal mode, so the champions at 3 and 5 must rest.
  SetSeason({0, 3, 5, 1});
  home->SwitchTab(1);
  Frames(2);
  GauntletView* page = GauntletView::Instance();
  ASSERT_NE(page, nullptr);
  GachaHomeDisplayer* row = GachaFlow::Instance()->m_HomeDisplayer.Get();
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->Slots().size(), 4u);
  const std::vector<bool> resting = {false, true, true, false};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(page->m_ChampionInfo[static_cast<std::size_t>(i)].m_ZZZ->GetGameObject().ActiveSelf(), resting[static_cast<std::size_t>(i)]) << i;
    // Highlight and rest sign are opposites: a champion in the row is lit exactly when it can
    // fight.
    EXPECT_EQ(row->IsHighlighted(i), !resting[static_cast<std::size_t>(i)]) << i;
  }
  // Mastery 5 counts in the second span even in Normal mode: 5 - 3 = 2 of 6.
  EXPECT_EQ(page->m_ChampionInfo[2].m_Num->GetText(), "2/6");
  EXPECT_TRUE(page->m_BtnEnterGauntlet->GetGameObject().ActiveSelf());
  // No champion in this season has three others that count, so there is nobody to fix a fight for.
  EXPECT_FALSE(page->m_BtnFixFight->GetGameObject().ActiveSelf());
  EXPECT_EQ(page->m_TxtEnterGauntletPrice->GetText(), "50");

  // Only the last champion qualifies now: it is at 2, and the others at 10, 10 and 5 all count.
  // The third, at 5, has only the two tens.
  SetSeason({10, 10, 5, 2});
  GachaFlow::Instance()->Refresh();
  EXPECT_TRUE(page->m_BtnFixFight->GetGameObject().ActiveSelf());
  // With both buttons shown, they stand mirrored around x = 0.
  EXPECT_FLOAT_EQ(page->m_BtnFixFight->GetTransform().LocalPosition().x, -page->m_BtnEnterGauntlet->GetTransform().LocalPosition().x);
  // Clicking starts the choice and not a fight: the hint asks for a champion, the entry button
  // goes away, and a lock covers those that FixFightAllowed refuses.
  page->OnClick_BtnFixFight();
  EXPECT_EQ(page->m_Hint->GetText(), UIUtils::GetText(TextIdx::Gauntlet_fix_choice));
  EXPECT_FALSE(page->m_BtnEnterGauntlet->GetGameObject().ActiveSelf());
  EXPECT_TRUE(page->m_ChampionInfo[2].m_Lock->GetGameObject().ActiveSelf());
  EXPECT_FALSE(page->m_ChampionInfo[3].m_Lock->GetGameObject().ActiveSelf());
  page->OnClick_ChampionButton(2);
  EXPECT_EQ(BoxTitle(), "") << "a champion that may not be fixed asks nothing";
  page->OnClick_ChampionButton(3);
  EXPECT_EQ(BoxText(), UIUtils::GetText(TextIdx::Gauntlet_Confirmation_upgrade, UIUtils::GetText("Unit_Name_1010")));
  // Declining the confirmation leaves the choice altogether, back to the normal state.
  TapBox(false);
  EXPECT_EQ(page->m_State, GauntletView::eState::Normal);

  // At 10 everyone rests even in Hardcore and nobody is low enough to be fixed, so both buttons go
  // and the hint takes their place.
  SetSeason({10, 10, 10, 10});
  GachaFlow::Instance()->Refresh();
  EXPECT_TRUE(page->m_Hint->GetGameObject().ActiveSelf());
  EXPECT_EQ(page->m_Hint->GetText(), UIUtils::GetText(TextIdx::Gauntlet_Maxlevel));
  EXPECT_FALSE(page->m_BtnEnterGauntlet->GetGameObject().ActiveSelf());
  EXPECT_FALSE(page->m_BtnFixFight->GetGameObject().ActiveSelf());
}

TEST_F(Gauntlet, TheSeasonsCountdown) {
  // 90061 = 86400 + 3600 + 60 + 1, so one day, one hour and one minute, with the last second not
  // shown. Below a day the other text shows seconds too: 3725 is 1 h, 2 min, 5 s.
  EXPECT_EQ(GauntletView::TimeLeftText(90061), UIUtils::GetText(TextIdx::Gaunlet_CD, 1, 1, 1));
  EXPECT_EQ(GauntletView::TimeLeftText(3725), UIUtils::GetText(TextIdx::Gauntlet_cd_2, 1, 2, 5));
  HomeView* home = OpenHome();
  SetSeason({0, 0, 0, 0}, 50, 90061);
  home->SwitchTab(1);
  Frames(1);
  GauntletView* page = GauntletView::Instance();
  EXPECT_EQ(page->m_TimeLeft->GetText(), GauntletView::TimeLeftText(90061));
  EXPECT_EQ(page->m_UpdateTimeInterval, 60) << "a day or more: every 60 frames";
  SetSeason({0, 0, 0, 0}, 50, 100);
  // Zeroed so that the next update handles the new season at once, without waiting out the 60
  // frames set before.
  page->m_UpdateTimeInterval = 0;
  page->UpdateTime();
  EXPECT_EQ(page->m_UpdateTimeInterval, 10);
  // Empties the record of sent commands, so that the count below covers only what the season's end
  // causes.
  Take();
  // The season's end: one request for the new season, and no countdown until it answers.
  m_Clock.AdvanceMilliseconds(101000);
  // Forty updates span several 10-frame intervals, enough for a repeated request to show up as a
  // second 18001.
  for (int i = 0; i < 40; ++i) page->UpdateTime(), Frames(1);
  EXPECT_EQ(CommonManager::Instance().m_GachaChampionTime, 0);
  const std::vector<int> cmds = TakeCmds();
  EXPECT_EQ(std::count(cmds.begin(), cmds.end(), 18001), 1);
  // Away from the gauntlet tab, the page falls back to its idle interval.
  home->SwitchTab(3);
  Frames(20, 0.05f);
  EXPECT_EQ(page->m_UpdateTimeInterval, GauntletView::kIdleInterval);
}

TEST_F(Gauntlet, TheEntriesAnswers) {
  CommonManager& common = CommonManager::Instance();
  HomeView* home = OpenHome();
  SetSeason({0, 0, 0, 0}, 50);
  home->SwitchTab(1);
  Frames(2);
  GachaFlow* flow = GachaFlow::Instance();
  GauntletView* page = GauntletView::Instance();

  // Too little candy: the page's box, and its answer gives the buttons back.
  common.SetCandy(20);
  // 20 is less than the cost of 50, so the page answers by itself before any request.
  page->OnClick_BtnEnterGauntlet();
  EXPECT_EQ(BoxTitle(), UIUtils::GetText(TextIdx::Gauntlet_Nomoney));
  EXPECT_EQ(BoxText(), UIUtils::GetText(TextIdx::Gauntlet_Nomoney_Desc));
  TapBox(false);
  EXPECT_TRUE(home->BtnShop->Interactable());
  // The server's -1 after the entry took the buttons: either answer gives them back.
  common.SetCandy(200);
  page->OnClick_BtnEnterGauntlet();
  EXPECT_FALSE(home->BtnShop->Interactable());
  TapBox(true);
  // The whole list is compared, so the confirmed entry sends one request and nothing besides.
  ASSERT_EQ(TakeCmds(), std::vector<int>{18002});
  // The arguments are the status, a champion id and the kind of entry: 1 for a paid one, 0 for a
  // fixed fight.
  flow->NetworkResponse(GachaFlow::kNotEnoughCandy, 0, 1);
  TapBox(false);
  EXPECT_TRUE(home->BtnShop->Interactable());
  EXPECT_FALSE(flow->FightRunning());
  // Any other status: the "Error" box with its number, no fight.
  flow->NetworkResponse(-2, 0, 1);
  EXPECT_EQ(BoxTitle(), "Error");
  EXPECT_EQ(BoxText(), "-2");
  TapBox(true);
  EXPECT_FALSE(flow->FightRunning());
  EXPECT_EQ(common.Candy(), 200);

  // A fixed fight takes no candy and marks the chosen champion.
  flow->NetworkResponse(GachaFlow::kAccepted, 1007, 0);
  EXPECT_TRUE(flow->FightRunning());
  EXPECT_EQ(common.Candy(), 200);
  for (int i = 0; i < 4; ++i) {
    // 1007 is the third id of the season, hence index 2.
    const bool chosen = i == 2;
    // Despite its name, m_Choosen is shown on the three champions that were not picked, with the
    // "not chosen" sprite. The picked one has it hidden and is highlighted instead.
    EXPECT_EQ(page->m_ChampionInfo[static_cast<std::size_t>(i)].m_Choosen->GetGameObject().ActiveSelf(), !chosen) << i;
    EXPECT_EQ(flow->m_HomeDisplayer->IsHighlighted(i), chosen) << i;
  }
  EXPECT_EQ(page->m_ChampionInfo[0].m_Choosen->GetSprite()->Name(), page->m_NotChoosen);

  // A paid entry takes the cost and marks nothing.
  flow->NetworkResponse(GachaFlow::kAccepted, 1004, 1);
  // 200 - 50 = 150, and the page and the home view must both show the new amount.
  EXPECT_EQ(common.Candy(), 150);
  EXPECT_EQ(page->m_Candy->GetText(), "150");
  EXPECT_EQ(home->TxtCandy->GetText(), "150");
  EXPECT_EQ(flow->m_WinnerId, 1004);
}

TEST_F(Gauntlet, AFightCountsDownPlaysOutAndEndsWithItsChampion) {
  auto ears = std::make_shared<Ears>(m_Engine);
  m_Engine.Service<plat::AudioSystem>().SetBackend(ears);
  // Must come before the handler is saved below, so that the wrapper passes events on to the
  // installed one.
  QelEditorEventHandler::Install();
  // The champion the match ends with, as the handler hears it.
  int champion = 0;
  const QelExtensions::EventHandler handler = QelExtensions::HandleEvent;
  // Wraps the installed handler to listen in on the match's end. The pointer form of any_cast
  // yields null for a payload of another type, so such an event is passed on without being read.
  QelExtensions::HandleEvent = [&champion, handler](QelDelegateCenter::Event ev, std::any a, std::any b, std::int64_t p1,
                                                    std::int64_t p2, std::int64_t p3) {
    if (ev == QelDelegateCenter::Event::GameEnd)
      if (const auto* brain = std::any_cast<QelBrainData*>(&b))
        if (const auto* unit = dynamic_cast<const QelBrainData_Unit*>(*brain); unit && unit->TableConfig())
          champion = unit->TableConfig()->Ref().m_Id;
    // The payloads are moved only here, after b has been read. Without this call the game's own
    // handling of the event would be lost.
    return handler(ev, std::move(a), std::move(b), p1, p2, p3);
  };
  HomeView* home = OpenHome();
  SetSeason({0, 0, 0, 0}, 50);
  home->SwitchTab(1);
  Frames(20, 0.05f);
  GachaFlow* flow = GachaFlow::Instance();
  GauntletView* page = GauntletView::Instance();
  CommonManager::Instance().SetCandy(100);

  flow->NetworkResponse(GachaFlow::kAccepted, 1007, 1);
  // Taken right after the answer with no frame between, so it is the zero point of the whole
  // timeline.
  const float start = m_Engine.Time().Time();
  EXPECT_TRUE(page->m_BtnTimeSpeed->GetGameObject().ActiveSelf());
  EXPECT_TRUE(page->AnimCountDown->GetGameObject().ActiveSelf());
  EXPECT_EQ(page->AnimCountDown->CurrentState(), GachaFlow::kCountDownState);
  // -1 means not sampled yet. Each count is taken once, on the first frame at or past its time, so
  // the two samples fall on either side of the champions' arrival at 5.5 s.
  int unitsAt5 = -1, unitsAt6 = -1;
  bool countDownAt8 = false;
  while (m_Engine.Time().Time() - start < 8.7f) {
    Frames(1, 0.05f);
    const float t = m_Engine.Time().Time() - start;
    if (unitsAt5 < 0 && t >= 5.3f) unitsAt5 = Units();
    if (unitsAt6 < 0 && t >= 6.0f) unitsAt6 = Units();
    // Looks just before the fight starts at 8.5 s, when the count-down must still be up. The loop
    // ends at 8.7 s, when it must be gone.
    if (t > 8.2f && t < 8.4f) countDownAt8 = page->AnimCountDown->GetGameObject().ActiveSelf();
  }
  // Drums at 0, 1, 2 and 3 s, the count at 4 s; the champions at 5.5 s, the fight at 8.5 s.
  const std::vector<float> drums = ears->Times("Drum");
  ASSERT_EQ(drums.size(), 4u);
  // The tolerance is one 0.05 s frame plus a little, since a sound can start only on a frame.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(drums[i] - start, static_cast<float>(i), 0.06f) << i;
  const std::vector<float> count = ears->Times("3_2_1_cutdown_loud");
  ASSERT_EQ(count.size(), 1u);
  EXPECT_NEAR(count[0] - start, 4, 0.06f);
  EXPECT_EQ(unitsAt5, 0);
  // All masteries are 0, so all four champions fight and no dummy is needed.
  EXPECT_EQ(unitsAt6, 4);
  EXPECT_TRUE(countDownAt8);
  EXPECT_FALSE(page->AnimCountDown->GetGameObject().ActiveSelf());

  // Twice as fast, until one champion stands; 3 s later everything is back, at time scale 1.
  page->OnClick_BtnTimeSpeed();
  EXPECT_FLOAT_EQ(m_Engine.Time().TimeScale(), 2);
  EXPECT_FALSE(page->m_BtnTimeSpeed->GetGameObject().ActiveSelf());
  Take();
  // The limit of 4000 frames keeps a fight that never ends from hanging the test; the next check
  // then reports it.
  for (int i = 0; i < 4000 && flow->FightRunning(); ++i) Frames(1, 0.05f);
  EXPECT_FALSE(flow->FightRunning());
  EXPECT_EQ(champion, 1007) << "the server's winner stands last";
  EXPECT_FALSE(ears->Times("Battle-Vanquisher_Loop").empty()) << "the gauntlet's own battle music";
  EXPECT_FLOAT_EQ(m_Engine.Time().TimeScale(), 1);
  EXPECT_TRUE(page->ShowLvUp);
  EXPECT_EQ(Units(), 0) << "the fight's simulation is dropped";
  const std::vector<int> cmds = TakeCmds();
  EXPECT_EQ(std::count(cmds.begin(), cmds.end(), 18001), 1) << "the mastery is asked for once";
  // The wrapper writes to the local champion by reference, so it must be unhooked before the test
  // returns.
  QelExtensions::HandleEvent = nullptr;
  m_Engine.Service<plat::AudioSystem>().SetBackend(nullptr);
}

TEST_F(Gauntlet, AFightIsDroppedWithTheHomeViewThatHeldIt) {
  HomeView* home = OpenHome();
  SetSeason({0, 0, 0, 0}, 50);
  home->SwitchTab(1);
  Frames(20, 0.05f);
  CommonManager::Instance().SetCandy(100);
  GachaFlow::Instance()->NetworkResponse(GachaFlow::kAccepted, 1007, 1);
  // Speeding up first gives the closing something to undo: the time scale must return to 1
  // although the fight never reached its end.
  GauntletView::Instance()->OnClick_BtnTimeSpeed();
  // 200 frames of 0.05 s make 10 s, past the 8.5 s at which the fight starts.
  Frames(200, 0.05f);  // the count-down is over: the champions fight
  ASSERT_TRUE(GachaFlow::Instance()->FightRunning());
  ASSERT_GT(Units(), 0);

  // A restart or the match's scene closes the home view mid-fight; a new home view finds no
  // fight left to step.
  m_Mgr->CloseAll();
  Frames(2, 0.05f);
  // The flow goes away with the home view, so the instance used at the end belongs to the newly
  // opened one.
  EXPECT_EQ(GachaFlow::Instance(), nullptr);
  EXPECT_FLOAT_EQ(m_Engine.Time().TimeScale(), 1);
  EXPECT_EQ(TarnSingleton<QelStage>::Instance(), nullptr);
  EXPECT_EQ(Units(), 0) << "the fight's simulation is dropped";
  OpenHome();
  // Gives the new home view a second of frames in which a leftover fight would show itself through
  // units or a running flag.
  Frames(20, 0.05f);
  EXPECT_EQ(Units(), 0);
  EXPECT_FALSE(GachaFlow::Instance()->FightRunning());
}
