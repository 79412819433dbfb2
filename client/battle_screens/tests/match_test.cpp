// An offline match played through injected touches only: two shop cards bought by a tap each
// and one dragged onto a board cell; the brains agree (gold, bench, board, shop) and the placed
// unit stands on its cell a few frames later.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/CardHandler.h"
#include "client/battle_screens/tests/battle_support.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"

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
