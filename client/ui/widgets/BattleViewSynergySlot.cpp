// The synergy cell stand-in, and the battle view's slots.
#include "client/ui/widgets/BattleViewSynergySlot.h"

#include "client/ui/framework/UIMgr.h"
#include "client/ui/framework/UIUtils.h"
#include "client/ui/widgets/BattleViewSlots.h"
#include "client/ui/widgets/InfoPopUpView.h"
#include "config/ConfigLibInterface.h"
#include "config/TableSynergy.h"
#include "platform/assets/Resources.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/bridge/QelExtensions.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Player.h"

// Fills a synergy cell from the synergy table and, on a tap, opens the matching tooltip and
// announces the synergy to the board. Refresh stores the synergy and the player's brain id, and
// OnClick later looks both up again, so a cell must be refreshed before a tap shows the right
// player. The slot functions further down answer for the battle view, using fallbacks when no slot
// is set.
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
  // Child objects are optional, so a template may lack any of them. Without a table row the icon
  // keeps its earlier sprite, while the name is emptied.
  if (plat::Transform* t = GetTransform().Find("Icon"))
    if (auto* icon = t->GetGameObject().GetComponent<plat::Image>(); icon && row)
      icon->SetSprite(GetEngine().Service<plat::Resources>().Load<plat::Sprite>("Icon/Card/" + row->Ref().m_Icon));
}

void BattleViewSynergySlot::OnClick() {
  const TableSynergyData* row = ConfigLibInterface::Instance().GetSynergyData(m_Synergy);
  UIMgr* mgr = UIMgr::Instance();
  // Without a table row or a UI manager the tap does nothing at all, and no event is sent either.
  if (!row || !mgr) return;
  if (InfoPopUpView* tip = mgr->CreateUIViewInstance<InfoPopUpView>()) {
    QelContext* ctx = QelAILibVornAgent::ContextObj();
    // The brain is looked up at tap time by id instead of being kept as a pointer, so a player
    // that is gone simply gives null.
    const auto* player =
        ctx ? dynamic_cast<const QelBrainData_Player*>(QelAILibInterface::GetBrainData(*ctx, m_PlayerBrainId, eQelAIType::Player))
            : nullptr;
    tip->ShowFixed(player, *row, nullptr, 0);
  }
  // The row travels as a const pointer inside the any, so the receiver has to cast to that same
  // pointer type.
  if (QelExtensions::HandleEvent)
    QelExtensions::HandleEvent(QelDelegateCenter::Event::ShowingSynergies, std::any(row), std::any(), m_PlayerBrainId, 0, 0);
}

// ---- The battle view's slots ----

std::string BattleViewSlots::GetPlayerName(const QelBrainData_Player* player) {
  // A set slot decides alone, even for a null player; the null checks below serve only the
  // fallback.
  if (PlayerName) return PlayerName(player);
  return player && player->m_ConstData ? player->m_ConstData->m_SpawnStruct.m_Name : std::string();
}

plat::Color BattleViewSlots::GetColorByQuality(int quality) {
  return ColorByQuality ? ColorByQuality(quality) : plat::Color::White();
}

void BattleViewSlots::Clear() {
  ViewObject = {};
  SynergyShowHighlights = {};
  SynergyCloseHighlights = {};
  PlayerName = {};
  ColorByQuality = {};
  ShowChooseItemView = {};
  ShowFloatChooseItem = {};
  ShowPrepareAnimation = {};
}
