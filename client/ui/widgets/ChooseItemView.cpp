// The item choice: offers filled from the item table, unlocking by kill ratio, the phase timer
// and the choice that flies the item into the bag and shows the preparation banner.
#include "client/ui/widgets/ChooseItemView.h"

#include <string>

#include "client/ui/framework/UIMgr.h"
#include "client/ui/framework/UIUtils.h"
#include "client/ui/widgets/BattleViewSlots.h"
#include "config/ConfigLibInterface.h"
#include "platform/assets/Resources.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"

namespace {

// Runs one choice from opening to closing. onAwake numbers the offers and starts the timer, and
// SetInfo fills them, unlocks some by kill ratio and sets the default. A tap goes through the
// offer's OnClickItem, and a timeout through RefreshTimer; both end in SelectItem, which sets
// hadSelected, closes the view and starts the banner. That flag is what stops the timer from
// arming itself again.
QelBrainData_Level* LevelBrain() {
  QelContext* ctx = QelAILibVornAgent::ContextObj();
  return ctx ? QelBrainData_Level::GetLevelBrain(ctx) : nullptr;
}

std::int16_t LevelRound() {
  const QelBrainData_Level* level = LevelBrain();
  return level ? level->m_DynamicStruct.m_Round : 0;
}

void SetText(plat::Text* t, const std::string& s) {
  if (t) t->SetText(s);
}

}  // namespace

// Clone copies the references as they are, so each is mapped over to the copied objects here. A
// new reference field needs its own line; plain values need none.
void ChooseItemHandler::OnCopied(const plat::CopyMap& map) {
  ItemView = map.Remap(ItemView);
  BtnItem = map.Remap(BtnItem);
  TextTitle = map.Remap(TextTitle);
  TextInfo = map.Remap(TextInfo);
  ImgBg = map.Remap(ImgBg);
  ImgIcon = map.Remap(ImgIcon);
  LockObj = map.Remap(LockObj);
  LockObj2 = map.Remap(LockObj2);
  ImgSelecting = map.Remap(ImgSelecting);
}

void ChooseItemHandler::OnCreate() {
  // Must come first, since the lines below use the fields it fills.
  ResolveFields(GetGameObject());
  if (!ItemView.Get()) {
    // Without a view set, the nearest ancestor that has one is used.
    for (plat::Transform* t = GetTransform().Parent(); t && !ItemView.Get(); t = t->Parent())
      ItemView = t->GetGameObject().GetComponent<ChooseItemView>();
  }
  if (BtnItem.Get()) BtnItem->m_OnClick.AddListener([this] { OnClickItem(); });
  // The selection frame shows once an offer is chosen.
  if (ImgSelecting.Get()) ImgSelecting->SetEnabled(false);
}

void ChooseItemHandler::SetItem(std::int32_t id, bool unlocked) {
  itemId = id;
  isUnlocked = unlocked;
  // An id without a table row changes no text, icon or quality, but the id and the locks are still
  // updated.
  if (const TableItemData* row = ConfigLibInterface::Instance().GetItemData(id)) {
    SetText(TextTitle.Get(), UIUtils::GetText(row->Ref().m_NameId));
    SetText(TextInfo.Get(), UIUtils::GetText(row->Ref().m_DesId));
    ItemQuality = row->Ref().m_Tier;
    if (ImgIcon.Get())
      ImgIcon->SetSprite(GetEngine().Service<plat::Resources>().Load<plat::Sprite>("Icon/Items/" + row->Ref().m_Icon));
    if (ImgBg.Get()) ImgBg->SetColor(BattleViewSlots::GetColorByQuality(row->Ref().m_Tier));
  }
  if (LockObj.Get()) LockObj->SetActive(!unlocked);
  if (LockObj2.Get()) LockObj2->SetActive(!unlocked);
}

void ChooseItemHandler::OnClickItem() {
  if (!isUnlocked || !ItemView.Get()) return;
  // The frame is set first because SelectItem closes the view.
  ItemView->SelectingItemBg(Idx);
  ItemView->SelectItem(LevelRound(), Idx);
}

void ChooseItemView::onAwake() {
  UIView::onAwake();
  hadSelected = false;
  killRatio = 0;
  for (std::size_t i = 0; i < ItemHandlers.size(); ++i)
    if (ChooseItemHandler* h = ItemHandlers[i].Get()) {
      // Idx is the offer's place in ItemHandlers, which SelectItem later uses to find it; empty
      // entries still count.
      h->Idx = static_cast<std::int16_t>(i);
      h->ItemView = this;
    }
  // First 0.1 s after waking, then every 0.8 s, for the view's life.
  Invoke("RefreshTimer", 0.1f, [this] { TimerTick(); });
}

void ChooseItemView::TimerTick() {
  RefreshTimer();
  // Checked after RefreshTimer, which may itself have chosen. Otherwise the tick would be armed
  // again after SelectItem had cancelled it. The name must match the one given to CancelInvoke.
  if (!hadSelected) Invoke("RefreshTimer", 0.8f, [this] { TimerTick(); });
}

int ChooseItemView::RewardItemNum(float ratio) {
  if (ratio <= 0) return 0;
  // The limits lie just above one and two thirds, so exact thirds stay in the lower band: 1 of 3
  // unlocks one offer, 2 of 3 two, 3 of 3 three.
  if (ratio < 0.34f) return 1;
  if (ratio < 0.67f) return 2;
  return 3;
}

float ChooseItemView::KillRatio(int killed, int total) {
  if (total <= 0) return 0;
  // Both are cast before dividing, as integer division would turn 2 of 3 into 0.
  return static_cast<float>(killed) / static_cast<float>(total);
}

void ChooseItemView::SetInfo(const std::vector<std::int16_t>& ids, std::int16_t killed, std::int16_t total) {
  // Stored now, so the banner names the round the window was filled for even if the level has
  // moved on.
  curRound = LevelRound();
  if (killed <= 0) {
    defIdx = -1;
    if (BtnClose.Get()) {
      BtnClose->SetEnabled(true);
      // SetInfo can run again, and old listeners would then fire along with the new one.
      BtnClose->m_OnClick.RemoveAllListeners();
      BtnClose->m_OnClick.AddListener([this] { SelectItem(0, -1); });
    }
    SetText(TextTitle.Get(), UIUtils::GetText("ChooseItem_NoRewards"));
    if (NoItemTip.Get()) NoItemTip->SetActive(true);
  } else {
    defIdx = 0;
    if (BtnClose.Get()) BtnClose->SetEnabled(false);
    SetText(TextTitle.Get(), UIUtils::GetText("ChooseItem_Title"));
    if (NoItemTip.Get()) NoItemTip->SetActive(false);
  }
  killRatio = KillRatio(killed, total);
  // For example, 2 killed of 4 gives 0.5, so offers 0 and 1 unlock and the rest stay locked.
  const int n = RewardItemNum(killRatio);
  for (std::size_t i = 0; i < ItemHandlers.size(); ++i)
    if (ChooseItemHandler* h = ItemHandlers[i].Get()) h->SetItem(i < ids.size() ? ids[i] : 0, static_cast<int>(i) < n);
}

// An index outside the list, such as -1, switches all the frames off.
void ChooseItemView::SelectingItemBg(int index) {
  for (std::size_t i = 0; i < ItemHandlers.size(); ++i)
    if (ChooseItemHandler* h = ItemHandlers[i].Get(); h && h->ImgSelecting.Get())
      h->ImgSelecting->SetEnabled(static_cast<int>(i) == index);
}

void ChooseItemView::SelectItem(int round, int index) {
  (void)round;
  hadSelected = true;
  // An index of -1 means no item and skips the flight. Locks are not checked here; OnClickItem
  // does that for taps. The flight is started before the close, while the offer is still there to
  // pass on.
  if (index >= 0 && index < 3 && index < static_cast<int>(ItemHandlers.size()) && BattleViewSlots::ShowFloatChooseItem)
    if (ChooseItemHandler* h = ItemHandlers[index].Get()) BattleViewSlots::ShowFloatChooseItem(*h);
  // The lines below still use this object, so closing must not delete it on the spot.
  if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseUIViewInstance<ChooseItemView>();
  CancelInvoke("RefreshTimer");
  QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  QelContext* ctx = QelAILibVornAgent::ContextObj();
  const QelBrainData_Player* player =
      me && ctx ? dynamic_cast<const QelBrainData_Player*>(QelAILibInterface::GetBrainData(*ctx, me->BrainId(), eQelAIType::Player))
                : nullptr;
  if (BattleViewSlots::ShowPrepareAnimation) BattleViewSlots::ShowPrepareAnimation(player, curRound, true);
}

void ChooseItemView::RefreshTimer() {
  const QelBrainData_Level* level = LevelBrain();
  const float spent = level ? level->m_StaticStruct.m_StateStruct.StateTime().floatValue() : 0;
  // Whole seconds are cut off: 4.9 s spent shows 11, 14.9 s shows 1, and the default is chosen
  // from 15 s on. Without a level brain it stays at 15.
  const int t = 15 - static_cast<int>(spent);
  SetText(TxtPhaseTimer.Get(), std::to_string(t));
  if (t <= 0 && !hadSelected) SelectItem(LevelRound(), defIdx);
}
