// The battle HUD and its pop-ups: the start, the phase timer's colours and sizes by seconds left
// and its drums, the population's colours, the experience bars, gold and prices, the buy-exp
// debounce, the refresh refused while the shop is locked, the lost-HP hint, the experience odds
// and the gold income window.
#include <gtest/gtest.h>

#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/BattleViewDetailInfo.h"
#include "client/battle_screens/BattleViewPlayerRank.h"
#include "client/battle_screens/BattleViewPopupInfo.h"
#include "client/battle_screens/tests/battle_support.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/StringFormatter.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/framework/UIUtils.h"
#include "config/ConfigLibInterface.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelInput.h"

namespace {

using HUD = BattleViewDetailInfo;

// Each test works in one of two ways. Some create the battle view without a match and call the
// HUD's setters with chosen numbers; the others start a match and compare what the HUD shows with
// the simulation's own state.
class QelBattleScreensHud : public battletest::BattleFixture {
 protected:
  // The HUD hangs off the current battle view, so this may be called only once a view exists.
  HUD& Hud() const { return *View()->DetailInfo; }
  // Reads the object's own active flag, not that of its parents. A null component counts as not
  // shown, so a false result alone doesn't prove that the element exists.
  static bool Shown(const plat::Component* c) { return c && c->GetGameObject().ActiveSelf(); }
  // Compares red, green and blue within 0.0001 to absorb float rounding. Alpha is left out, so two
  // colours that differ only there count as the same.
  static bool Same(plat::Color a, plat::Color b) {
    return std::abs(a.r - b.r) < 1e-4f && std::abs(a.g - b.g) < 1e-4f && std::abs(a.b - b.b) < 1e-4f;
  }
  const QelBrainData_Level* Level() const { return QelBrainData_Level::GetLevelBrain(QelVornLibInterface::Instance().ContextObj()); }
  // Dereferences the level without a check; a wait that may run before the level exists must test
  // Level() first.
  eQelAIState LevelState() const { return Level()->m_StaticStruct.m_InfoStruct.m_StateName; }
};

// No match is started here: the view comes straight from the UI manager, so these are the values
// it has before any simulation state reaches it.
TEST_F(QelBattleScreensHud, TheStartShowsOneGoldAnEmptyBoardInGreenAndNoLevelUp) {
  ASSERT_EQ(m_Error, "");
  BattleView* view = m_Mgr->CreateUIViewInstance<BattleView>();
  ASSERT_NE(view, nullptr);
  const HUD& hud = *view->DetailInfo;
  // The row for zero experience is the first level; its unit limit is the figure expected after
  // the slash.
  const TablePlayerLv::TablePlayerLvStruct first = ConfigLibInterface::Instance().GetLvDataByExp(0).Ref();
  EXPECT_EQ(hud.TextPlayerGold->GetText(), "1");
  EXPECT_EQ(hud.TextPlayerPop->GetText(), "<color=#00FF00>0</color>/" + std::to_string(first.m_ChessNum));
  EXPECT_EQ(hud.TextExpTitle->GetText(), UIUtils::GetText(TextIdx::Battle_Capacity));
  EXPECT_FALSE(Shown(hud.AnimLvUp.Get()));
  EXPECT_FALSE(Shown(hud.AnimAddGold.Get()));
  EXPECT_FALSE(hud.TextAnimAddExp->Enabled());
  EXPECT_FALSE(hud.m_bLocked);
  EXPECT_TRUE(Shown(hud.ImgUnlock.Get()));
  EXPECT_FALSE(Shown(hud.ImgLock.Get()));
  // The population view is made hidden; the pop-up panel is closed.
  ASSERT_NE(m_Mgr->GetUIViewInstance<BattlePopView>(), nullptr);
  EXPECT_FALSE(m_Mgr->GetUIViewInstance<BattlePopView>()->GetGameObject().ActiveSelf());
  EXPECT_FALSE(view->PopupInfo->GetGameObject().ActiveSelf());
}

// Checks the look as a pure function of the seconds first, then plays a real preparation and holds
// the shown timer against that same function.
TEST_F(QelBattleScreensHud, TheTimerTakesItsColourAndSizeBySecondsLeftAndEachDrumSoundsOnce) {
  struct Look {
    int m_Shown;
    plat::Color m_Color;
    float m_Scale;
    float m_Y;
    bool m_Round;
  };
  const plat::Color white = plat::Color::White(), yellow{1, 0.9f, 0.2f, 1}, red{1, 0.2f, 0.2f, 1};
  // The rows stand on both sides of each change: 11 is still white, 10 is yellow, enlarged and
  // raised from 464 to 480; 6 is still yellow, 5 is red. The round is shown only in the white
  // stage, and 0 keeps the red look.
  for (const Look& l : {Look{30, white, 1, 464, true}, Look{11, white, 1, 464, true}, Look{10, yellow, 1.2f, 480, false},
                        Look{6, yellow, 1.2f, 480, false}, Look{5, red, 1.2f, 480, false}, Look{1, red, 1.2f, 480, false},
                        Look{0, red, 1.2f, 480, false}}) {
    SCOPED_TRACE(l.m_Shown);
    const HUD::TimerLook look = HUD::TimerLookOf(l.m_Shown);
    EXPECT_TRUE(Same(look.m_Color, l.m_Color));
    EXPECT_FLOAT_EQ(look.m_Scale, l.m_Scale);
    EXPECT_FLOAT_EQ(look.m_Position.y, l.m_Y);
    EXPECT_EQ(look.m_ShowRound, l.m_Round);
  }

  // Through a whole preparation: what the timer shows, and the second each countdown sound took.
  StartMatch();
  ASSERT_TRUE(RunUntil([this] { return Level() && LevelState() == eQelAIState::Idle; }));
  // Quickly to the last dozen seconds.
  RunUntil([this] {
    // Idle time minus the time spent in the state is what is left. Steps of 0.5 s stop between
    // 11.5 and 12 s, before the timer turns yellow at 10, so the fine steps below see both colour
    // changes and all five drums.
    return Level()->m_DynamicStruct.m_IdleTime - Level()->m_StaticStruct.m_StateStruct.StateTime().floatValue() < 12;
  }, 0.5f, 200);
  // In frames of 0.1 s the HUD's update every 10th frame comes once a second.
  std::vector<int> sounded;
  // No timer shows -1, so the first number read always counts as new.
  int lastShown = -1;
  bool seenYellow = false, seenRed = false, seenRedArea = false;
  while (LevelState() == eQelAIState::Idle) {
    Frame(0.1f);
    seenRedArea |= QelAILibVornAgent_Player::Me()->m_RedArea->ActiveSelf();
    // A state is noted only when it differs from the last one noted. A drum that lasts several
    // frames gives one entry, while one that came back after another would give a second entry and
    // fail the comparison below.
    if (Hud().sfxState > 0 && (sounded.empty() || sounded.back() != Hud().sfxState)) sounded.push_back(Hud().sfxState);
    const plat::Text& timer = *Hud().TxtPhaseTimer;
    // The frame just run may have ended the preparation. The state is asked again because the
    // timer may then hold the standby's tagged text, on which std::stoi would throw. An unchanged
    // number is skipped too, so each second is checked once.
    if (LevelState() != eQelAIState::Idle || timer.GetText() == std::to_string(lastShown)) continue;
    lastShown = std::stoi(timer.GetText());
    const HUD::TimerLook look = HUD::TimerLookOf(lastShown);
    EXPECT_TRUE(Same(timer.GetColor(), look.m_Color)) << lastShown;
    EXPECT_FLOAT_EQ(timer.GetTransform().LocalScale().x, look.m_Scale) << lastShown;
    EXPECT_FLOAT_EQ(timer.Rect().AnchoredPosition().y, look.m_Position.y) << lastShown;
    // 8 and 3 are samples from inside the yellow and red stages; they prove that the loop really
    // passed through both.
    seenYellow |= lastShown == 8;
    seenRed |= lastShown == 3;
  }
  EXPECT_TRUE(seenYellow && seenRed);
  EXPECT_EQ(sounded, (std::vector<int>{5, 4, 3, 2, 1}));
  // The empty board's red area of the last seconds is gone from the standby's first frame on,
  // whenever the player's next update comes.
  EXPECT_TRUE(seenRedArea);
  EXPECT_FALSE(View()->IsShowRedAreaByPop);
  EXPECT_FALSE(QelAILibVornAgent_Player::Me()->m_RedArea->ActiveSelf());
  // The standby's three seconds: ready, settle, go (from the HUD's first update in it).
  const std::string format = "<size=50>{0}</size>\n";
  std::vector<std::string> texts;
  while (LevelState() == eQelAIState::Standby) {
    Frame(0.1f);
    const std::string t = Hud().TxtPhaseTimer->GetText();
    // rfind with position 0 is a starts-with test. It passes over the preparation's last number,
    // which stays until the HUD's first update in standby, and repeats of the same word collapse
    // into one entry.
    if (t.rfind("<size=50>", 0) == 0 && (texts.empty() || texts.back() != t)) texts.push_back(t);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{StringFormatter::Format(format, UIUtils::GetText(TextIdx::Battle_READY)),
                                             StringFormatter::Format(format, UIUtils::GetText(TextIdx::Battle_SETTLE)),
                                             StringFormatter::Format(format, UIUtils::GetText(TextIdx::Battle_GO))}));
  EXPECT_EQ(Hud().sfxState, -1) << "the next preparation sounds again";
}

// The count and the limit are written straight into the HUD's fields, then SetPlayerPop builds the
// texts of both the HUD line and the large population view.
TEST_F(QelBattleScreensHud, ThePopulationIsGreenBelowWhiteAtAndRedAboveItsLimit) {
  ASSERT_EQ(m_Error, "");
  HUD& hud = *m_Mgr->CreateUIViewInstance<BattleView>()->DetailInfo;
  const BattlePopView& pop = *m_Mgr->GetUIViewInstance<BattlePopView>();
  struct Case {
    int m_Cur, m_Max;
    const char* m_Code;
  };
  // At 2 of 4 the line reads a green 2 followed by /4. At 4 of 4 the HUD line turns white while
  // both texts of the large view are empty; at 5 of 4 both views show the 5 in red.
  for (const Case& c : {Case{2, 4, "00FF00"}, Case{4, 4, "FFFFFF"}, Case{5, 4, "FF3333"}, Case{0, 1, "00FF00"}}) {
    SCOPED_TRACE(std::to_string(c.m_Cur) + "/" + std::to_string(c.m_Max));
    hud.curPop = c.m_Cur;
    hud.maxPop = c.m_Max;
    hud.SetPlayerPop();
    const std::string n = std::to_string(c.m_Cur), max = std::to_string(c.m_Max);
    EXPECT_EQ(hud.TextPlayerPop->GetText(), std::string("<color=#") + c.m_Code + ">" + n + "</color>/" + max);
    // At the limit the large view has nothing to say.
    EXPECT_EQ(pop.TxtPop->GetText(), c.m_Cur == c.m_Max ? std::string() : std::string("<color=#") + c.m_Code + ">" + n + "</color>");
    EXPECT_EQ(pop.TxtPopMax->GetText(), c.m_Cur == c.m_Max ? std::string() : "/" + max);
  }
}

// One fill is exact and the other counts whole purchases only. For 19 in 10..30, 9 of 20 is
// gained: the exact fill is 0.45, the whole one 8/20 = 0.4, and the span divides into 5 purchases
// of 4.
TEST_F(QelBattleScreensHud, TheExpBarsFillByAFloatDivisionAndALevelWithoutSpanShowsFull) {
  using Row = TablePlayerLv::TablePlayerLvStruct;
  auto row = [](int exp) {
    Row r;
    r.m_Exp = exp;
    return r;
  };
  struct Case {
    int m_Exp, m_From, m_Next;  // m_Next < 0: no next row
    // m_Fill is the exact share of the level; m_FillInt is the share covered by complete
    // purchases.
    float m_Fill, m_FillInt;
    int m_Divide;
  };
  // 5 in 2..6 is 3/4 = 0.75, which an integer division would turn into 0. The last three rows have
  // a zero span, a negative span and no next level; these show full bars and no divisions instead
  // of dividing by the span.
  for (const Case& c : {Case{2, 2, 6, 0, 0, 1}, Case{4, 2, 6, 0.5f, 0, 1}, Case{5, 2, 6, 0.75f, 0, 1}, Case{19, 10, 30, 0.45f, 0.4f, 5},
                        Case{26, 10, 30, 0.8f, 0.8f, 5}, Case{12, 12, 12, 1, 1, 0}, Case{12, 12, 8, 1, 1, 0}, Case{40, 40, -1, 1, 1, 0}}) {
    SCOPED_TRACE(std::to_string(c.m_Exp) + " in " + std::to_string(c.m_From) + ".." + std::to_string(c.m_Next));
    const Row next = row(c.m_Next);
    // A missing next level is passed as a null pointer, not as a row with -1 experience.
    const HUD::ExpBars bars = HUD::ExpBarsOf(c.m_Exp, row(c.m_From), c.m_Next < 0 ? nullptr : &next);
    EXPECT_FLOAT_EQ(bars.m_Fill, c.m_Fill);
    EXPECT_FLOAT_EQ(bars.m_FillInt, c.m_FillInt);
    EXPECT_EQ(bars.m_Divide, c.m_Divide);
  }
  // The ticks: none up to one purchase, then halves, quarters, eighths.
  HUD& hud = *m_Mgr->CreateUIViewInstance<BattleView>()->DetailInfo;
  // The second number is the index of the tick sprite, and -1 means that no ticks are shown.
  // Counts between two steps take the finer sprite, as 3 takes that of 4, and 9 stays on the last
  // one.
  for (const auto& [divide, sprite] : std::vector<std::pair<int, int>>{{1, -1}, {2, 0}, {3, 1}, {4, 1}, {5, 2}, {9, 2}}) {
    SCOPED_TRACE(divide);
    hud.SetExpDivide(divide);
    EXPECT_EQ(Shown(hud.ImgExpDivide.Get()), sprite >= 0);
    if (sprite >= 0) {
      EXPECT_EQ(hud.ImgExpDivide->GetSprite(), hud.ImgExpDivideSprites[static_cast<std::size_t>(sprite)]);
    }
  }
}

TEST_F(QelBattleScreensHud, GoldShowsItsInterestCoinsAndThePricesTheirColours) {
  ASSERT_EQ(m_Error, "");
  BattleView& view = *m_Mgr->CreateUIViewInstance<BattleView>();
  HUD& hud = *view.DetailInfo;
  // One coin stands for each full 5 gold, five at the most: 4 gives none, 12 gives 2, and 99 stops
  // at 5.
  for (const auto& [gold, coins] : std::vector<std::pair<int, int>>{{4, 0}, {5, 1}, {12, 2}, {25, 5}, {99, 5}}) {
    SCOPED_TRACE(gold);
    hud.SetPlayerGold(gold);
    int shown = 0;
    for (const auto& coin : hud.ImgInterestCoins) shown += Shown(coin.Get()) ? 1 : 0;
    EXPECT_EQ(shown, coins);
    EXPECT_EQ(hud.TextPlayerGold->GetText(), std::to_string(gold));
  }
  // A rise shows its gain; a fall shows none.
  hud.SetPlayerGold(10);
  // The rises in the loop above may have left the gain showing. Hiding it first means that only
  // the step from 10 to 14 can bring it up; the same is done before the fall to 3.
  hud.AnimAddGold->GetGameObject().SetActive(false);
  hud.SetPlayerGold(14);
  EXPECT_TRUE(Shown(hud.AnimAddGold.Get()));
  EXPECT_EQ(hud.TextAnimAddGold->GetText(), "4");
  hud.AnimAddGold->GetGameObject().SetActive(false);
  hud.SetPlayerGold(3);
  EXPECT_FALSE(Shown(hud.AnimAddGold.Get()));

  struct Prices {
    // m_Exp and m_Refresh are indices into CoinColors, not amounts: 0 for a price the gold covers,
    // 1 for one it doesn't.
    int m_Gold, m_Exp, m_Refresh;
  };
  // The rows pin both limits: experience turns affordable between 4 and 5 gold, a refresh between
  // 1 and 2.
  for (const Prices& p : {Prices{4, 1, 0}, Prices{1, 1, 1}, Prices{5, 0, 0}, Prices{2, 1, 0}}) {
    SCOPED_TRACE(p.m_Gold);
    view.UpdateCoinColor(p.m_Gold);
    EXPECT_TRUE(Same(hud.TextAddExpGold->GetColor(), view.CoinColors[static_cast<std::size_t>(p.m_Exp)]));
    EXPECT_TRUE(Same(hud.TextRefreshGold->GetColor(), view.CoinColors[static_cast<std::size_t>(p.m_Refresh)]));
  }
  // The lock greys an affordable refresh price; unlocking gives it back.
  view.UpdateCoinColor(10);
  hud.SwitchLockState(true);
  EXPECT_TRUE(Same(hud.TextRefreshGold->GetColor(), {0.5f, 0.5f, 0.5f, 1}));
  EXPECT_TRUE(Same(hud.ImgRefreshIcon->GetColor(), {1, 0, 0, 1}));
  hud.SwitchLockState(false);
  EXPECT_TRUE(Same(hud.TextRefreshGold->GetColor(), view.CoinColors[0]));
  EXPECT_TRUE(Same(hud.ImgRefreshIcon->GetColor(), plat::Color::White()));
}

TEST_F(QelBattleScreensHud, BuyingExperienceWaitsItsDebounceAndTheRefreshIsRefusedWhileTheShopIsLocked) {
  StartMatch();
  ASSERT_TRUE(RunToShopWith(1));
  QelContext& ctx = *QelVornLibInterface::Instance().ContextObj();
  Send(std::make_shared<QelInput_Cheat>(ctx, 1));
  // The HUD judges a purchase by the gold it last showed, so its figure must match the
  // simulation's before the clicks.
  ASSERT_EQ(Hud().playerGold, Me()->m_DynamicStruct.Gold());
  const int exp = Me()->m_DynamicStruct.m_Exp, gold = Me()->m_DynamicStruct.Gold();
  // Clicks at 0, 0.2 and 0.45 s: the second is within 0.4 s of the first and sends nothing.
  Hud().OnClickAddExp();
  Frame(0.2f);
  Hud().OnClickAddExp();
  Frame(0.25f);
  // This click is 0.45 s after the first but only 0.25 s after the refused one. It goes through,
  // so a refused click doesn't start the wait again.
  Hud().OnClickAddExp();
  for (int i = 0; i < 6; ++i) Frame(0.05f);
  EXPECT_EQ(Me()->m_DynamicStruct.m_Exp, exp + 2 * QelConstants::EXP_GAINED_BY_GOLD);
  EXPECT_EQ(Me()->m_DynamicStruct.Gold(), gold - 2 * QelConstants::GOLD_BUY_EXP);
  // Without the gold (as last shown): the toast, and nothing is sent.
  MsgBox::Instance().lastTxt.reset();
  // Only the HUD's figure is lowered, to one below the price; the simulation's gold is untouched.
  Hud().playerGold = QelConstants::GOLD_BUY_EXP - 1;
  // Longer than the 0.4 s wait, so a refusal can't be mistaken for the debounce.
  Frame(0.5f);
  Hud().OnClickAddExp();
  Frame(0.3f);
  EXPECT_EQ(MsgBox::Instance().lastTxt, UIUtils::GetText(TextIdx::BattleMsg_NoGold));
  EXPECT_EQ(Me()->m_DynamicStruct.m_Exp, exp + 2 * QelConstants::EXP_GAINED_BY_GOLD);
  // Puts the real amount back, so the lowered figure doesn't carry over into the lock and refresh
  // steps.
  Hud().SetPlayerGold(Me()->m_DynamicStruct.Gold());

  // Locked: the look switches at the click, the simulation follows; a refresh is refused.
  Hud().OnClickLockCards();
  EXPECT_TRUE(Shown(Hud().ImgLock.Get()));
  EXPECT_FALSE(Shown(Hud().ImgUnlock.Get()));
  EXPECT_FALSE(Me()->m_DynamicStruct.m_LockCards) << "not yet due";
  Frame(0.3f);
  ASSERT_TRUE(Me()->m_DynamicStruct.m_LockCards);
  // A copy, since the hand is compared again after the refresh has replaced it.
  const std::vector<CardInfo> dealt = *Me()->m_DynamicStruct.CardDealt();
  const int before = Me()->m_DynamicStruct.Gold();
  // Clears the toast left by the gold check; otherwise an old text could stand in for a new one.
  MsgBox::Instance().lastTxt.reset();
  Hud().OnClickRefreshCards();
  Frame(0.3f);
  EXPECT_EQ(MsgBox::Instance().lastTxt, UIUtils::GetText(TextIdx::BattleMsg_LockedStore));
  EXPECT_EQ(Me()->m_DynamicStruct.Gold(), before);
  // Unlocked, the refresh goes through.
  Hud().OnClickLockCards();
  Frame(0.3f);
  EXPECT_FALSE(Me()->m_DynamicStruct.m_LockCards);
  EXPECT_TRUE(Shown(Hud().ImgUnlock.Get()));
  Hud().OnClickRefreshCards();
  Frame(0.3f);
  // The amount was taken before the refused click, so a fall of exactly one price also shows that
  // the refused refresh was not sent late.
  EXPECT_EQ(Me()->m_DynamicStruct.Gold(), before - QelConstants::GOLD_REFRESH_CARDS);
  EXPECT_NE(*Me()->m_DynamicStruct.CardDealt(), dealt);
}

TEST_F(QelBattleScreensHud, TheLostHpHintShowsItsShareOfTheFullLife) {
  StartMatch();
  ASSERT_TRUE(RunToShopWith(1));
  for (int i = 0; i < 10; ++i) Frame(0.05f);  // the ranking has its rows
  // Of 450, 45 is 10 % and 90 is 20 %. A loss of 2 is 0.44 % and reads -0: the hint still appears
  // though its share comes to nothing. The second number is the rule, and only rule 1 enables the
  // caption beside the share.
  for (const auto& [lost, rule, text] : std::vector<std::tuple<int, int, const char*>>{{45, 0, "-10"}, {90, 1, "-20"}, {2, 0, "-0"}}) {
    SCOPED_TRACE(lost);
    Hud().ShowLoseHp(lost, rule);
    ASSERT_NE(Hud().AniReduceHp.Get(), nullptr);
    EXPECT_TRUE(Hud().AniReduceHp->ActiveSelf());
    EXPECT_EQ(Hud().TextReduceHp->GetText(), text) << "offline the full life is 450";
    EXPECT_EQ(Hud().AniReduceHp->GetTransform().Find("Text")->GetGameObject().GetComponent<plat::Text>()->Enabled(), rule == 1);
  }
}

TEST_F(QelBattleScreensHud, TheOddsAndTheIncomeWindowsAndTheirClose) {
  // The income by round (beyond the table: the last round's), interest and streak bonuses.
  ConfigLibInterface& config = ConfigLibInterface::Instance();
  // Builds the expected column, one value per line: the round's base and win gold from the table,
  // then interest, win streak and loss streak as given.
  const auto values = [&](int round, int interest, int win, int loss) {
    const TableRoundStruct& r = config.GetRoundData(round)->Ref();
    return std::to_string(r.m_BaseGold) + "\n" + std::to_string(r.m_WinGold) + "\n" + std::to_string(interest) + "\n" +
           std::to_string(win) + "\n" + std::to_string(loss);
  };
  // Round 50 takes the row of round 45, and 23 gold gives 23 / 5 = 4 interest. Below, 60 gold is
  // held at 5, round 0 takes the row of round 1, and the sign of the streak picks the line: 3 puts
  // 2 on the win line, -3 puts 2 on the loss line.
  EXPECT_EQ(BattleViewPopupInfo::GoldValues(50, 23, 1), values(45, 4, 0, 0));
  EXPECT_EQ(BattleViewPopupInfo::GoldValues(3, 60, 3), values(3, 5, 2, 0));
  EXPECT_EQ(BattleViewPopupInfo::GoldValues(3, 4, 7), values(3, 0, 4, 0));
  EXPECT_EQ(BattleViewPopupInfo::GoldValues(0, 10, -3), values(1, 2, 0, 2));

  StartMatch();
  ASSERT_TRUE(RunToShopWith(1));
  HUD& hud = Hud();
  BattleViewPopupInfo& popup = *View()->PopupInfo;
  // Looked up by the HUD's own experience, the figure its line is built from.
  const TablePlayerLv::TablePlayerLvData& row = config.GetLvDataByExp(hud.playerExp);
  const TablePlayerLv::TablePlayerLvStruct& r = row.Ref();
  hud.OnClickExp();
  EXPECT_TRUE(popup.GetGameObject().ActiveSelf());
  EXPECT_TRUE(popup.ExpWindow->ActiveSelf());
  EXPECT_FALSE(popup.GoldWindow->ActiveSelf());
  EXPECT_EQ(popup.TextExpInfo->GetText(), StringFormatter::Format("<color=#FFFFFF>{0}%</color> / <color=#4DFF4D>{1}%</color> / <color=#4CC4FF>{2}%</color> / "
                                                                  "<color=#FF66FF>{3}%</color> / <color=#FFE14D>{4}%</color>",
                                                                  r.m_QualityDrop_1, r.m_QualityDrop_2, r.m_QualityDrop_3, r.m_QualityDrop_4, r.m_QualityDrop_5));
  EXPECT_EQ(popup.TextExpTitle->GetText(), UIUtils::GetText(TextIdx::BattleMsg_ShopDropRate, r.m_Lv));
  // Meanwhile the HUD's line tells the progress in the level.
  const TablePlayerLv::TablePlayerLvData* next = config.GetLvDataByLv(r.m_Lv + 1);
  ASSERT_NE(next, nullptr);
  // Both numbers count from the start of the level, not from zero: in a level from 2 to 6, 5
  // experience would read 3/4.
  EXPECT_EQ(hud.TextPlayerPop->GetText(), std::to_string(hud.playerExp - r.m_Exp) + "/" + std::to_string(next->Ref().m_Exp - r.m_Exp));
  EXPECT_EQ(hud.TextExpTitle->GetText(), UIUtils::GetText(TextIdx::Battle_EXP));
  // A click anywhere closes it and the population line comes back.
  popup.BtnClick->m_OnClick.Invoke();
  EXPECT_FALSE(popup.GetGameObject().ActiveSelf());
  EXPECT_EQ(hud.TextExpTitle->GetText(), UIUtils::GetText(TextIdx::Battle_Capacity));
  // The line ends with the limit, so its last character is checked without regard to the colour
  // tags around the count.
  EXPECT_EQ(hud.TextPlayerPop->GetText().back(), std::to_string(hud.maxPop).back());

  // Both windows share one panel, so opening the gold window has to leave the experience window
  // off.
  hud.OnClickGold();
  EXPECT_TRUE(popup.GoldWindow->ActiveSelf());
  EXPECT_FALSE(popup.ExpWindow->ActiveSelf());
  const QelBrainData_Player& me = *Me();
  // The same function that was checked with fixed numbers above, now fed with the match's round,
  // gold and streak.
  EXPECT_EQ(popup.TextGoldInfo2->GetText(),
            BattleViewPopupInfo::GoldValues(Round(), me.m_DynamicStruct.Gold(), me.m_DynamicStruct.m_WinStreak));
  std::string captions;
  // Walks the ids from the base caption to the loss streak, one line each. This relies on the ids
  // being consecutive and in the order of the value column, since the two texts are read side by
  // side.
  for (int id = TextIdx::BattleGold_Info_Base; id <= TextIdx::BattleGold_Info_LossStreak; ++id)
    captions += (id == TextIdx::BattleGold_Info_Base ? std::string() : std::string("\n")) + UIUtils::GetText(id);
  EXPECT_EQ(popup.TextGoldInfo1->GetText(), captions);
  EXPECT_EQ(popup.TextGoldTitle->GetText(), UIUtils::GetText(TextIdx::BattleGold_Info_Title));
}

}  // namespace
