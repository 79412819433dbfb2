// The battle view's touch state machine in a running offline match, with the thresholds of its
// gestures: the 0.2 s tap wait, the 0.3 s hold, the 15 px drag, the strip's half height; the
// releases over the bench, a cell, the enemy half and the strip; the refusals; and a second
// finger during a drag.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/BattleViewPlayerRank.h"
#include "client/battle_screens/CardHandler.h"
#include "client/battle_screens/ChessBoardHomeDisplayer.h"
#include "client/battle_screens/ChessInfoView.h"
#include "client/battle_screens/tests/battle_support.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/framework/UIUtils.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Canvas.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"

namespace {

using State = BattleView::DEPLOY_STATE;
constexpr float kDt = 0.05f;

class QelBattleScreensGestures : public battletest::BattleFixture {
 protected:
  void SetUp() override {
    StartMatch();
    ASSERT_TRUE(RunToShopWith(1));
    m_Dealt = *Me()->m_DynamicStruct.CardDealt();
    m_Gold = Me()->m_DynamicStruct.Gold();
  }
  void Step(int frames = 1) { m_Driver.Steps(frames, kDt); }
  void Down(int finger, plat::Vec2 at) {
    m_Driver.TouchDown(finger, at);
    Step();
  }
  void Move(int finger, plat::Vec2 to) {
    m_Driver.TouchMove(finger, to);
    Step();
  }
  void Up(int finger, plat::Vec2 at) {
    m_Driver.TouchUp(finger, at);
    Step();
  }
  // A finger moved from `from` to `to` over a few frames, still down.
  void Slide(int finger, plat::Vec2 from, plat::Vec2 to, int steps = 6) {
    for (int i = 1; i <= steps; ++i) Move(finger, plat::Vec2::Lerp(from, to, static_cast<float>(i) / static_cast<float>(steps)));
  }
  bool Bought(int slot) const { return (*Me()->m_DynamicStruct.CardDealt())[slot].m_Id == -1; }
  int Gold() const { return Me()->m_DynamicStruct.Gold(); }
  ChessInfoView* Panel() const { return m_Mgr->GetUIViewInstance<ChessInfoView>(); }
  bool PanelShows(int slot) const {
    const ChessInfoView* panel = Panel();
    return panel && panel->Showing() && panel->FromSource() == -1 && panel->UnitCardId() == m_Dealt[slot].m_Id;
  }
  // The screen y of the strip's boundary (half its height above its centre).
  float StripTop() const {
    const plat::UIRect r = plat::CanvasRectOf(*View()->CardParent);
    return r.y + r.height;
  }
  bool HighlightShown() const {
    const ChessBoardHomeDisplayer* bench = Bench();
    return bench && bench->mGridEffect.Get() && bench->mGridEffect->ActiveSelf();
  }
  const QelDynamicBrainStruct_Player::UnitInfo* BoardUnitAt(int x, int z) const {
    for (const auto& u : *Me()->m_DynamicStruct.BoardUnitInfoList())
      if (u.m_GridX == x && u.m_GridZ == z) return &u;
    return nullptr;
  }
  std::vector<CardInfo> m_Dealt;
  int m_Gold = 0;
};

TEST_F(QelBattleScreensGestures, ATapBuysTwoTenthsOfASecondAfterItsRelease) {
  const plat::Vec2 at = CardPoint(0);
  Down(0, at);
  Up(0, at);
  EXPECT_EQ(View()->mClickTimes, 1);
  Step(3);  // 0.15 s after the release: still waiting
  EXPECT_EQ(View()->mClickTimes, 1);
  EXPECT_TRUE(Card(0)->GetGameObject().ActiveSelf());
  EXPECT_FALSE(Panel()) << "a tap opens no panel";
  Step(2);  // 0.25 s: bought, the card hidden until the simulation says so
  EXPECT_EQ(View()->mClickTimes, 0);
  EXPECT_FALSE(Card(0)->GetGameObject().ActiveSelf());
  ASSERT_TRUE(RunUntil([this] { return Bought(0); }, kDt, 20));
  EXPECT_EQ(Gold(), m_Gold - Card(0)->cardCost);
  EXPECT_FALSE(Card(0)->GetGameObject().ActiveSelf());
}

TEST_F(QelBattleScreensGestures, ASecondTapWithinTheWaitOpensThePanelOfTheSecondCardAndBuysNothing) {
  Down(0, CardPoint(0));
  Up(0, CardPoint(0));
  Step();  // 0.05 s later
  Down(0, CardPoint(1));
  Up(0, CardPoint(1));
  EXPECT_TRUE(PanelShows(1));
  Step(10);
  EXPECT_FALSE(Bought(0));
  EXPECT_FALSE(Bought(1));
  EXPECT_EQ(Gold(), m_Gold);
  EXPECT_TRUE(Card(0)->GetGameObject().ActiveSelf());
  EXPECT_TRUE(Card(1)->GetGameObject().ActiveSelf());
}

TEST_F(QelBattleScreensGestures, ADragBegunWhileATapWaitsDropsTheTapAndGoesOn) {
  Down(0, CardPoint(0));
  Up(0, CardPoint(0));
  const plat::Vec2 at = CardPoint(1);
  Down(0, at);
  Move(0, at + plat::Vec2{0, 20});
  ASSERT_EQ(View()->mDragState(), State::DragCard);
  Step(6);  // past the tap wait, the finger still down
  EXPECT_EQ(View()->mDragState(), State::DragCard);
  EXPECT_EQ(View()->mSelCard.Get(), Card(1));
  Slide(0, at + plat::Vec2{0, 20}, CellPoint(0, 2));
  Up(0, CellPoint(0, 2));
  ASSERT_TRUE(RunUntil([this] { return BoardUnitAt(0, 2) != nullptr; }, kDt, 40));
  EXPECT_EQ(BoardUnitAt(0, 2)->m_CardInfo.m_Id, m_Dealt[1].m_Id);
  EXPECT_FALSE(Bought(0));
}

TEST_F(QelBattleScreensGestures, HoldingACardStillOverThreeTenthsOpensItsPanelAndTheReleaseBuysNothing) {
  const plat::Vec2 at = CardPoint(2);
  Down(0, at);
  Step(5);  // 0.25 s held
  EXPECT_FALSE(Panel());
  Step(2);  // 0.35 s
  EXPECT_TRUE(PanelShows(2));
  EXPECT_EQ(View()->mDragState(), State::Idle);
  Up(0, at);
  Step(10);
  EXPECT_FALSE(Bought(2));
  EXPECT_EQ(View()->mSelCard.Get(), nullptr);
  EXPECT_TRUE(Card(2)->GetGameObject().ActiveSelf());
}

TEST_F(QelBattleScreensGestures, FifteenPixelsStartADragAndOpenThePanelFourteenPointNineDoNot) {
  // 15 px within the hold time: the panel and the drag in the same event.
  plat::Vec2 at = CardPoint(0);
  Down(0, at);
  Move(0, at + plat::Vec2{15, 0});
  EXPECT_TRUE(PanelShows(0));
  EXPECT_EQ(View()->mDragState(), State::DragCard);
  EXPECT_FLOAT_EQ(Card(0)->GetTransform().LocalScale().x, BattleView::kDraggedCardScale);
  // Released still inside the strip: back to its slot, nothing bought.
  Up(0, at + plat::Vec2{15, 0});
  EXPECT_EQ(View()->mDragState(), State::Idle);
  EXPECT_FLOAT_EQ(Card(0)->GetTransform().LocalScale().x, 1);
  Step(10);
  EXPECT_FALSE(Bought(0));
  m_Mgr->CloseUIViewInstance<ChessInfoView>();
  Step();
  // 14.9 px: neither.
  at = CardPoint(1);
  Down(0, at);
  Move(0, at + plat::Vec2{14.9f, 0});
  EXPECT_FALSE(Panel());
  EXPECT_EQ(View()->mDragState(), State::Idle);
  EXPECT_EQ(View()->mSelCard.Get(), Card(1));
  Up(0, at);
}

TEST_F(QelBattleScreensGestures, AboveHalfTheStripHeightTheCardBecomesItsModelAndBelowItTheCardAgain) {
  const plat::Vec2 at = CardPoint(0);
  const float top = StripTop();
  Down(0, at);
  Slide(0, at, {at.x, top - 3});
  EXPECT_EQ(View()->mDragState(), State::DragCard);
  EXPECT_EQ(View()->mSelUnit.Get(), nullptr);
  Move(0, {at.x, top + 3});
  EXPECT_EQ(View()->mDragState(), State::DragUnit);
  ASSERT_NE(View()->mSelUnit.Get(), nullptr);
  EXPECT_FALSE(Card(0)->GetGameObject().ActiveSelf());
  // Over an own cell: the model stands over it, lifted, and the cell is highlighted.
  const plat::Vec2 cell = CellPoint(1, 2);
  Slide(0, {at.x, top + 3}, cell);
  const plat::Vec3 local = QelAILibVornAgent_Player::Me()->MyTransform().InverseTransformPoint(View()->mSelUnit->GetTransform().Position());
  EXPECT_NEAR(local.x, 1.5f, 0.3f);
  EXPECT_NEAR(local.z, 2.5f, 0.3f);
  EXPECT_NEAR(local.y, BattleView::kModelLift, 0.05f);
  EXPECT_TRUE(HighlightShown());
  EXPECT_EQ(View()->lastValidX, 1);
  EXPECT_EQ(View()->lastValidZ, 2);
  // Back into the strip: the card again, the model and the highlight gone.
  Slide(0, cell, {at.x, top - 20});
  EXPECT_EQ(View()->mDragState(), State::DragCard);
  EXPECT_EQ(View()->mSelUnit.Get(), nullptr);
  EXPECT_TRUE(Card(0)->GetGameObject().ActiveSelf());
  EXPECT_FALSE(HighlightShown());
  Up(0, {at.x, top - 20});
  Step(10);
  EXPECT_FALSE(Bought(0));
  EXPECT_EQ(View()->mDragState(), State::Idle);
}

TEST_F(QelBattleScreensGestures, ASecondFingerNeverJoinsTheGestureOfTheFirst) {
  const plat::Vec2 at = CardPoint(0);
  Down(0, at);
  Slide(0, at, CellPoint(2, 1));
  ASSERT_EQ(View()->mDragState(), State::DragUnit);
  // Another finger taps and drags the next card meanwhile.
  const plat::Vec2 other = CardPoint(1);
  Down(1, other);
  Move(1, other + plat::Vec2{40, 10});
  Up(1, other + plat::Vec2{40, 10});
  EXPECT_EQ(View()->mDragState(), State::DragUnit);
  EXPECT_EQ(View()->mSelCard.Get(), Card(0));
  EXPECT_NE(View()->mSelUnit.Get(), nullptr);
  // The first finger goes on and places its card.
  Slide(0, CellPoint(2, 1), CellPoint(3, 2));
  Up(0, CellPoint(3, 2));
  ASSERT_TRUE(RunUntil([this] { return BoardUnitAt(3, 2) != nullptr; }, kDt, 40));
  EXPECT_EQ(BoardUnitAt(3, 2)->m_CardInfo.m_Id, m_Dealt[0].m_Id);
  EXPECT_TRUE(Bought(0));
  EXPECT_FALSE(Bought(1));
  EXPECT_TRUE(Card(1)->GetGameObject().ActiveSelf());
}

TEST_F(QelBattleScreensGestures, AReleaseOverTheBenchBuysTheCardAndTheCardStaysHidden) {
  const plat::Vec2 at = CardPoint(1);
  Down(0, at);
  Slide(0, at, BenchPoint(3));
  ASSERT_EQ(View()->mDragState(), State::DragUnit);
  Up(0, BenchPoint(3));
  EXPECT_EQ(View()->mDragState(), State::Idle);
  EXPECT_FALSE(Card(1)->GetGameObject().ActiveSelf());
  ASSERT_TRUE(RunUntil([this] { return Bought(1); }, kDt, 20));
  int onBench = 0;
  for (const auto& slot : *Me()->m_DynamicStruct.HomeUnitInfoList())
    if (slot.m_CardInfo.m_Id == m_Dealt[1].m_Id) onBench += slot.m_StackCount;
  EXPECT_EQ(onBench, 1);
  EXPECT_TRUE(Me()->m_DynamicStruct.BoardUnitInfoList()->empty());
}

TEST_F(QelBattleScreensGestures, AReleaseOverTheEnemyHalfPlacesOnTheLastOwnCellPassed) {
  const plat::Vec2 at = CardPoint(3);
  Down(0, at);
  Slide(0, at, CellPoint(4, 3));
  Slide(0, CellPoint(4, 3), CellPoint(4, 6));
  Up(0, CellPoint(4, 6));
  ASSERT_TRUE(RunUntil([this] { return BoardUnitAt(4, 3) != nullptr; }, kDt, 40));
  EXPECT_EQ(BoardUnitAt(4, 3)->m_CardInfo.m_Id, m_Dealt[3].m_Id);
}

TEST_F(QelBattleScreensGestures, RefusalsShowAsToastsWhileWatchingAnotherBoardAndWithoutGold) {
  // The ranking's watched player decides (set here without the switch of the board).
  std::int64_t& watched = View()->PlayerRank->WatchingPlayerId;
  const std::int64_t own = QelAILibVornAgent_Player::Me()->BrainId();
  // The watched board changes under a dragged model: the release is refused and ends the drag.
  plat::Vec2 from = CardPoint(0);
  Down(0, from);
  Slide(0, from, CellPoint(2, 1));
  ASSERT_EQ(View()->mDragState(), State::DragUnit);
  watched = 2;
  Up(0, CellPoint(2, 1));
  EXPECT_EQ(MsgBox::Instance().lastTxt, UIUtils::GetText(TextIdx::Battle_Spectator));
  EXPECT_EQ(View()->mDragState(), State::Idle);
  EXPECT_EQ(View()->mSelUnit.Get(), nullptr);
  EXPECT_TRUE(Card(0)->GetGameObject().ActiveSelf());
  watched = own;
  Step(10);
  EXPECT_FALSE(Bought(0));
  MsgBox::Instance().lastTxt.reset();
  // The unit panel the drag opened would take the next tap on its background.
  View()->CloseChessInfo(true, false);
  Step();

  // Watching another player's board: the drag starts but the card stays a card; its release
  // is refused.
  watched = 2;
  plat::Vec2 at = CardPoint(0);
  Down(0, at);
  Slide(0, at, CellPoint(2, 1));
  EXPECT_EQ(View()->mDragState(), State::DragCard);
  EXPECT_FLOAT_EQ(Card(0)->GetTransform().LocalScale().x, 1);
  Up(0, CellPoint(2, 1));
  EXPECT_EQ(MsgBox::Instance().lastTxt, UIUtils::GetText(TextIdx::Battle_Spectator));
  EXPECT_EQ(View()->mDragState(), State::Idle);
  EXPECT_TRUE(Card(0)->GetGameObject().ActiveSelf());
  Step(10);
  EXPECT_FALSE(Bought(0));
  watched = own;
  View()->CloseChessInfo(true, false);
  Step();

  // Without the gold: the drag does not start and the toast says so.
  while (Gold() >= Card(1)->cardCost) {
    Down(0, CardPoint(0));
    Up(0, CardPoint(0));
    ASSERT_TRUE(RunUntil([this] { return Bought(0); }, kDt, 40));
    if (Gold() >= Card(1)->cardCost) GTEST_SKIP() << "more gold than one card costs in the first round";
  }
  at = CardPoint(1);
  Down(0, at);
  Slide(0, at, at + plat::Vec2{0, 40}, 2);
  EXPECT_EQ(MsgBox::Instance().lastTxt, UIUtils::GetText(TextIdx::BattleMsg_NoGold));
  EXPECT_EQ(View()->mDragState(), State::Idle);
  EXPECT_EQ(View()->mSelCard.Get(), Card(1));
  Up(0, at + plat::Vec2{0, 40});
}

TEST_F(QelBattleScreensGestures, ADropOnTheBoardDuringTheFightReturnsTheCard) {
  ASSERT_TRUE(RunUntil([] {
    const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(QelVornLibInterface::Instance().ContextObj());
    return level && level->m_StaticStruct.m_InfoStruct.m_StateName == eQelAIState::Run;
  }, 0.5f, 400));
  m_Dealt = *Me()->m_DynamicStruct.CardDealt();
  const int slot = static_cast<int>(std::find_if(m_Dealt.begin(), m_Dealt.end(), [](CardInfo c) { return c.m_Id > 0; }) - m_Dealt.begin());
  ASSERT_LT(slot, 5);
  if (Gold() < Card(slot)->cardCost) GTEST_SKIP() << "no gold left for a drag in the fight";
  const plat::Vec2 at = CardPoint(slot);
  Down(0, at);
  Slide(0, at, CellPoint(1, 1));
  Up(0, CellPoint(1, 1));
  EXPECT_EQ(View()->mDragState(), State::Idle);
  EXPECT_TRUE(Card(slot)->GetGameObject().ActiveSelf());
  Step(10);
  EXPECT_FALSE(Bought(slot));
  EXPECT_EQ(BoardUnitAt(1, 1), nullptr);
}

}  // namespace
