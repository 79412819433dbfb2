// The battle view's round cycle and the end-of-match screens in a running offline match: the
// fight-end banners by streak, the neutral and the player fight-start banners, the preparation
// that brings the view back to the own board, delayed experience, the watching markers, the
// victory and defeat sequences with their timing, and the splashes, the result table and the
// detail by battle type.
#include <gtest/gtest.h>

#include "client/battle_screens/BattleEndViews.h"
#include "client/battle_screens/BattleViewDetailInfo.h"
#include "client/battle_screens/BattleViewPlayerRank.h"
#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/BattleViewSynergy.h"
#include "client/battle_screens/tests/battle_support.h"
#include "client/services/data/CommonManager.h"
#include "client/session/BattleFlow.h"
#include "client/session/BattleResultManager.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/framework/UIUtils.h"
#include "config/ConfigLibInterface.h"
#include "platform/anim/Animation.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/bridge/QelPlatform.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"

namespace {

// An object counts as shown only if it and its parents are all active, so a banner under a hidden
// parent reads as hidden. A null pointer also reads as hidden.
bool Shown(const plat::GameObject* o) { return o && o->ActiveInHierarchy(); }
// For references to components: looks at the object that owns the component, whatever the
// component's own enabled flag says. References to plain objects are passed to the overload above
// through Get().
template <class T>
bool Shown(const plat::Ref<T>& c) {
  return c.Get() && c->GetGameObject().ActiveInHierarchy();
}
std::string TextOf(const plat::Ref<plat::Text>& t) { return t.Get() ? t->GetText() : std::string("<none>"); }
std::string ChildText(const plat::Ref<plat::GameObject>& parent, const char* path) {
  plat::Transform* t = parent.Get() ? parent->GetTransform().Find(path) : nullptr;
  auto* text = t ? t->GetGameObject().GetComponent<plat::Text>() : nullptr;
  return text ? text->GetText() : "<none>";
}
// Reads the graphic's own enabled flag, not whether its object is active. A path that isn't found
// gives false too; the fight-start test expects the same paths both false and true, which shows
// that they exist.
bool ChildEnabled(const plat::Ref<plat::GameObject>& parent, const char* path) {
  plat::Transform* t = parent.Get() ? parent->GetTransform().Find(path) : nullptr;
  auto* g = t ? t->GetGameObject().GetComponent<plat::Graphic>() : nullptr;
  return g && g->Enabled();
}

// Starts a match for each test and keeps the battle view with its ranking and HUD at hand. The
// tests call the view's methods directly and then step frames to see what its timers do.
class QelBattleScreensRounds : public battletest::BattleFixture {
 protected:
  void SetUp() override {
    StartMatch();
    m_View = View();
    ASSERT_NE(m_View, nullptr);
    m_Rank = m_View->PlayerRank.Get();
    m_Hud = m_View->DetailInfo.Get();
    ASSERT_NE(m_Rank, nullptr);
    ASSERT_NE(m_Hud, nullptr);
    // The tests switch this marker and read it without a check of their own; a failed assertion
    // here keeps the test body from running.
    ASSERT_TRUE(m_Hud->GoWaiting);
    // Pve is the starting point of each test; those about online matches set Pvp themselves before
    // they trigger an end screen.
    BattleResultManager::Instance().m_BattleType = BattleType::Pve;
  }
  // The result manager is a singleton that outlives the fixture, so its battle type and its rows
  // are put back before the next test.
  void TearDown() override {
    BattleResultManager::Instance().m_BattleType = BattleType::Pvp;
    BattleResultManager::Instance().Reset();
  }
  // Seconds of frames; the match stands still (paused) so that only the view's waits run.
  void Wait(float seconds) {
    // Runs whole frames and rounds up: Wait(0.12f) takes three frames, 0.15 s. Checks around a
    // deadline therefore keep some distance from it on both sides.
    for (float t = 0; t < seconds; t += 0.05f) Frame(0.05f);
  }
  void Pause(bool paused) {
    if (QelPlatform* mode = QelVornLibInterface::Instance().Platform()) mode->SetPause(paused);
  }
  // Null when no view of this type is open, so it serves for both opening and closing. Ask again
  // after frames in which a view may have closed instead of keeping the old pointer.
  template <class T>
  T* ViewOf() const {
    return m_Mgr->GetUIViewInstance<T>();
  }
  // These three are borrowed and never refreshed. Once the battle view closes, as it does when the
  // result table opens, they must not be used.
  BattleView* m_View = nullptr;
  BattleViewPlayerRank* m_Rank = nullptr;
  BattleViewDetailInfo* m_Hud = nullptr;
};

TEST_F(QelBattleScreensRounds, AFightEndsWithTheStreakBannerAtExactlyFiveOrTenElseTheWinOrLoseBanner) {
  Pause(true);
  // The losing banner takes the winner's name from this text, which a fight-start banner would
  // normally have filled; hence "Cedar won this fight" below.
  m_View->TextReadyState->SetText("Cedar");
  // The cases stand on both sides of the two special streaks: 4 and 6 around 5, 11 after 10. A
  // losing streak of five gets the plain losing banner. The time is how many seconds the banner
  // stays, and the title is compared for streak banners only.
  struct Case {
    int streak;
    bool win;
    const char* banner;  // "streak", "win", "lose"
    float time;
    const char* title;
  } cases[] = {{4, true, "win", 3, ""},    {5, true, "streak", 1.8f, "5 wins in a row!"}, {6, true, "win", 3, ""},
               {10, true, "streak", 1.8f, "10 wins in a row!"}, {11, true, "win", 3, ""}, {-5, false, "lose", 3, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.streak);
    // Hidden by hand, so that its return at the end can only come from the banner running out.
    m_Hud->GoWaiting->SetActive(false);
    m_View->BattleEnd(c.streak, c.win, 100);
    Frame(0.05f);
    const std::string banner = c.banner;
    EXPECT_EQ(Shown(m_View->AnimWinStreak), banner == "streak");
    EXPECT_EQ(Shown(m_View->AniWin.Get()), banner == "win");
    EXPECT_EQ(Shown(m_View->AniLose.Get()), banner == "lose");
    if (banner == "streak") {
      EXPECT_EQ(TextOf(m_View->TextWinStreakNum), std::to_string(c.streak));
      EXPECT_EQ(TextOf(m_View->TextWinStreakTitle), c.title);
    }
    if (banner == "lose") {
      EXPECT_EQ(ChildText(m_View->AniLose, "Text"), "Cedar won this fight");
    }
    // Shown for its time, then gone with the HUD's waiting marker.
    Wait(c.time - 0.2f);
    EXPECT_TRUE(Shown(m_View->AnimWinStreak) || Shown(m_View->AniWin.Get()) || Shown(m_View->AniLose.Get()));
    EXPECT_FALSE(Shown(m_Hud->GoWaiting.Get()));
    // With the frame after BattleEnd, a streak banner was last seen at about 1.65 s of its 1.8;
    // this wait passes the end at about 1.95 s. For the 3 s banners the two moments are about 2.85
    // and 3.15 s.
    Wait(0.3f);
    EXPECT_FALSE(Shown(m_View->AnimWinStreak) || Shown(m_View->AniWin.Get()) || Shown(m_View->AniLose.Get()));
    EXPECT_TRUE(Shown(m_Hud->GoWaiting.Get()));
  }
}

TEST_F(QelBattleScreensRounds, TheFightStartBannerNamesTheOpponentWithHisSynergiesOrTheNeutralRound) {
  Pause(true);
  QelBrainData_Player* me = Me();
  ASSERT_NE(me, nullptr);
  // A neutral round: its title, no name, no vs marks, no synergy row.
  ASSERT_NE(ConfigLibInterface::Instance().GetRoundData(2)->Ref().m_Opponent, "0");
  // The last argument picks the banner: false plays the fight start, true the preparation. The
  // round number picks the title and, through the round's configured opponent, whether the round
  // is neutral.
  m_View->ShowPrepareAnimation(me, 2, false);
  EXPECT_EQ(TextOf(m_View->TextReadyState), UIUtils::GetText("NeutralRound_2"));
  EXPECT_EQ(TextOf(m_View->TextReadyEnemy), "Round 2\n<size=60>VS</size>");
  EXPECT_TRUE(m_View->TextReadyEnemy->Enabled());
  EXPECT_FALSE(Shown(m_View->SynergEmeyParent));
  // The fight-start call also fills the name and the vs marks of the win banner, long before that
  // banner is shown. That is why AniWin is read here while it is still hidden.
  EXPECT_EQ(ChildText(m_View->AniWin, "OpponentName_Text"), "");
  for (const char* path : {"Vs_text", "Image", "Image/Image"}) EXPECT_FALSE(ChildEnabled(m_View->AniWin, path)) << path;
  EXPECT_EQ(m_View->AniBattleReady->CurrentState(), "BattleStageStart");
  EXPECT_TRUE(Shown(m_View->AniBattleReady));

  // The preparation banner hides the round title.
  m_View->ShowPrepareAnimation(me, 3, true);
  // Only the text component is switched off, so the check reads its enabled flag and not the
  // object's state.
  EXPECT_FALSE(m_View->TextReadyEnemy->Enabled());
  EXPECT_EQ(TextOf(m_View->TextReadyState), UIUtils::GetText(TextIdx::BattleMsg_PREPARE));
  EXPECT_EQ(m_View->AniBattleReady->CurrentState(), "BattleStagePrepare");

  // Against a player: his name, the vs marks and his active synergies for 2.5 s.
  Pause(false);
  const QelBrainData_Player* opponent = nullptr;
  // The enemy is looked up anew on each pass, and the cast gives null when it is no player, so
  // neutral rounds are passed over. Two synergies at least make the order of the cells below worth
  // checking.
  ASSERT_TRUE(RunUntil([&] {
    const QelBrainData_Player* own = Me();
    opponent = own ? dynamic_cast<const QelBrainData_Player*>(own->m_DynamicStruct.m_EnemyPlayer.Get(own->Context())) : nullptr;
    return opponent && opponent->GetAllActiveSynergyInfo().size() >= 2;
  }, 2.0f, 1000));
  // The match stands still from here, so the synergies and the name read now are still those the
  // banner reads.
  Pause(true);
  const std::int16_t round = static_cast<std::int16_t>(Round());
  const std::size_t synergies = opponent->GetAllActiveSynergyInfo().size();
  const std::string name = BattleView::GetPlayerName(opponent);
  m_View->ShowPrepareAnimation(Me(), round, false);
  EXPECT_EQ(TextOf(m_View->TextReadyState), name);
  EXPECT_EQ(ChildText(m_View->AniWin, "OpponentName_Text"), name);
  for (const char* path : {"Vs_text", "Image", "Image/Image"}) EXPECT_TRUE(ChildEnabled(m_View->AniWin, path)) << path;
  EXPECT_TRUE(Shown(m_View->SynergEmeyParent));
  ASSERT_EQ(m_View->m_SynergEmList.size(), synergies);
  // A local copy keeps the iterator valid through the loop. The map runs in the order of its keys,
  // and the cells must come in that same order; the size check above keeps the iterator from
  // running past the end.
  const std::map<eUnitSpec, int> active = opponent->GetAllActiveSynergyInfo();
  auto it = active.begin();
  for (const auto& cell : m_View->m_SynergEmList) {
    EXPECT_EQ(cell->SynergyData(), ConfigLibInterface::Instance().GetSynergyData(it->first));
    EXPECT_EQ(cell->m_CurLv, it->second);
    EXPECT_EQ(cell->enemyPlayerId, opponent->BrainId());
    ASSERT_TRUE(cell->Btn.Get());
    // The banner's cells are for looking at only; their buttons don't react.
    EXPECT_FALSE(cell->Btn->Interactable());
    ++it;
  }
  // Shown again, the row is rebuilt, not added to.
  m_View->ShowPrepareAnimation(Me(), round, false);
  EXPECT_EQ(m_View->m_SynergEmList.size(), synergies);
  // No frame ran between the two calls, so the 2.5 s count from the same moment for both: still
  // shown after 2.4 s, gone after 2.6.
  Wait(2.4f);
  EXPECT_TRUE(Shown(m_View->SynergEmeyParent));
  Wait(0.2f);
  EXPECT_FALSE(Shown(m_View->SynergEmeyParent));
}

TEST_F(QelBattleScreensRounds, APreparationBringsTheViewBackToTheOwnBoardWithTheBagClosedAndItsBannerAfterATenth) {
  Pause(true);
  const std::int64_t own = Me()->BrainId();
  // Everything the preparation must undo is set wrong first: the bag open, another board watched,
  // the banner off, the ranking and its names folded away.
  m_View->ItemTopParent->SetActive(true);
  m_Rank->WatchingPlayerId = own + 1;
  // The watched player is held in two places, the ranking and the level agent; both are set, so
  // the view starts from a consistent state.
  QelAILibVornAgent_Level::Instance()->SetCurWatchingPlayerBrainId(own + 1);
  m_View->AniBattleReady->GetGameObject().SetActive(false);
  m_Rank->SwitchShow(false);
  m_Rank->SwitchAllName(false);
  // The bag, the watched board and the ranking are put right within this call, with no frame in
  // between; only the banner waits for its tenth of a second.
  m_View->OnEnterIdle(4);
  EXPECT_FALSE(m_View->ItemTopParent->ActiveSelf());
  EXPECT_EQ(m_Rank->WatchingPlayerId, own) << "back to the own board";
  EXPECT_TRUE(m_Rank->Showing);
  EXPECT_TRUE(m_Rank->AllShowingName);
  EXPECT_FALSE(Shown(m_View->AniBattleReady));
  Wait(0.15f);
  EXPECT_TRUE(Shown(m_View->AniBattleReady));
  EXPECT_EQ(m_View->AniBattleReady->CurrentState(), "BattleStagePrepare");

  // The level's standby: the fight banner half a second later.
  m_View->BattleReady(5);
  Wait(0.4f);
  // At 0.4 s the state left by the preparation is still there; the next wait brings it to about
  // 0.55 s, past the half second.
  EXPECT_EQ(m_View->AniBattleReady->CurrentState(), "BattleStagePrepare");
  Wait(0.15f);
  EXPECT_EQ(m_View->AniBattleReady->CurrentState(), "BattleStageStart");
}

TEST_F(QelBattleScreensRounds, ExperienceShowsAfterItsDelayAndTheWatchingMarkersFollowTheBoard) {
  Pause(true);
  QelBrainData_Player* me = Me();
  QelBrainData_Player* other = Player(me->BrainId() + 1);
  // The last argument is the delay in seconds, 2 for the own player and 0 for the other. The
  // other's change would thus already show after the next frame if it reached the HUD.
  m_View->OnPlayerExpChange(*me, 4, true, 2);
  m_View->OnPlayerExpChange(*other, 2, false, 0);
  // No real experience is negative, so any write by the view shows up as a change from -1.
  m_Hud->playerExp = -1;
  Frame(0.05f);
  EXPECT_EQ(m_Hud->playerExp, -1) << "another player's experience reaches the ranking only";
  // About 1.85 s have run after this wait and about 2.15 s after the next one, on either side of
  // the 2 s delay.
  Wait(1.8f);
  EXPECT_EQ(m_Hud->playerExp, -1);
  Wait(0.3f);
  EXPECT_EQ(m_Hud->playerExp, me->m_DynamicStruct.m_Exp);

  // Watching another board: the back button and the backdrop; the HUD's waiting marker gives way.
  plat::GameObject& frame = m_Engine.CreateObject("WaitingFrame");
  // OnWatchPlayer switches the marker itself and the image on the marker's parent. The test builds
  // its own pair of objects so that both can be observed.
  frame.AddComponent<plat::Image>();
  plat::GameObject& waiting = m_Engine.CreateObject("Waiting");
  waiting.GetTransform().SetParent(&frame.GetTransform(), false);
  m_Hud->GoWaiting = &waiting;
  // The argument tells whether the watched board is the own one: false shows the way back, true
  // removes it.
  m_View->OnWatchPlayer(false);
  EXPECT_TRUE(Shown(m_View->BtnBackToSelf));
  EXPECT_TRUE(Shown(m_View->WatchingBg.Get()));
  EXPECT_FALSE(waiting.ActiveSelf());
  EXPECT_FALSE(frame.GetComponent<plat::Image>()->Enabled());
  m_View->OnWatchPlayer(true);
  EXPECT_FALSE(Shown(m_View->BtnBackToSelf));
  EXPECT_FALSE(Shown(m_View->WatchingBg.Get()));
  EXPECT_TRUE(waiting.ActiveSelf());
  // An eliminated player's markers stay as they are.
  me->m_DynamicStruct.m_Life = QelFloat(0);
  // The same call showed the back button above; with the own life at 0 it leaves the button
  // hidden.
  m_View->OnWatchPlayer(false);
  EXPECT_FALSE(Shown(m_View->BtnBackToSelf));
}

TEST_F(QelBattleScreensRounds, TheOfflineDefeatWaitsForItsButtonAndTheSplashComesTwoSecondsAfterTheLoss) {
  Pause(true);
  QelBrainData_Player* me = Me();
  // Alive again within the two seconds: no splash.
  me->m_DynamicStruct.m_Life = QelFloat(0);
  // The cards and the HUD go at once, while the splash only gets scheduled. The argument is the
  // final rank, which the splash later shows as "3rd" for 3.
  m_View->ShowDefeatView(4);
  EXPECT_FALSE(Shown(m_View->CardParent));
  EXPECT_FALSE(m_Hud->GetGameObject().ActiveSelf()) << "the HUD goes";
  // The life is looked at again when the two seconds are up, so a player who is alive by then gets
  // no splash.
  me->m_DynamicStruct.m_Life = QelFloat(20);
  Wait(2.1f);
  EXPECT_EQ(ViewOf<BattleDefeatView>(), nullptr);

  // A life below zero counts as lost just like zero.
  me->m_DynamicStruct.m_Life = QelFloat(-3);
  m_View->ShowDefeatView(3);
  Wait(1.9f);
  EXPECT_EQ(ViewOf<BattleDefeatView>(), nullptr);
  Wait(0.2f);
  BattleDefeatView* defeat = ViewOf<BattleDefeatView>();
  ASSERT_NE(defeat, nullptr);
  EXPECT_EQ(TextOf(defeat->m_rank), "3rd");
  // Offline it stays past its time, until its button.
  Wait(defeat->m_cd + 0.5f);
  // The same view must still be open; the assertion stops the test here, before the pointer is
  // used for the button below.
  ASSERT_EQ(ViewOf<BattleDefeatView>(), defeat);
  // The button is pressed by a touch at its centre instead of calling its handler, so the test
  // also covers that it can be reached on the screen. Press and release fall into separate frames.
  const plat::Vec2 at = plat::CanvasRectOf(plat::RectTransform::Of(defeat->m_close->GetGameObject())).Center();
  m_Driver.TouchDown(0, at);
  Frame();
  m_Driver.TouchUp(0, at);
  Frame();
  Frame();
  EXPECT_EQ(ViewOf<BattleDefeatView>(), nullptr);
  EXPECT_EQ(BattleFlow::Instance(), nullptr) << "home: the match is left";
}

TEST_F(QelBattleScreensRounds, AnOnlineDefeatClosesItselfIntoTheEliminatedLayoutAndVictoryLeadsToTheTable) {
  Pause(true);
  BattleResultManager::Instance().m_BattleType = BattleType::Pvp;
  Me()->m_DynamicStruct.m_Life = QelFloat(0);
  m_View->ShowDefeatView(2);
  Wait(2.1f);
  BattleDefeatView* defeat = ViewOf<BattleDefeatView>();
  ASSERT_NE(defeat, nullptr);
  EXPECT_FALSE(Shown(m_View->BtnReturn));
  // The view closes itself after its own time m_cd, so the pointer is not used again after this
  // wait.
  Wait(defeat->m_cd + 0.1f);
  EXPECT_EQ(ViewOf<BattleDefeatView>(), nullptr);
  EXPECT_TRUE(Shown(m_View->BtnReturn));
  EXPECT_FALSE(Shown(m_View->BtnItem));
  EXPECT_FALSE(Shown(m_View->SynergyView));
  EXPECT_NE(BattleFlow::Instance(), nullptr) << "he watches on";

  // A victory online: its splash two seconds later; its button opens the result table.
  BattlePlayData row;
  row.Uid = CommonManager::Instance().Uid();
  row.RankNum = 1;
  row.Name = "Me";
  // The rows are keyed by rank. They must be in place before the victory's button is pressed,
  // since the table opens from them.
  BattleResultManager::Instance().m_BattlePlayData = {{1, row}};
  // The own life is still 0 from the defeat above; unlike the defeat splash, the victory splash
  // comes regardless of it.
  m_View->ShowVictoryView();
  Wait(1.9f);
  EXPECT_EQ(ViewOf<BattleVictoryView>(), nullptr);
  Wait(0.2f);
  BattleVictoryView* victory = ViewOf<BattleVictoryView>();
  ASSERT_NE(victory, nullptr);
  Wait(victory->m_cd + 0.5f);
  ASSERT_NE(ViewOf<BattleVictoryView>(), nullptr) << "a victory waits for its button";
  victory->OnClose();
  Frame();
  BattleResultView* table = ViewOf<BattleResultView>();
  ASSERT_NE(table, nullptr);
  Frame();
  EXPECT_EQ(ViewOf<BattleView>(), nullptr) << "the table closes the battle view";
}

TEST_F(QelBattleScreensRounds, TheResultTableShowsItsRowsLightsTheOwnOneAndOpensAPlayersDetail) {
  Pause(true);
  BattleResultManager::Instance().m_BattleType = BattleType::Pvp;
  const std::int32_t own = CommonManager::Instance().Uid();
  // The rewards and counts follow from the rank, so that each row has its own numbers: rank 1
  // gives 20 trophies, 24 candies, 45 experience and 9 wins, the values checked below.
  auto make = [](std::int32_t uid, int rank, const char* name, bool isFriend) {
    BattlePlayData r;
    r.Uid = uid;
    r.RankNum = rank;
    r.Name = name;
    r.IsFriend = isFriend;
    r.ScoreReward = 30 - rank * 10;
    r.CamdyReward = 25 - rank;
    r.Exp = 50 - rank * 5;
    r.winNum = 10 - rank;
    r.LostNum = rank;
    r.RoundNum = 10;
    return r;
  };
  BattlePlayData first = make(-77, 1, "Badger", false);
  // Nine synergies: the row shows eight; Demon has one tier, Ranger three.
  for (eUnitSpec s : {eUnitSpec::Ranger, eUnitSpec::Demon, eUnitSpec::Berserker, eUnitSpec::Beast, eUnitSpec::Warlock,
                      eUnitSpec::Guardian, eUnitSpec::Mage, eUnitSpec::Assassin, eUnitSpec::Troll})
    first.SynergyData.push_back({s, 1});
  // The stars run 1, 2, 3, 1 over the four cards, which gives the detail one card of each kind to
  // check.
  for (int i = 0; i < 4; ++i) first.CardData.push_back({1001, static_cast<std::int32_t>(1 + i % 3)});
  std::map<int, BattlePlayData> rows{{1, first}, {2, make(own, 2, "Me", true)}, {3, make(55, 3, "Cedar", true)}};
  BattleResultView::Open(rows);
  Frame();
  BattleResultView* table = ViewOf<BattleResultView>();
  ASSERT_NE(table, nullptr);
  // The table holds eight rows whatever the number of players; rows without data are switched off,
  // not removed.
  ASSERT_EQ(table->ItemViewData.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(table->ItemViewData[i]->GetGameObject().ActiveSelf(), i < 3) << i;
  EXPECT_EQ(table->GetTransform().Find("bricon")->GetGameObject().GetComponent<plat::Text>()->GetText(), "2nd place");
  BattleResultItemView& top = *table->ItemViewData[0];
  BattleResultItemView& mine = *table->ItemViewData[1];
  EXPECT_EQ(TextOf(top.TxtName), "Badger");
  EXPECT_EQ(TextOf(top.TxtRank), "1");
  EXPECT_EQ(TextOf(top.TxtTrophy), "20");
  EXPECT_EQ(TextOf(top.TxtCandy), "24");
  EXPECT_EQ(TextOf(top.TxtExp), "45");
  EXPECT_EQ(TextOf(top.TxtWin), "9");
  EXPECT_FALSE(top.ImgLight->Enabled());
  EXPECT_TRUE(mine.ImgLight->Enabled());
  EXPECT_TRUE(Shown(top.BtnAdd));
  // The own row carries the friend flag in this data, so neither it nor Cedar's row offers to add
  // a friend.
  EXPECT_FALSE(Shown(mine.BtnAdd));
  EXPECT_FALSE(Shown(table->ItemViewData[2]->BtnAdd)) << "a friend";
  EXPECT_EQ(top.m_Data.Avatar, "1") << "a missing avatar reads as the first";
  for (const auto& badge : top.Doubles) EXPECT_FALSE(badge->GetTransform().Parent()->GetGameObject().ActiveSelf());
  // Eight synergy slots; their dots by tier count and reached tier.
  for (int n = 0; n < 8; ++n) EXPECT_TRUE(top.Synergies[n].m_Root->ActiveSelf()) << n;
  EXPECT_FALSE(mine.Synergies[0].m_Root->ActiveSelf());
  // Spells a slot's three dots as text: '-' for a hidden dot, '.' for one shown but not lit, 'o'
  // for a lit one. Three tiers with the first reached read "o..", a single tier "o--".
  const auto dots = [](const BattleResultItemView::SynergySlot& s) {
    std::string out;
    for (std::size_t j = 0; j < 3; ++j) out += !s.m_Dots[j]->ActiveSelf() ? '-' : s.m_DotImages[j]->Enabled() ? 'o' : '.';
    return out;
  };
  // The expected dots are worked out from the configured number of tiers, so the test follows the
  // config when a synergy gains or loses one.
  const auto tiers = [](eUnitSpec s) { return ConfigLibInterface::Instance().GetSynergyData(s)->Ref().m_SynergyParas.size(); };
  EXPECT_EQ(dots(top.Synergies[0]), tiers(eUnitSpec::Ranger) >= 3 ? "o.." : "o.-");
  EXPECT_EQ(dots(top.Synergies[1]), tiers(eUnitSpec::Demon) == 1 ? "o--" : tiers(eUnitSpec::Demon) == 2 ? "o.-" : "o..");

  // The own uid missing: "BattleResult_-1", a text the game has not.
  rows.erase(2);
  // Filling the same table again must also clear what is gone. Rows go by their key and don't move
  // up: with rank 2 missing, the second row is switched off although Cedar still has rank 3.
  table->SetViewData(rows);
  EXPECT_EQ(table->GetTransform().Find("bricon")->GetGameObject().GetComponent<plat::Text>()->GetText(), "");
  EXPECT_FALSE(table->ItemViewData[1]->GetGameObject().ActiveSelf());

  // A row's click: its player's detail with the board's cards and their stars.
  top.OnClickSelf();
  Frame();
  BattleDetailView* detail = ViewOf<BattleDetailView>();
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(TextOf(detail->TxtName), "Badger");
  ASSERT_EQ(detail->ItemCardData.size(), 10u);
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(detail->ItemCardData[i]->ActiveSelf(), i < 4) << i;
  for (int s = 1; s <= 3; ++s)
    EXPECT_EQ(detail->ItemCardData[2]->GetTransform().Find("Star/Star0" + std::to_string(s))->GetGameObject().ActiveSelf(), s <= 3);
  // The first card has one star, so its second star must be off, while the third card above shows
  // all three.
  EXPECT_FALSE(detail->ItemCardData[0]->GetTransform().Find("Star/Star02")->GetGameObject().ActiveSelf());
  // The second card has two stars, and its star images take the sprite of that level.
  EXPECT_EQ(detail->ItemCardData[1]->GetTransform().Find("Star/Star01")->GetGameObject().GetComponent<plat::Image>()->GetSprite(),
            detail->SpSliver);

  // Its return: the table again; the table's return: home.
  detail->BtnReturn->m_OnClick.Invoke();
  Frame();
  EXPECT_EQ(ViewOf<BattleDetailView>(), nullptr);
  // The table was kept while the detail was open, so the pointer from before still serves.
  table->OnClickReturn();
  Frame();
  EXPECT_EQ(ViewOf<BattleResultView>(), nullptr);
  EXPECT_EQ(BattleFlow::Instance(), nullptr);
}

}  // namespace
