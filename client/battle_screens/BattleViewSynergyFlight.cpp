// The battle view's celebration of a synergy tier: the icons of the counting units' head-up
// widgets fly into the synergy panel's cell.
#include <algorithm>

#include "client/battle_screens/BattleIcons.h"
#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/BattleViewSynergy.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/widgets/FloatingView.h"
#include "config/ConfigLibInterface.h"
#include "config/TableSynergy.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/scene/Engine.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Graphic.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/audio/AudioManager.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"

namespace {

// Decides when a synergy tier is celebrated and runs the flight in timed steps.
// ShowActiveSynergies compares the player's tiers with activedSynergyDic, the last tier noted per
// synergy, and starts FlySynergies for those that rose. That routine brings up the icons over the
// counting units and then sends a copy of each to the panel cell through ShowFlyingSynergies, with
// FlyOneSynergy finishing each copy. CheckSynergyWhenRemoveUnit lowers the noted tiers again, so a
// tier that was lost can be celebrated once more. The panel should be refreshed before the icons
// start, because a synergy without a cell gets no flight.
FloatingView* HeadUp() {
  UIMgr* mgr = UIMgr::Instance();
  return mgr ? mgr->GetUIViewInstance<FloatingView>() : nullptr;
}

// The position found is also the index of the icon in the unit's head-up widget, which is why it
// is handed out. When the synergy is missing, it equals the list's size and must not be used.
bool Lists(const TableUnit::TableUnitData* row, int spec, std::size_t& at) {
  if (!row) return false;
  const auto& specs = row->Ref().m_UnitSpec;
  const auto it = std::find(specs.begin(), specs.end(), static_cast<eUnitSpec>(spec));
  at = static_cast<std::size_t>(it - specs.begin());
  return it != specs.end();
}

const TableUnit::TableUnitData* RowOf(CardInfo card) { return ConfigLibInterface::Instance().GetTableUnit().GetUnitData(card.m_Id, card.m_Lv); }

const QelBrainData_Player* PlayerById(std::int64_t id) {
  QelContext* ctx = QelAILibVornAgent::ContextObj();
  return ctx ? dynamic_cast<const QelBrainData_Player*>(QelAILibInterface::GetBrainData(*ctx, id, eQelAIType::Player)) : nullptr;
}

// The fly time is both the length of the move and the wait before the burst, so icon and effect
// meet at the cell. It is shorter than the wait between two synergies, 0.35 against 0.4 seconds,
// so one group lands before the next takes off.
constexpr float kFlyTime = 0.35f, kBurstTime = 0.4f, kFirstWait = 0.3f, kSpecWait = 0.4f;

}  // namespace

// Looks at the synergies of this one unit. A noted tier of 1 and a current tier of 2 start a
// celebration, and a second unit placed at tier 2 does not. If no tier rose, the unit merely shows
// its own icons for a moment.
void BattleView::ShowActiveSynergies(const QelBrainData_Player* player, const QelBrainData_Unit* unit) {
  const TableUnit::TableUnitData* row = unit ? unit->TableConfig() : nullptr;
  if (!row) return;
  std::vector<int> noted;
  for (eUnitSpec s : row->Ref().m_UnitSpec) {
    const int spec = static_cast<int>(s);
    const int tier = player ? player->GetSynergyTier(s) : 0;
    const auto it = activedSynergyDic.find(spec);
    // A synergy not noted yet needs a tier above 0, so a first unit that reaches no threshold is
    // neither noted nor celebrated.
    if ((it != activedSynergyDic.end() && it->second < tier) || (it == activedSynergyDic.end() && tier > 0)) {
      activedSynergyDic[spec] = tier;
      noted.push_back(spec);
    }
  }
  if (noted.empty()) {
    if (FloatingView* view = HeadUp()) view->ShowSynergyMomentarily(unit->BrainId(), row);
    return;
  }
  // The routine gets the player's id and its own copy of the list, since it goes on running after
  // this call has returned and the brain may be gone by then.
  if (player) StartRoutine("FlySynergies" + std::to_string(++m_Flights), FlySynergies(player->BrainId(), noted));
}

plat::Routine BattleView::FlySynergies(std::int64_t playerId, std::vector<int> specs) {
  // Reads the board afresh at each call. Units can leave or change during the waits, so a list
  // taken once at the start could name units that are no longer there.
  auto boardUnits = [playerId] {
    std::vector<std::pair<std::int64_t, const TableUnit::TableUnitData*>> out;
    const QelBrainData_Player* player = PlayerById(playerId);
    if (player && player->m_DynamicStruct.BoardUnitInfoList())
      for (const auto& entry : *player->m_DynamicStruct.BoardUnitInfoList()) out.emplace_back(entry.m_BrainInfo.BrainId(), RowOf(entry.m_CardInfo));
    return out;
  };
  for (int spec : specs)
    for (const auto& [id, row] : boardUnits()) {
      std::size_t at = 0;
      if (Lists(row, spec, at))
        if (FloatingView* view = HeadUp()) view->ShowSynergyMomentarily(id, row);
    }
  // The icons need a moment on screen first, because the flights start from their positions.
  co_await plat::WaitSeconds(kFirstWait);
  for (int spec : specs) {
    for (const auto& [id, row] : boardUnits()) {
      std::size_t at = 0;
      FloatingView* view = HeadUp();
      if (!view || !Lists(row, spec, at)) continue;
      if (plat::Image* icon = view->GetSynergyIcon(id, static_cast<int>(at))) ShowFlyingSynergies(spec, icon->GetTransform().Position());
    }
    // With two synergies the flights start at 0.3 and 0.7 seconds.
    co_await plat::WaitSeconds(kSpecWait);
  }
}

void BattleView::ShowFlyingSynergies(int spec, plat::Vec3 startWorld) {
  BattleViewSynergy* panel = SynergyView.Get();
  // A synergy that found no room in its column has slot index 0, for which CellAt gives null, and
  // then no icon is created.
  BattleViewSynergySlot* cell = panel ? panel->CellAt(panel->GetSlotIdx(static_cast<eUnitSpec>(spec))) : nullptr;
  plat::Image* pre = ImgFlySynergyPre.Get();
  const TableSynergyData* row = ConfigLibInterface::Instance().GetSynergyData(static_cast<eUnitSpec>(spec));
  if (!cell || !pre || !row) return;
  plat::GameObject& icon = GetEngine().Copy(pre->GetGameObject(), &GetTransform());
  icon.GetTransform().SetLocalRotation(plat::Quat::Identity());
  icon.GetTransform().SetLocalScale({1, 1, 1});
  // The world position is set after the copy has its parent, so the icon starts right over the
  // unit's widget whatever the view's own transform is.
  icon.GetTransform().SetPosition(startWorld);
  icon.SetActive(true);
  if (auto* img = icon.GetComponent<plat::Image>()) img->SetSprite(BattleSprite(GetEngine(), "Icon/Card/" + row->Ref().m_Icon));
  // Into the cell that shows the synergy, wherever the panel stands.
  plat::MoveTo(icon.GetTransform(), cell->GetTransform().Position(), kFlyTime);
  // Several icons are in the air at once, so each routine gets a name of its own from the counter.
  StartRoutine("FlyOneSynergy" + std::to_string(++m_Flights), FlyOneSynergy(&icon));
}

// Holds the icon by reference and looks it up again after each wait, as it may have been destroyed
// meanwhile. The copy lives for 0.35 + 0.4 = 0.75 seconds and is destroyed here once the burst has
// had its time.
plat::Routine BattleView::FlyOneSynergy(plat::Ref<plat::GameObject> icon) {
  co_await plat::WaitSeconds(kFlyTime);
  if (plat::GameObject* o = icon.Get()) {
    if (plat::Transform* burst = o->GetTransform().Child(1))
      if (auto* fx = burst->GetGameObject().GetComponent<plat::ParticleSystem>()) fx->Play(true);
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySfx(eQelSfxType::Unit, "FlySynergy", 1, 1);
  }
  co_await plat::WaitSeconds(kBurstTime);
  if (plat::GameObject* o = icon.Get()) GetEngine().Destroy(o);
}

// Reads the player's tiers as they are now, so it has to be called after the unit has stopped
// counting. An id or level of 0 stands for no card and changes nothing.
void BattleView::CheckSynergyWhenRemoveUnit(const QelBrainData_Player* player, int cardId, int cardLevel) {
  if (cardId == 0 || cardLevel == 0 || !player) return;
  const TableUnit::TableUnitData* row = RowOf(CardInfo(static_cast<std::int16_t>(cardId), static_cast<std::int16_t>(cardLevel)));
  if (!row) return;
  for (eUnitSpec s : row->Ref().m_UnitSpec) {
    const auto it = activedSynergyDic.find(static_cast<int>(s));
    const int tier = player->GetSynergyTier(s);
    // Noted tiers are only lowered here. If 2 was noted and the tier is now 1, then 1 is kept, and
    // reaching 2 again starts a new celebration; raising is left to ShowActiveSynergies.
    if (it != activedSynergyDic.end() && it->second > tier) it->second = tier;
  }
}
