// An item slot of the bag strip, the dragged copy and the unit panel's picker.
#include "client/battle_screens/BattleViewItemSlot.h"

#include "client/battle_screens/BattleIcons.h"
#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/ChessInfoView.h"
#include "client/session/NetworkRPC.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/widgets/InfoPopUpView.h"
#include "config/ConfigLibInterface.h"
#include "config/TableItem.h"
#include "platform/scene/Engine.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "simulation/state/QelInput.h"

void BattleViewItemSlot::onAwake() {
  if (!RectT.Get()) RectT = &plat::RectTransform::Of(GetGameObject());
  if (plat::Button* b = BtnItem.Get()) b->m_OnClick.AddListener([this] { OnClick(); });
  if (plat::Button* b = BtnEquip.Get()) b->m_OnClick.AddListener([this] { OnClickEquip(); });
}

void BattleViewItemSlot::OnCopied(const plat::CopyMap& map) {
  BtnItem = map.Remap(BtnItem);
  BtnEquip = map.Remap(BtnEquip);
  ImgIcon = map.Remap(ImgIcon);
  TextNum = map.Remap(TextNum);
  ImgBg = map.Remap(ImgBg);
  HighLight = map.Remap(HighLight);
  RectT = map.Remap(RectT);
  scrollRect = nullptr;
  scrolling = false;
}

void BattleViewItemSlot::SetItem(std::int16_t itemId, int num, int idx, plat::ScrollRect* scroll, bool fromInventory,
                                 std::int64_t from) {
  if (itemId <= 0 || num < 0) return;
  fromUnit = from;
  ItemId = itemId;
  Index = idx;
  itemNum = num;
  scrollRect = scroll;
  FromInventory = fromInventory;
  scrolling = scroll != nullptr;
  itemData = ConfigLibInterface::Instance().GetItemData(itemId);
  if (plat::Text* t = TextNum.Get()) {
    t->SetText(num > 0 ? std::to_string(num) : "");
    t->m_FontSize = fromUnit > 0 ? kPickerFontSize : kBagFontSize;
  }
  if (itemData) {
    if (plat::RawImage* icon = ImgIcon.Get()) icon->SetTexture(BattleTexture(GetEngine(), "Icon/Items/" + itemData->Ref().m_Icon));
    if (plat::Image* bg = ImgBg.Get()) {
      const BattleView* battle = BattleView::Instance();
      bg->SetColor(battle ? battle->GetColorByQuality(itemData->Ref().m_Tier) : BattleView::kNoQualityColor);
    }
  }
  if (fromUnit <= 0)
    if (plat::Button* equip = BtnEquip.Get()) equip->GetGameObject().SetActive(false);
}

void BattleViewItemSlot::SetScale(float s) { GetTransform().SetLocalScale({s, s, 1}); }

void BattleViewItemSlot::SetDragHide() {
  scrolling = false;
  if (itemNum < 2)
    GetGameObject().SetActive(false);
  else if (plat::Text* t = TextNum.Get())
    t->SetText(std::to_string(itemNum - 1));
}

void BattleViewItemSlot::SetDragShow() {
  scrolling = true;
  if (itemNum <= 1)
    GetGameObject().SetActive(true);
  else if (plat::Text* t = TextNum.Get())
    t->SetText(std::to_string(itemNum));
}

void BattleViewItemSlot::InitDragInfo(const BattleViewItemSlot& from) {
  SetItem(from.ItemId, 0, from.Index, nullptr, false, 0);
  GetGameObject().SetActive(true);
  GetTransform().SetPosition(from.GetTransform().Position());
  SetScale(kFloatingScale);
}

void BattleViewItemSlot::OnClick() {
  if (!itemData) return;
  BattleView* battle = BattleView::Instance();
  if (FromInventory && battle) battle->CloseChessInfo(true, false);
  if (InfoPopUpView* popup = battle ? battle->GetInfoPopup() : nullptr) popup->ShowFixed(*itemData, HighLight.Get(), 0);
  if (fromUnit <= 0) return;
  UIMgr* mgr = UIMgr::Instance();
  if (ChessInfoView* panel = mgr ? mgr->GetUIViewInstance<ChessInfoView>() : nullptr) panel->closePopupWhenClosed = true;
  if (plat::Button* equip = BtnEquip.Get()) equip->GetGameObject().SetActive(true);
}

void BattleViewItemSlot::OnClickEquip() {
  if (fromUnit <= 0 || ItemId <= 0) return;
  NetworkRPC* rpc = NetworkRPC::Instance();
  QelContext* ctx = QelAILibVornAgent::ContextObj();
  const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  if (!rpc || !ctx || !me) return;
  rpc->Input(std::make_shared<QelInput_EquipUnitItem>(*ctx, me->BrainId(), std::int16_t{-1}, fromUnit, ItemId));
}

void BattleViewItemSlot::OnBeginDrag(plat::PointerEventData& e) {
  if (scrolling)
    if (plat::ScrollRect* s = scrollRect.Get()) s->OnBeginDrag(e);
}

void BattleViewItemSlot::OnDrag(plat::PointerEventData& e) {
  if (scrolling)
    if (plat::ScrollRect* s = scrollRect.Get()) s->OnDrag(e);
}

void BattleViewItemSlot::OnEndDrag(plat::PointerEventData& e) {
  if (plat::ScrollRect* s = scrollRect.Get()) s->OnEndDrag(e);
}
