// An offline match played through injected touches only: two shop cards bought by a tap each
// and one dragged onto a board cell; the brains agree (gold, bench, board, shop) and the placed
// unit stands on its cell a few frames later. Then the bench, the HUD and the ranking by touches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/BattleViewDetailInfo.h"
#include "client/battle_screens/BattleViewPlayerRank.h"
#include "client/battle_screens/CardHandler.h"
#include "client/battle_screens/ChessBoardHomeDisplayer.h"
#include "client/battle_screens/tests/battle_support.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/UIUtils.h"
#include "config/ConfigLibInterface.h"
#include "platform/render/Camera.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelInput.h"

namespace {

using battletest::BattleFixture;

class QelBattleScreensMatch : public BattleFixture {};

int BenchStacks(const QelBrainData_Player& p) {
  int n = 0;
  for (const auto& slot : *p.m_DynamicStruct.HomeUnitInfoList())
    if (slot.m_CardInfo.m_Id > 0) n += slot.m_StackCount;
  return n;
}

// Copies of the dealt units owned on the bench and the board, as level-1 copies.
int OwnedCopies(const QelBrainData_Player& p, const std::vector<CardInfo>& cards) {
  std::vector<int> ids;
  for (int i = 0; i < 3; ++i)
    if (std::find(ids.begin(), ids.end(), cards[i].m_Id) == ids.end()) ids.push_back(cards[i].m_Id);
  int n = 0;
  for (int id : ids) n += CardHandler::OwnedCopies(p, id);
  return n;
}

TEST_F(QelBattleScreensMatch, TwoCardsBoughtByTapAndOneDraggedOntoACell) {
  StartMatch();
  // A preparation in which the first three cards are affordable together.
  ASSERT_TRUE(RunUntil([this] {
    if (!InShop()) return false;
    int cost = 0;
    for (int i = 0; i < 3; ++i) cost += Card(i)->UnitData ? Card(i)->cardCost : 1000;
    return Me()->m_DynamicStruct.Gold() >= cost;
  }, 0.5f, 1000));
  QelBrainData_Player* me = Me();
  const std::vector<CardInfo> dealt = *me->m_DynamicStruct.CardDealt();
  const int gold = me->m_DynamicStruct.Gold();
  const int costs = Card(0)->cardCost + Card(1)->cardCost + Card(2)->cardCost;
  const std::size_t boardBefore = me->m_DynamicStruct.BoardUnitInfoList()->size();
  const int benchBefore = BenchStacks(*me);
  const int ownedBefore = OwnedCopies(*me, dealt);

  // Two taps, each bought 0.2 s after its release.
  for (int slot = 0; slot < 2; ++slot) {
    Tap(0, CardPoint(slot));
    EXPECT_EQ((*Me()->m_DynamicStruct.CardDealt())[slot].m_Id, dealt[slot].m_Id) << "not bought before the tap wait";
    ASSERT_TRUE(RunUntil([this, slot] { return (*Me()->m_DynamicStruct.CardDealt())[slot].m_Id == -1; }, 1.0f / 30, 60))
        << "card " << slot << " bought";
    EXPECT_FALSE(Card(slot)->GetGameObject().ActiveSelf());
  }
  // The third dragged up out of the strip and released over cell (2, 1).
  const int cellX = 2, cellZ = 1;
  Drag(0, CardPoint(2), CellPoint(cellX, cellZ), 16);
  ASSERT_TRUE(RunUntil([this] { return (*Me()->m_DynamicStruct.CardDealt())[2].m_Id == -1; }, 1.0f / 30, 60));
  for (int i = 0; i < 20; ++i) Frame();

  me = Me();
  EXPECT_EQ(me->m_DynamicStruct.Gold(), gold - costs);
  EXPECT_EQ(OwnedCopies(*me, dealt), ownedBefore + 3);
  EXPECT_EQ(BenchStacks(*me), benchBefore + 2);
  const auto& board = *me->m_DynamicStruct.BoardUnitInfoList();
  ASSERT_EQ(board.size(), boardBefore + 1);
  const auto placed = std::find_if(board.begin(), board.end(), [&](const auto& u) { return u.m_GridX == cellX && u.m_GridZ == cellZ; });
  ASSERT_NE(placed, board.end());
  EXPECT_EQ(placed->m_CardInfo.m_Id, dealt[2].m_Id);
  // Its agent stands on the cell.
  const QelContext* ctx = QelVornLibInterface::Instance().ContextObj();
  const auto* unit = dynamic_cast<const QelBrainData_Unit*>(placed->m_BrainInfo.Get(ctx));
  ASSERT_NE(unit, nullptr);
  const auto* agent = dynamic_cast<const QelAILibVornAgent_Unit*>(QelAILibVornAgent::FromAgentObject(unit->m_ConstData->m_AgentObject));
  ASSERT_NE(agent, nullptr);
  const plat::Vec3 local = QelAILibVornAgent_Player::Me()->MyTransform().InverseTransformPoint(agent->MyTransform().Position());
  EXPECT_NEAR(local.x, cellX + 0.5f, 0.2f);
  EXPECT_NEAR(local.z, cellZ + 0.5f, 0.2f);
  EXPECT_EQ(View()->mDragState(), BattleView::DEPLOY_STATE::Idle);
}

}  // namespace

namespace {

// The bench, the HUD and the ranking, by injected touches only: a bench unit dragged to a cell,
// two bench units swapped, one sold on the overlay; experience bought; the shop locked, its
// refresh refused, unlocked and refreshed; another player's row tapped, the camera at that board,
// and back. After each step the brains hold what the touches asked for, and the screen shows it.
class QelBattleScreensMatchPanels : public BattleFixture {
 protected:
  std::vector<QelDynamicBrainStruct_Player::HomeSlotInfo> Slots() const { return *Me()->m_DynamicStruct.HomeUnitInfoList(); }
  CardInfo Slot(int i) const { return Slots()[static_cast<std::size_t>(i)].m_CardInfo; }
  int Gold() const { return Me()->m_DynamicStruct.Gold(); }
  // Frames enough for an input to be due and for the screens to show what it did.
  void Settle() {
    for (int i = 0; i < 15; ++i) Frame();
  }
  void Press(const plat::Component* widget) {
    Tap(0, UiPoint(widget));
    Settle();
  }
  // A finger through the points, one move each.
  void Path(std::initializer_list<plat::Vec2> points) {
    const plat::Vec2 first = *points.begin(), last = *(points.end() - 1);
    m_Driver.TouchDown(0, first);
    Frame();
    for (auto it = points.begin() + 1; it != points.end(); ++it) {
      m_Driver.TouchMove(0, *it);
      Frame();
    }
    m_Driver.TouchUp(0, last);
    Settle();
  }
  // The bench display shows the brain's bench, slot by slot.
  void ExpectBenchShown() {
    const auto slots = Slots();
    for (std::size_t i = 0; i < slots.size(); ++i) {
      const bool unit = slots[i].m_CardInfo.m_Id > 0;
      EXPECT_EQ(Bench()->GetCardModel(static_cast<int>(i)) != nullptr, unit) << "slot " << i;
      if (unit) {
        EXPECT_EQ(Bench()->Slots()[i].m_CardInfo.m_Id, slots[i].m_CardInfo.m_Id) << "slot " << i;
      }
    }
  }
  bool CameraAt(const QelAILibVornAgent_Player& agent) {
    const plat::Camera* cam = plat::Camera::Main(m_Engine);
    return cam && (cam->GetTransform().Position() - agent.m_CamAnchorPortrait->Position()).Length() < 0.01f;
  }
};

TEST_F(QelBattleScreensMatchPanels, BenchHudAndRankingByTouches) {
  StartMatch();
  ASSERT_TRUE(RunToShopWith(1));
  // The one step that is not a touch: gold for all of it, so that it fits in one preparation.
  Send(std::make_shared<QelInput_Cheat>(*QelVornLibInterface::Instance().ContextObj(), 1));
  BattleViewDetailInfo& hud = *View()->DetailInfo;
  // Three cards of different units on the bench, each bought by a tap (the shop refreshed by its
  // button when it deals too few).
  int bought = 0;
  for (int refresh = 0; refresh < 10 && bought < 3; ++refresh) {
    for (int k = 0; k < 5 && bought < 3; ++k) {
      const std::vector<CardInfo> dealt = *Me()->m_DynamicStruct.CardDealt();
      const auto slots = Slots();
      const bool owned = std::any_of(slots.begin(), slots.end(), [&](const auto& s) { return s.m_CardInfo.m_Id == dealt[k].m_Id; });
      if (dealt[k].m_Id <= 0 || owned) continue;
      Tap(0, CardPoint(k));
      Settle();
      bought += (*Me()->m_DynamicStruct.CardDealt())[k].m_Id == -1 ? 1 : 0;
    }
    if (bought < 3) Press(hud.BtnRefreshCards.Get());
  }
  ASSERT_EQ(bought, 3);
  const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(QelVornLibInterface::Instance().ContextObj());
  ASSERT_EQ(level->m_StaticStruct.m_InfoStruct.m_StateName, eQelAIState::Idle) << "still the preparation";
  Settle();
  ExpectBenchShown();
  std::vector<int> units;
  for (int i = 0; i < 6; ++i)
    if (Slot(i).m_Id > 0) units.push_back(i);
  ASSERT_EQ(units.size(), 3u);
  const plat::Vec2 up{0, 30};

  // A bench unit dragged to cell (3, 1).
  const CardInfo deployed = Slot(units[0]);
  const std::size_t onBoard = Me()->m_DynamicStruct.BoardUnitInfoList()->size();
  Path({BenchModelPoint(units[0]), BenchModelPoint(units[0]) + up, CellPoint(3, 0), CellPoint(3, 1)});
  const auto& board = *Me()->m_DynamicStruct.BoardUnitInfoList();
  ASSERT_EQ(board.size(), onBoard + 1);
  EXPECT_TRUE(std::any_of(board.begin(), board.end(),
                          [&](const auto& u) { return u.m_GridX == 3 && u.m_GridZ == 1 && u.m_CardInfo.m_Id == deployed.m_Id; }));
  EXPECT_LE(Slot(units[0]).m_Id, 0);
  ExpectBenchShown();

  // The two others swapped.
  const CardInfo b = Slot(units[1]), c = Slot(units[2]);
  Path({BenchModelPoint(units[1]), BenchModelPoint(units[1]) + up, BenchModelPoint(units[2]) + up, BenchModelPoint(units[2])});
  EXPECT_EQ(Slot(units[1]).m_Id, c.m_Id);
  EXPECT_EQ(Slot(units[2]).m_Id, b.m_Id);
  ExpectBenchShown();

  // One sold on the overlay: over the enemy half first (the overlay comes up), then onto it.
  const int gold = Gold();
  const int price = ConfigLibInterface::Instance().GetTableUnit().GetUnitData(b.m_Id, b.m_Lv)->Ref().m_SoldPrice;
  Path({BenchModelPoint(units[2]), CellPoint(4, 6), {kWidth / 2, 120}});
  EXPECT_LE(Slot(units[2]).m_Id, 0);
  EXPECT_EQ(Gold(), gold + price);
  EXPECT_EQ(View()->DetailInfo->TextPlayerGold->GetText(), std::to_string(Gold()));
  ExpectBenchShown();

  // Experience bought.
  const int exp = Me()->m_DynamicStruct.m_Exp, goldBefore = Gold();
  Press(hud.BtnAddExp.Get());
  EXPECT_EQ(Me()->m_DynamicStruct.m_Exp, exp + QelConstants::EXP_GAINED_BY_GOLD);
  EXPECT_EQ(Gold(), goldBefore - QelConstants::GOLD_BUY_EXP);
  EXPECT_EQ(hud.TextPlayerGold->GetText(), std::to_string(Gold()));
  // Locked: the refresh is refused; unlocked: it goes through.
  Press(hud.BtnLockCards.Get());
  EXPECT_TRUE(Me()->m_DynamicStruct.m_LockCards);
  EXPECT_TRUE(hud.ImgLock->GetGameObject().ActiveSelf());
  const std::vector<CardInfo> dealt = *Me()->m_DynamicStruct.CardDealt();
  const int goldLocked = Gold();
  Press(hud.BtnRefreshCards.Get());
  EXPECT_EQ(MsgBox::Instance().lastTxt, UIUtils::GetText(TextIdx::BattleMsg_LockedStore));
  EXPECT_EQ(*Me()->m_DynamicStruct.CardDealt(), dealt);
  EXPECT_EQ(Gold(), goldLocked);
  Press(hud.BtnLockCards.Get());
  EXPECT_FALSE(Me()->m_DynamicStruct.m_LockCards);
  EXPECT_TRUE(hud.ImgUnlock->GetGameObject().ActiveSelf());
  Press(hud.BtnRefreshCards.Get());
  EXPECT_EQ(Gold(), goldLocked - QelConstants::GOLD_REFRESH_CARDS);
  EXPECT_NE(*Me()->m_DynamicStruct.CardDealt(), dealt);
  for (int i = 0; i < 5; ++i) {
    const CardInfo card = (*Me()->m_DynamicStruct.CardDealt())[i];
    if (card.m_Id > 0) {
      EXPECT_EQ(Card(i)->UnitData->Ref().m_Id, card.m_Id) << "the strip shows the new deal";
    }
  }

  // Another player's row tapped: that board under the camera, the own bench on it; and back.
  BattleViewPlayerRank& rank = *View()->PlayerRank;
  BattleViewPlayerSlot* row = rank.FindPlayerSlot(2);
  ASSERT_NE(row, nullptr);
  const auto* other = dynamic_cast<QelAILibVornAgent_Player*>(QelAILibVornAgent::FromAgentObject(Player(2)->m_ConstData->m_AgentObject));
  ASSERT_NE(other, nullptr);
  Press(row->BtnClick.Get());
  EXPECT_EQ(rank.WatchingPlayerId, 2);
  EXPECT_TRUE(CameraAt(*other));
  auto* shown = dynamic_cast<ChessBoardHomeDisplayer*>(other->m_HomeDisplayer.Get());
  ASSERT_NE(shown, nullptr);
  for (std::size_t i = 0; i < Slots().size(); ++i) {
    if (Slots()[i].m_CardInfo.m_Id > 0) {
      EXPECT_EQ(shown->Slots()[i].m_CardInfo.m_Id, Slots()[i].m_CardInfo.m_Id) << "the own bench on the watched board";
    }
  }
  // Watching, a drop of the own bench (shown on that board) is refused.
  MsgBox::Instance().lastTxt.reset();
  const plat::Vec3 at = plat::Camera::Main(m_Engine)->WorldToScreenPoint(shown->GetPos(units[1]) + plat::Vec3{0, 0.6f, 0});
  Path({{at.x, at.y}, plat::Vec2{at.x, at.y} + up, plat::Vec2{at.x, at.y} + up * 4});
  EXPECT_EQ(MsgBox::Instance().lastTxt, UIUtils::GetText(TextIdx::Battle_Spectator));
  EXPECT_EQ(Slot(units[1]).m_Id, c.m_Id);
  Press(View()->BtnBackToSelf.Get());
  EXPECT_EQ(rank.WatchingPlayerId, 1);
  EXPECT_TRUE(CameraAt(*QelAILibVornAgent_Player::Me()));
  EXPECT_FALSE(View()->BtnBackToSelf->GetGameObject().ActiveSelf());
}

}  // namespace
