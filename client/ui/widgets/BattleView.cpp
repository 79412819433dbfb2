// The battle view stand-in.
#include "client/ui/widgets/BattleView.h"

#include "client/ui/framework/UIMgr.h"
#include "client/ui/framework/UIUtils.h"
#include "client/ui/widgets/ChooseItemView.h"
#include "client/ui/widgets/InfoPopUpView.h"
#include "config/ConfigLibInterface.h"
#include "config/TableSynergy.h"
#include "platform/ui/Text.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/bridge/QelExtensions.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Player.h"

// Holds a small battle view that mostly records what widgets ask of it. Highlights, flown items
// and banners go into plain vectors for callers to read, while synergy cells and the item choice
// really fill or open views. Widgets reach the view through the static instance, which is set on
// waking and cleared on destruction.
void BattleViewSynergy::ShowHighlights(const TableUnit::TableUnitData& unit) {
  m_Highlighted = unit.Ref().m_UnitSpec;
}

// The last two parameters are ignored. Without a table row the name is blanked, but the count is
// still written.
void BattleViewSynergySlot::Refresh(eUnitSpec synergy, int count, int tier, std::int64_t playerBrainId, bool, int) {
  m_Synergy = synergy;
  m_Count = count;
  m_Tier = tier;
  m_PlayerBrainId = playerBrainId;
  const TableSynergyData* row = ConfigLibInterface::Instance().GetSynergyData(synergy);
  if (plat::Transform* t = GetTransform().Find("Name"))
    if (auto* text = t->GetGameObject().GetComponent<plat::Text>()) text->SetText(row ? UIUtils::GetText(row->Ref().m_Name) : "");
  if (plat::Transform* t = GetTransform().Find("Count"))
    if (auto* text = t->GetGameObject().GetComponent<plat::Text>()) text->SetText(std::to_string(count));
}

void BattleViewSynergySlot::OnClick() {
  const TableSynergyData* row = ConfigLibInterface::Instance().GetSynergyData(m_Synergy);
  UIMgr* mgr = UIMgr::Instance();
  if (!row || !mgr) return;
  if (InfoPopUpView* tip = mgr->CreateUIViewInstance<InfoPopUpView>()) {
    QelContext* ctx = QelAILibVornAgent::ContextObj();
    // The cast gives null when the brain isn't a player, and the tooltip then opens without one.
    const auto* player =
        ctx ? dynamic_cast<const QelBrainData_Player*>(QelAILibInterface::GetBrainData(*ctx, m_PlayerBrainId, eQelAIType::Player))
            : nullptr;
    tip->ShowFixed(player, *row, nullptr, 0);
  }
  // The event is sent even if the tooltip couldn't be created. The any holds a const
  // TableSynergyData pointer, so a receiver must cast to exactly that type.
  if (QelExtensions::HandleEvent)
    QelExtensions::HandleEvent(QelDelegateCenter::Event::ShowingSynergies, std::any(row), std::any(), m_PlayerBrainId, 0, 0);
}

void BattleView::onAwake() {
  UIView::onAwake();
  s_Instance = this;
}

void BattleView::onDestroy() {
  // Only the registered view clears the pointer, so an old view destroyed after a new one woke
  // leaves the new one in place.
  if (s_Instance.Get() == this) s_Instance = nullptr;
}

plat::Color BattleView::GetColorByQuality(int quality) {
  switch (quality) {
    case 1: return {0.62f, 0.62f, 0.62f, 1};
    case 2: return {0.3f, 0.75f, 0.35f, 1};
    case 3: return {0.25f, 0.5f, 0.95f, 1};
    case 4: return {0.65f, 0.3f, 0.85f, 1};
    case 5: return {0.95f, 0.6f, 0.15f, 1};
    default: return plat::Color::White();
  }
}

std::string BattleView::GetPlayerName(const QelBrainData_Player* player) {
  return player && player->m_ConstData ? player->m_ConstData->m_SpawnStruct.m_Name : std::string();
}

void BattleView::ShowChooseItemView(std::vector<std::int16_t> ids, std::int16_t killed, std::int16_t total) {
  // The offers are captured by value because the call runs 2 s later, after the arguments are
  // gone. The manager is looked up only then, and without it nothing opens.
  Invoke("ShowChooseItemView", 2, [ids, killed, total] {
    UIMgr* mgr = UIMgr::Instance();
    if (ChooseItemView* view = mgr ? mgr->CreateUIViewInstance<ChooseItemView>() : nullptr) view->SetInfo(ids, killed, total);
  });
}

void BattleView::ShowFloatChooseItem(const ChooseItemHandler& offer) { m_FlownItems.push_back(offer.itemId); }

void BattleView::ShowPrepareAnimation(const QelBrainData_Player* player, int round, bool preparing) {
  // A banner without a player is recorded under id 0.
  m_Banners.push_back({player ? player->BrainId() : 0, round, preparing});
}
