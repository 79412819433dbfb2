// An offline match played by injected touches until the neutral monsters drop items: the items
// fly into the bag, the bag opens with its flip, one item is dragged from the bag onto the board
// unit and the brain holds it; the unit panel opens by a hold and by a double tap on a shop card;
// a synergy cell's tap opens its tooltip.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/BattleViewItemSlot.h"
#include "client/battle_screens/BattleViewSynergy.h"
#include "client/battle_screens/CardHandler.h"
#include "client/battle_screens/ChessInfoView.h"
#include "client/battle_screens/tests/battle_support.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/framework/UIUtils.h"
#include "client/ui/widgets/InfoPopUpView.h"
#include "config/ConfigLibInterface.h"
#include "config/TableItem.h"
#include "config/TableSynergy.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"

namespace {

using battletest::BattleFixture;
constexpr float kDt = 1.0f / 30;

class QelBattleScreensItemsMatch : public BattleFixture {
 protected:
  plat::Vec2 CenterOf(plat::GameObject& o) const { return plat::CanvasRectOf(plat::RectTransform::Of(o)).Center(); }
  int BagCount() const {
    int n = 0;
    if (const auto& bag = Me()->m_DynamicStruct.m_ItemBagList)
      for (const auto& [id, count] : *bag) n += count;
    return n;
  }
  const QelBrainData_Unit* BoardUnit(int x, int z) const {
    for (const auto& u : *Me()->m_DynamicStruct.BoardUnitInfoList())
      if (u.m_GridX == x && u.m_GridZ == z) return dynamic_cast<const QelBrainData_Unit*>(u.m_BrainInfo.Get(QelVornLibInterface::Instance().ContextObj()));
    return nullptr;
  }
  ChessInfoView* Panel() const { return m_Mgr->GetUIViewInstance<ChessInfoView>(); }
};

TEST_F(QelBattleScreensItemsMatch, ItemsDropFlyIntoTheBagAndOneIsDraggedOntoABoardUnit) {
  StartMatch();
  ASSERT_TRUE(RunToShopWith(1));
  ASSERT_EQ(Round(), 1);
  // Every affordable card of the first shop onto the front row.
  const int cellZ = 3;
  for (int slot = 0, x = 1; slot < 5 && Me()->m_DynamicStruct.Gold() >= Card(slot)->cardCost; ++slot, ++x) {
    Drag(0, CardPoint(slot), CellPoint(x, cellZ), 16);
    ASSERT_TRUE(RunUntil([&] { return BoardUnit(x, cellZ) != nullptr; }, kDt, 60)) << "card " << slot;
  }
  const int units = static_cast<int>(Me()->m_DynamicStruct.BoardUnitInfoList()->size());
  ASSERT_GE(units, 1);
  // The neutral round until its monsters drop something: the widget of the drop shows and flies
  // into the bag button, and the bag holds the item chosen for the player.
  BattleView& view = *View();
  ASSERT_TRUE(RunUntil([&] { return view.droppingItems[0].RtTrans->GetGameObject().ActiveSelf(); }, 0.1f, 3000))
      << "no drop by round " << Round();
  ASSERT_TRUE(RunUntil([this] { return BagCount() > 0; }, kDt, 30));
  ASSERT_TRUE(RunUntil([&] { return !view.droppingItems[0].RtTrans->GetGameObject().ActiveSelf(); }, kDt, 120));
  ASSERT_TRUE(RunUntil([this] { return InShop(); }, 0.1f, 600));
  const std::int16_t item = Me()->m_DynamicStruct.m_ItemBagList->begin()->first;
  const int bagBefore = BagCount();

  // The bag opens with its flip: the shop strip turns away, the bag strip turns in.
  Tap(0, CenterOf(view.BtnItem->GetGameObject()));
  EXPECT_TRUE(view.CardTopParent->ActiveSelf()) << "the shop strip stays while it turns away";
  for (int i = 0; i < 9; ++i) Frame();
  ASSERT_TRUE(view.IsItemInventoryOpen());
  EXPECT_FALSE(view.CardTopParent->ActiveSelf());
  BattleViewItemSlot* slot = view.mItems.at(0).Get();
  ASSERT_TRUE(slot && slot->GetGameObject().ActiveInHierarchy());
  EXPECT_EQ(slot->ItemId, item);

  // Dragged onto the first board unit: the tile turns light blue, the panel shows the unit, and
  // the brain holds the item once the input is applied.
  const auto& target = Me()->m_DynamicStruct.BoardUnitInfoList()->front();
  const std::int64_t unitId = target.m_BrainInfo.BrainId();
  const plat::Vec2 from = CenterOf(slot->GetGameObject());
  const plat::Vec2 to = CellPoint(target.m_GridX, target.m_GridZ);
  m_Driver.TouchDown(0, from);
  Frame();
  for (int i = 1; i <= 12; ++i) {
    m_Driver.TouchMove(0, plat::Vec2::Lerp(from, to, static_cast<float>(i) / 12));
    Frame();
  }
  EXPECT_EQ(view.mDragState(), BattleView::DEPLOY_STATE::DragItem);
  EXPECT_TRUE(view.itemDragging->GetGameObject().ActiveSelf());
  EXPECT_EQ(view.itemPointingBoardUnit, unitId);
  ASSERT_NE(Panel(), nullptr);
  EXPECT_EQ(Panel()->UnitBrainId(), unitId);
  m_Driver.TouchUp(0, to);
  Frame();
  EXPECT_EQ(view.mDragState(), BattleView::DEPLOY_STATE::Idle);
  ASSERT_TRUE(RunUntil([&] {
    const QelBrainData_Unit* unit = BoardUnit(target.m_GridX, target.m_GridZ);
    return unit && unit->m_DynamicStruct.ItemList() && !unit->m_DynamicStruct.ItemList()->empty();
  }, kDt, 60));
  const QelBrainData_Unit* unit = BoardUnit(target.m_GridX, target.m_GridZ);
  EXPECT_EQ(unit->m_DynamicStruct.ItemList()->front(), ConfigLibInterface::Instance().GetItemData(item));
  EXPECT_EQ(BagCount(), bagBefore - 1);
  EXPECT_EQ((*Me()->m_DynamicStruct.GetBoardUnitEquipedItems(target.m_CardInfo, unitId))[0], item);
  EXPECT_EQ(Panel()->EquipItems[0]->itemId, item) << "the panel shows the equipped item";

  // The bag closes again; a card held still opens its unit's panel, a double tap another's.
  Tap(0, CenterOf(view.BtnItem->GetGameObject()));
  for (int i = 0; i < 9; ++i) Frame();
  ASSERT_FALSE(view.IsItemInventoryOpen());
  m_Mgr->CloseUIViewInstance<ChessInfoView>();
  m_Mgr->CloseUIViewInstance<InfoPopUpView>();
  Frame();
  const std::vector<CardInfo> dealt = *Me()->m_DynamicStruct.CardDealt();
  const int held = static_cast<int>(std::find_if(dealt.begin(), dealt.end(), [](CardInfo c) { return c.m_Id > 0; }) - dealt.begin());
  ASSERT_LT(held, 5);
  m_Driver.TouchDown(0, CardPoint(held));
  for (int i = 0; i < 12; ++i) Frame();  // 0.4 s
  ASSERT_NE(Panel(), nullptr);
  EXPECT_TRUE(Panel()->Showing());
  EXPECT_EQ(Panel()->FromSource(), -1);
  EXPECT_EQ(Panel()->UnitCardId(), dealt[static_cast<std::size_t>(held)].m_Id);
  m_Driver.TouchUp(0, CardPoint(held));
  Frame();
  m_Mgr->CloseUIViewInstance<ChessInfoView>();
  Frame();
  Tap(0, CardPoint(held));
  Tap(0, CardPoint(held));
  ASSERT_NE(Panel(), nullptr);
  EXPECT_EQ(Panel()->UnitCardId(), dealt[static_cast<std::size_t>(held)].m_Id);
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ((*Me()->m_DynamicStruct.CardDealt())[static_cast<std::size_t>(held)].m_Id, dealt[static_cast<std::size_t>(held)].m_Id)
      << "a double tap buys nothing";

  // With the panel open, a tap on a synergy cell closes the panel and opens the synergy's tooltip.
  BattleViewSynergySlot* cell = view.SynergyView->SpecSynergySlots.at(0).Get();
  ASSERT_TRUE(cell && cell->SynergyData());
  Tap(0, CenterOf(cell->Btn->GetGameObject()));
  EXPECT_EQ(Panel(), nullptr);
  InfoPopUpView* tip = m_Mgr->GetUIViewInstance<InfoPopUpView>();
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->TextTitle->GetText(), UIUtils::GetText(cell->SynergyData()->Ref().m_Name));
}

}  // namespace
