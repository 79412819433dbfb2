// The event handler's rows for the head-up bars, skills, effects, items and synergies: the units'
// widgets and HP bars, critical numbers, the skill effects' start and progress, the item and
// synergy effects, dropped items, equipping, the bag, and the synergy highlights.
#include <algorithm>

#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/BattleViewSynergy.h"
#include "client/effects/FxSkill.h"
#include "client/session/BattleFlow.h"
#include "client/session/HpBar.h"
#include "client/session/events/QelEditorEventHandler.h"
#include "client/session/events/QelEventRows.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/framework/UIUtils.h"
#include "client/ui/widgets/FloatingView.h"
#include "config/ConfigLibInterface.h"
#include "config/TableSkill.h"
#include "config/TableSynergy.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Skill.h"
#include "simulation/state/QelBrainData_Unit.h"

using Event = QelDelegateCenter::Event;

namespace qelrows {

// The announced count is clamped before it sizes the vector, so a negative count gives an empty
// list instead of a huge allocation. Slots start at 0 and keep it where the player's drop list is
// shorter: two announced and a drop list holding just 1001 give {1001, 0}.
std::vector<std::int16_t> DropItemSelection(const QelBrainData_Player& player, std::int64_t announced) {
  const std::int64_t n = std::clamp<std::int64_t>(announced, 0, kMaxDropSelection);
  std::vector<std::int16_t> ids(static_cast<std::size_t>(n), 0);
  const auto& d = player.m_DynamicStruct;
  // Without a killed neutral, or without a drop list, the ids stay zero but the length still
  // follows the announced count, so a caller can't take a non-empty result as proof of real items.
  if (d.m_KilledNeutralNum >= 1 && d.m_NeutralDropItems)
    for (std::size_t i = 0; i < ids.size() && i < d.m_NeutralDropItems->size(); ++i) ids[i] = (*d.m_NeutralDropItems)[i];
  return ids;
}

// Integer division picks the effect's tier from the item id, and the clamp keeps the suffix within
// 1 to 4: 2015 gives 2, 350 gives 0 and is raised to 1, 7001 gives 7 and is lowered to 4.
std::string EquipEffectName(std::int16_t itemId) { return "fx_OnEquipItem_" + std::to_string(std::clamp(itemId / 1000, 1, 4)); }

// Tier 2 marks a unit of whatever kind, tier 1 just the Homunculi themselves, and other tiers mark
// none. The tests are for equality, so a new tier needs its own case here.
bool EternalMarks(int homunculiTier, bool unitIsHomunculi) { return homunculiTier == 2 || (homunculiTier == 1 && unitIsHomunculi); }

namespace {

QelBrainData_Skill* SkillOf(const std::any& obj) { return dynamic_cast<QelBrainData_Skill*>(BrainOf(obj)); }

// Asks the simulation afresh on each call and answers an empty list without a context, so callers
// can loop over the result directly. The pointers are borrowed from the simulation; the vector
// owns nothing.
std::vector<QelBrainData_Unit*> Units() {
  std::vector<QelBrainData_Unit*> out;
  QelContext* ctx = QelAILibVornAgent::ContextObj();
  if (!ctx) return out;
  std::vector<QelBrainData*> brains;
  QelAILibInterface::GetBrains(*ctx, eQelAIType::Unit, &brains);
  for (QelBrainData* b : brains)
    if (auto* u = dynamic_cast<QelBrainData_Unit*>(b)) out.push_back(u);
  return out;
}

// Takes a null brain and answers false, which lets the rows pass the result of UnitOf or PlayerOf
// unchecked. After a true answer both the brain and its constant data are there to read.
bool IsSpawnType(const QelBrainData* brain, eQelAIType type) {
  return brain && brain->m_ConstData && brain->m_ConstData->m_SpawnStruct.m_TypeAI == type;
}

// HP, mana and channel: the head-up widget and the unit's bar fill to current / maximum; a
// channel whose time spent passed its duration is over and hides.
void Bars(const EventArgs& e) {
  QelBrainData_Unit* unit = UnitOf(e.m_Obj);
  if (!IsSpawnType(unit, eQelAIType::Unit)) return;
  // The event carries the maximum in m_P2 and the current value in m_P3, both as scaled
  // fixed-point integers; swapping them would invert the fill.
  const float cur = QelFloat::FromScaledValue(e.m_P3).floatValue();
  const float max = QelFloat::FromScaledValue(e.m_P2).floatValue();
  // The widget is told before the agent and its bar are looked up, so a unit that has no bar still
  // gets its head-up status.
  if (FloatingView* view = HeadUpView()) view->HandleStatusEvt(e.m_Event, cur, max, unit->BrainId());
  auto* agent = AgentOf<QelAILibVornAgent_Unit>(unit);
  auto* bar = agent ? dynamic_cast<HpBar*>(agent->HpBarController.Get()) : nullptr;
  if (!bar) return;
  // A maximum of 0 gives an empty bar instead of a division by zero; 30 of 120 gives 0.25.
  const float fill = max != 0 ? cur / max : 0;
  bar->ShowHpMp(true);
  // OnHeadUpEvent sends three events here, so whatever is neither MpChange nor HpChange is the
  // channel. At exactly its duration the channel still shows a full bar: 2.0 of 2.0 fills to 1,
  // 2.1 of 2.0 hides it.
  if (e.m_Event == Event::MpChange)
    bar->SetMp(fill);
  else if (e.m_Event == Event::HpChange)
    bar->SetHp(fill);
  else if (cur <= max)
    bar->SetChannel(fill);
  else
    bar->HideChannel();
}

void CriticalDamage(const EventArgs& e) {
  QelBrainData_Unit* unit = UnitOf(e.m_Obj);
  FloatingView* view = HeadUpView();
  // The unit is read further down without its own null test, so this row relies on AgentOf giving
  // no agent for a null unit. The skill and item effect rows rely on the same.
  auto* agent = AgentOf<QelAILibVornAgent>(unit);
  if (!view || !agent) return;
  const TableUnit::TableUnitData* row = unit->TableConfig();
  // The popup is anchored to the agent's transform and takes its height from the unit's config; a
  // unit without a config row uses height 0.
  view->ShowCriticalPopup(agent->MyTransform(), QelFloat::FromScaledValue(e.m_P1).floatValue(), row ? row->Ref().m_Height : 0);
}

// The skill's effect object got placed: its effect class starts, then the skill's sound.
void SkillFxInit(const EventArgs& e) {
  QelBrainData_Skill* skill = SkillOf(e.m_Obj);
  auto* agent = AgentOf<QelAILibVornAgent_Skill>(skill);
  if (!agent) return;
  // The effect object is found through the uid the agent holds. If it is missing or has no FxSkill
  // component, the effect is skipped but the sound below still plays.
  if (plat::Transform* t = agent->GetEffectTransformByUId(agent->m_EffectUid))
    if (auto* fx = t->GetGameObject().GetComponent<FxSkill>()) {
      fx->InitFx(*skill);
      // SkillFxUpdate reaches the effect through this field alone, so progress events do nothing
      // while it is empty.
      agent->m_FxSkill = fx;
    }
  const TableSkillData* row = skill->TableConfig();
  if (row && !row->Ref().SfxFile.empty()) UnitSound(*agent, row->Ref().SfxFile, skill->m_DynamicStruct.m_PlayerBrain.BrainId());
}

void SkillFxUpdate(const EventArgs& e) {
  QelBrainData_Skill* skill = SkillOf(e.m_Obj);
  auto* agent = AgentOf<QelAILibVornAgent_Skill>(skill);
  auto* fx = agent ? dynamic_cast<FxSkill*>(agent->m_FxSkill.Get()) : nullptr;
  // The payload goes on unread: what the second object and the three numbers mean is up to the
  // effect class that takes them.
  if (fx) fx->UpdateFx(*skill, e.m_Obj2, e.m_P1, e.m_P2, e.m_P3);
}

// Effects of skills and items on a unit.
void PlayFx(const EventArgs& e) {
  QelBrainData_Unit* unit = UnitOf(e.m_Obj);
  auto* agent = AgentOf<QelAILibVornAgent>(unit);
  if (!agent) return;
  // m_P1 is the skill id. An id without a case plays nothing, so a new skill or item effect must
  // be added here to show.
  switch (static_cast<eSkillId>(e.m_P1)) {
    case eSkillId::ManaBreak: Effect(*agent, "fx_ManaBreak", 2, 5); break;
    case eSkillId::ItemDaggerJump: Effect(*agent, "fx_ItemDaggerJump", 1, 5); break;
    case eSkillId::ItemCleave: Effect(*agent, "fx_ItemCleave", 1, 5); break;
    case eSkillId::ItemRefresh: Effect(*agent, "fx_ItemRefresh", 1, 5); break;
    case eSkillId::ItemOrbAura: Effect(*agent, "fx_ItemOrbAura", 999, 5); break;
    case eSkillId::ItemElectricityBolt: {
      QelAILibVornAgent_Player* player = PlayerAgentOf(unit->PlayerBrain());
      const std::vector<QelBrainInfo>* targets = nullptr;
      // std::any matches the exact stored type, so a pointer to a mutable vector and one to a
      // const vector have to be tried separately. If neither matches, targets stays null and no
      // bolt is played.
      if (const auto* p = std::any_cast<std::vector<QelBrainInfo>*>(&e.m_Obj2)) targets = *p;
      else if (const auto* c = std::any_cast<const std::vector<QelBrainInfo>*>(&e.m_Obj2)) targets = *c;
      // The bolts are played by the agent of the unit's player, not by the unit's own agent, so a
      // unit whose player has no agent shows none.
      if (player && targets) player->PlayElecBoltFx(*targets, unit->Context());
      break;
    }
    default: break;
  }
}

// The endless Homunculi effect shows on the player's living units.
void EternalActivated(const EventArgs& e) {
  QelBrainData_Player* player = PlayerOf(e.m_Obj);
  if (!player) return;
  const int tier = player->GetSynergyTier(eUnitSpec::Homunculi);
  for (QelBrainData_Unit* unit : Units()) {
    auto* agent = AgentOf<QelAILibVornAgent_Unit>(unit);
    // The owner's id alone is not enough: a unit can name this player as its owner and still be
    // spawned on the enemy side, and such units are skipped along with the dead.
    if (!agent || unit->Hp() <= QelFloat() || unit->m_DynamicStruct.m_PlayerBrain.BrainId() != player->BrainId() ||
        unit->m_ConstData->m_SpawnStruct.m_Side == eSide::Enemy)
      continue;
    const TableUnit::TableUnitData* row = unit->TableConfig();
    // A unit without a config row counts as no Homunculi, so it is left out at tier 1 but still
    // marked at tier 2.
    const bool homunculi = row && std::ranges::find(row->Ref().m_UnitSpec, eUnitSpec::Homunculi) != row->Ref().m_UnitSpec.end();
    if (EternalMarks(tier, homunculi)) agent->PlayEternalFx();
  }
}

// A neutral round's drop: the local player's choice of at most three items, and their widgets.
void DropItems(const EventArgs& e) {
  QelBrainData_Player* player = PlayerOf(e.m_Obj);
  if (!IsSpawnType(player, eQelAIType::Player)) return;
  const std::vector<std::int16_t> ids = DropItemSelection(*player, e.m_P1);
  // The flow gets the list even when it is empty or padded with zeros, and round 0 when there is
  // no level brain; the stricter conditions further down apply to the on-screen choice alone.
  if (BattleFlow* flow = BattleFlow::Instance()) {
    const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(player->Context());
    flow->SelectItem(player->BrainId(), level ? level->m_DynamicStruct.m_Round : 0, ids);
  }
  const auto& drops = player->m_DynamicStruct.m_NeutralDropItems;
  // A single drop leaves nothing to choose, so the floating choice needs two items in the player's
  // own list. An announced count of 0 leaves ids empty and also keeps it closed.
  if (drops && drops->size() >= 2 && !ids.empty())
    if (BattleView* battle = QelEditorEventHandler::GetBattleView()) battle->ShowFloatChooseItem(ids);
}

void RefusedEquip() { MsgBox::Instance().PopupMsg(UIUtils::GetText(TextIdx::Battle_Item_Capacity), 60, false); }

void EquipHomeItem(const EventArgs& e) {
  if (!IsSpawnType(PlayerOf(e.m_Obj), eQelAIType::Player)) return;
  const auto result = static_cast<std::int16_t>(e.m_P1);
  // Result 1 is a success and refreshes the inventory, -2 is a refusal for capacity and shows the
  // message; other results change nothing on screen.
  if (result == 1) {
    if (BattleView* battle = QelEditorEventHandler::GetBattleView()) battle->UpdateItemInventory();
  } else if (result == -2) {
    RefusedEquip();
  }
}

void EquipBoardItem(const EventArgs& e) {
  QelBrainData_Player* player = PlayerOf(e.m_Obj);
  if (!IsSpawnType(player, eQelAIType::Player)) return;
  const auto result = static_cast<std::int16_t>(e.m_P1);
  if (result == -2) RefusedEquip();
  // The refusal's message has been shown by now, so everything from here on runs for a successful
  // equip.
  if (result != 1) return;
  BattleView* battle = QelEditorEventHandler::GetBattleView();
  if (battle) {
    battle->UpdateItemInventory();
    if (BattleViewSynergy* synergies = battle->SynergyView.Get()) synergies->RefreshSynergy(player);
  }
  QelContext* ctx = player->Context();
  // m_P2 is the brain id of the unit that took the item and m_P3 the item's id. Inventory and
  // synergies were refreshed before this lookup, so they are up to date even when the unit is no
  // longer found.
  auto* unit = ctx ? dynamic_cast<QelBrainData_Unit*>(QelAILibInterface::GetBrainData(*ctx, e.m_P2, eQelAIType::Unit)) : nullptr;
  if (!unit) return;
  if (battle) battle->UpdateUnitInfo(unit, unit->TableConfig(), 10);
  if (auto* agent = AgentOf<QelAILibVornAgent_Unit>(unit)) {
    Effect(*agent, EquipEffectName(static_cast<std::int16_t>(e.m_P3)), 2, 5);
    agent->PlaySound(eQelSfxType::UI, "Equipment_item", -1, 1);
  }
}

void UpdateItemBagUI(const EventArgs& e) {
  if (!IsSpawnType(PlayerOf(e.m_Obj), eQelAIType::Player)) return;
  if (BattleView* battle = QelEditorEventHandler::GetBattleView()) battle->UpdateItemInventory();
  // The sound doesn't depend on the battle view, so it plays even when there is no inventory to
  // refresh.
  UiSound("obtain_item");
}

// The board marks the units that count for a synergy (of the watched or the local player).
void ShowingSynergies(const EventArgs& e) {
  FloatingView* view = HeadUpView();
  const TableSynergyData* synergy = nullptr;
  // In this event m_Obj holds a synergy's table row rather than a brain. Without that exact
  // pointer type synergy stays null and the row ends before marking a unit.
  if (const auto* s = std::any_cast<const TableSynergyData*>(&e.m_Obj)) synergy = *s;
  if (!view || !synergy) return;
  for (QelBrainData_Unit* unit : Units()) {
    // m_P1 is the brain id of the player whose board is marked; that player's units on another
    // side are passed over.
    if (unit->m_DynamicStruct.m_PlayerBrain.BrainId() != e.m_P1 || unit->m_ConstData->m_SpawnStruct.m_Side != eSide::Player) continue;
    view->HandleStatusEvt(Event::ShowingSynergies, 0, 0, unit->BrainId(), synergy, unit->TableConfig());
  }
  const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  // The bench belongs to the local player, so it is marked just when that player is the one shown;
  // for another player's board it is left as it is.
  if (me && me->BrainId() == e.m_P1) view->SwitchBenchSynergies(true, synergy);
}

void CloseSynergies() {
  FloatingView* view = HeadUpView();
  if (!view) return;
  // Units are cleared whoever owns them, so nothing has to remember which player's synergies were
  // shown.
  for (QelBrainData_Unit* unit : Units()) view->HandleStatusEvt(Event::CloseSynergies, 0, 0, unit->BrainId());
  view->SwitchBenchSynergies(false, nullptr);
}

}  // namespace

// Sends one event to its row and answers kNoAnswer whatever the row did. An event without a case
// falls through to the default and changes nothing, so the caller may offer one that belongs to
// another group of rows.
std::int64_t OnHeadUpEvent(const EventArgs& e) {
  switch (e.m_Event) {
    case Event::HpChange:
    case Event::MpChange:
    case Event::Channel:
      Bars(e);
      break;
    case Event::BattleStart:
      if (QelBrainData_Unit* unit = UnitOf(e.m_Obj))
        if (FloatingView* view = HeadUpView()) view->HandleStatusEvt(Event::BattleStart, 0, 0, unit->BrainId());
      break;
    case Event::AgentDestroy:
      // The id comes straight from m_P1, so this works without looking up a brain for the agent
      // that is going away.
      if (FloatingView* view = HeadUpView()) view->HandleStatusEvt(Event::AgentDestroy, 0, 0, e.m_P1);
      break;
    case Event::ShowUILevelStar: {
      const QelContext* ctx = QelAILibVornAgent::ContextObj();
      // In the Gacha mode the widget is not told about stars. Without a context the mode can't be
      // read, and the event goes through.
      if (ctx && QelAILibInterface::GetGameMode(*ctx) == eGameMode::Gacha) break;
      if (FloatingView* view = HeadUpView()) view->HandleStatusEvt(Event::ShowUILevelStar, 0, 0, e.m_P1, nullptr, nullptr, static_cast<int>(e.m_P2));
      break;
    }
    case Event::CriticalDamage: CriticalDamage(e); break;
    case Event::SkillFxUpdate: SkillFxUpdate(e); break;
    case Event::SkillFxInit: SkillFxInit(e); break;
    case Event::PlayFX: PlayFx(e); break;
    case Event::EternalActivated: EternalActivated(e); break;
    case Event::DropItems: DropItems(e); break;
    case Event::EquipHomeItem: EquipHomeItem(e); break;
    case Event::EquipBoardItem: EquipBoardItem(e); break;
    case Event::UpdateItemBagUI: UpdateItemBagUI(e); break;
    case Event::ShowingSynergies: ShowingSynergies(e); break;
    case Event::CloseSynergies: CloseSynergies(); break;
    case Event::OnRemoveBoardUnit:
      if (BattleView* battle = QelEditorEventHandler::GetBattleView())
        battle->CheckSynergyWhenRemoveUnit(PlayerOf(e.m_Obj), static_cast<int>(e.m_P1), static_cast<int>(e.m_P2));
      break;
    case Event::ShowActiveSynergy:
      if (HeadUpView())
        if (BattleView* battle = QelEditorEventHandler::GetBattleView()) {
          const QelBrainData_Unit* unit = nullptr;
          // A base brain pointer and a unit pointer are different types to std::any, so both are
          // tried, and the base one needs the cast. With neither, the view is still called with a
          // null unit.
          if (const auto* b = std::any_cast<QelBrainData*>(&e.m_Obj2)) unit = dynamic_cast<const QelBrainData_Unit*>(*b);
          else if (const auto* u = std::any_cast<QelBrainData_Unit*>(&e.m_Obj2)) unit = *u;
          battle->ShowActiveSynergies(PlayerOf(e.m_Obj), unit);
        }
      break;
    default:
      break;
  }
  return QelEditorEventHandler::kNoAnswer;
}

}  // namespace qelrows
