// The head-up rows of the simulation events.
#include "client/ui/widgets/HeadUpEvents.h"

#include "client/ui/widgets/FloatingView.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"

namespace {

QelBrainData_Unit* UnitOf(const std::any& obj) {
  if (const auto* b = std::any_cast<QelBrainData*>(&obj)) return dynamic_cast<QelBrainData_Unit*>(*b);
  if (const auto* u = std::any_cast<QelBrainData_Unit*>(&obj)) return *u;
  return nullptr;
}

QelAILibVornAgent_Unit* AgentOf(const QelBrainData_Unit& unit) {
  return unit.m_ConstData ? dynamic_cast<QelAILibVornAgent_Unit*>(QelAILibVornAgent::FromAgentObject(unit.m_ConstData->m_AgentObject))
                          : nullptr;
}

void CreateHpBar(FloatingView& view, QelBrainData_Unit* unit) {
  if (!unit) return;
  if (QelAILibVornAgent_Unit* agent = AgentOf(*unit)) view.CreateUnitStatus(*agent, *unit);
}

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

}  // namespace

bool RouteHeadUpEvent(FloatingView& view, QelDelegateCenter::Event ev, const std::any& obj, const std::any&, std::int64_t p1,
                      std::int64_t p2, std::int64_t p3) {
  using E = QelDelegateCenter::Event;
  QelBrainData_Unit* unit = UnitOf(obj);
  switch (ev) {
    case E::UnitSpawn: {
      if (!unit) return true;
      const TableUnit::TableUnitData* row = unit->TableConfig();
      const bool summoned = unit->ConstData()->m_SpawnStruct.m_Side != eSide::Player && row && row->Ref().m_Id <= 9999;
      // A summoned enemy gets its widget when its summon presentation shows it.
      if (!summoned) CreateHpBar(view, unit);
      return true;
    }
    case E::OnEnemyUnitShow:
      CreateHpBar(view, unit);
      return true;
    case E::HpChange:
    case E::MpChange:
    case E::Channel:
      if (unit && unit->TypeAI() == eQelAIType::Unit)
        view.HandleStatusEvt(ev, static_cast<float>(p3) / 10000.0f, static_cast<float>(p2) / 10000.0f, unit->BrainId());
      return true;
    case E::BattleStart:
      if (unit) view.HandleStatusEvt(ev, 0, 0, unit->BrainId());
      return true;
    case E::AgentDestroy:
      view.HandleStatusEvt(ev, 0, 0, p1);
      return true;
    case E::ShowUILevelStar:
      view.HandleStatusEvt(ev, 0, 0, p1, nullptr, nullptr, static_cast<int>(p2));
      return true;
    case E::CriticalDamage:
      if (unit) {
        const TableUnit::TableUnitData* row = unit->TableConfig();
        if (QelAILibVornAgent_Unit* agent = AgentOf(*unit))
          view.ShowCriticalPopup(agent->GetTransform(), static_cast<float>(p1) / 10000.0f, row ? row->Ref().m_Height : 0);
      }
      return true;
    case E::ShowingSynergies: {
      const auto* synergy = std::any_cast<const TableSynergyData*>(&obj);
      if (!synergy || !*synergy) return true;
      for (QelBrainData_Unit* u : Units()) {
        const auto& spawn = u->ConstData()->m_SpawnStruct;
        const QelBrainData_Player* owner = u->PlayerBrain();
        if (spawn.m_Side != eSide::Player || !owner || owner->BrainId() != p1) continue;
        view.HandleStatusEvt(ev, 0, 0, u->BrainId(), *synergy, u->TableConfig());
      }
      const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
      if (me && me->BrainId() == p1) view.SwitchBenchSynergies(true, *synergy);
      return true;
    }
    case E::CloseSynergies:
      for (QelBrainData_Unit* u : Units()) view.HandleStatusEvt(ev, 0, 0, u->BrainId());
      view.SwitchBenchSynergies(false, nullptr);
      return true;
    default:
      (void)p3;
      return false;
  }
}
