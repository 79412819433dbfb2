// The watch tool's head-up panes.
#include "client/ui/widgets/HeadUpEvents.h"

#include "client/ui/framework/UIMgr.h"
#include "client/ui/widgets/ChooseItemView.h"
#include "client/ui/widgets/FloatingView.h"
#include "platform/render/Camera.h"
#include "platform/scene/Engine.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"

namespace {

// Turns simulation events into widget calls on one floating view per pane, so that a match split
// over several cameras shows each unit's bars on its own board. Handle answers item drops itself,
// sends an event whose payload is a unit to the view of that unit's player, and hands the
// remaining events to each view. DrivePaneHeadUpView then does the translation for a single view.
// Payloads arrive as std::any, from which UnitOf recovers the unit, if there is one. SetPanes has
// to build the views first, since the routing works on that list.
QelBrainData_Unit* UnitOf(const std::any& obj) {
  // std::any_cast matches the stored type exactly, so a unit stored as its base pointer and one
  // stored as a unit pointer need separate tries. A base pointer to another kind of brain ends as
  // null through the dynamic_cast.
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

// The events of unit agents (spawn, shown after a summon, HP, mana, channel, battle start,
// destruction, level stars, critical damage) and the synergy rows' opening and closing as calls
// on one pane's head-up view. Answers whether the event was one of them.
bool DrivePaneHeadUpView(FloatingView& view, QelDelegateCenter::Event ev, const std::any& obj, const std::any&, std::int64_t p1,
                      std::int64_t p2, std::int64_t p3) {
  using E = QelDelegateCenter::Event;
  // Null for payloads that are not units, such as the synergy row of ShowingSynergies, so the
  // cases that use it check it first.
  QelBrainData_Unit* unit = UnitOf(obj);
  switch (ev) {
    case E::UnitSpawn: {
      if (!unit) return true;
      const TableUnit::TableUnitData* row = unit->TableConfig();
      // An enemy with row id 9999 waits for OnEnemyUnitShow; one with id 10000, or without a row,
      // gets its bar right here, as do the player side's units.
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
      // The amounts come in ten-thousandths, and p3 is passed ahead of p2: p3 = 7500 and p2 = 5000
      // give 0.75, then 0.5.
      if (unit && unit->TypeAI() == eQelAIType::Unit)
        view.HandleStatusEvt(ev, static_cast<float>(p3) / 10000.0f, static_cast<float>(p2) / 10000.0f, unit->BrainId());
      return true;
    case E::BattleStart:
      if (unit) view.HandleStatusEvt(ev, 0, 0, unit->BrainId());
      return true;
    case E::AgentDestroy:
      // Works from the id in p1, so it needs no unit in the payload.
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
      // The payload must hold exactly a const TableSynergyData*; any other type counts as handled
      // but changes nothing.
      const auto* synergy = std::any_cast<const TableSynergyData*>(&obj);
      if (!synergy || !*synergy) return true;
      for (QelBrainData_Unit* u : Units()) {
        const auto& spawn = u->ConstData()->m_SpawnStruct;
        const QelBrainData_Player* owner = u->PlayerBrain();
        // The event names a player, not a unit, so it reaches each view and the units are sorted
        // out here: player side, owned by brain p1.
        if (spawn.m_Side != eSide::Player || !owner || owner->BrainId() != p1) continue;
        view.HandleStatusEvt(ev, 0, 0, u->BrainId(), *synergy, u->TableConfig());
      }
      const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
      // The bench follows only when p1 is the local player.
      if (me && me->BrainId() == p1) view.SwitchBenchSynergies(true, *synergy);
      return true;
    }
    case E::CloseSynergies:
      // Unlike the opening, closing ignores p1 and goes through the units of both sides, so it
      // clears the rows whoever's units were marked.
      for (QelBrainData_Unit* u : Units()) view.HandleStatusEvt(ev, 0, 0, u->BrainId());
      view.SwitchBenchSynergies(false, nullptr);
      return true;
    default:
      (void)p3;
      return false;
  }
}

}  // namespace

// ---- Panes ----

FloatingView* HeadUpPanes::ViewOfSeat(std::int64_t seat) const {
  // Seats count from 1: seat 1 is m_Views[0], while 0, negatives and seats past the end give null.
  return seat >= 1 && seat <= static_cast<std::int64_t>(m_Views.size()) ? m_Views[seat - 1].Get() : nullptr;
}

void HeadUpPanes::SetPanes(const std::vector<plat::Camera*>& cameras) {
  UIMgr* mgr = UIMgr::Instance();
  if (!mgr) return;
  // The old views are destroyed before the list is cleared, since afterwards nothing here could
  // reach them.
  for (auto& v : m_Views)
    if (v.Get()) GetEngine().Destroy(&v->GetGameObject());
  m_Views.clear();
  for (plat::Camera* cam : cameras) {
    FloatingView* view = mgr->CreateUIViewInstance<FloatingView>(false);
    if (view) view->SetCamera(cam);
    // A view that could not be created still takes its place as an empty entry; otherwise the
    // later seats would shift onto the wrong cameras.
    m_Views.emplace_back(view);
  }
}

void HeadUpPanes::OnDestroy() {
  for (auto& v : m_Views)
    if (v.Get()) GetEngine().Destroy(&v->GetGameObject());
}

void HeadUpPanes::Handle(QelDelegateCenter::Event ev, const std::any& obj, const std::any& obj2, std::int64_t p1,
                         std::int64_t p2, std::int64_t p3) {
  using E = QelDelegateCenter::Event;
  if (ev == E::DropItems) {
    const auto* brain = std::any_cast<QelBrainData*>(&obj);
    const auto* player = brain ? dynamic_cast<const QelBrainData_Player*>(*brain) : nullptr;
    const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
    if (!player || !me || player->BrainId() != me->BrainId()) return;
    const auto& d = player->m_DynamicStruct;
    // Missing drops stay 0 and those past the third are left out: a single drop 12 gives {12, 0,
    // 0}.
    std::vector<std::int16_t> ids(3, 0);
    for (std::size_t i = 0; i < ids.size() && d.m_NeutralDropItems && i < d.m_NeutralDropItems->size(); ++i)
      ids[i] = (*d.m_NeutralDropItems)[i];
    // As the battle view does: the choice opens 2 s later.
    Invoke("ShowChooseItemView", 2, [ids, killed = d.m_KilledNeutralNum, total = d.m_TotalNeutralNum] {
      // The ids and counts were captured by copy, since the player's state may change during the
      // delay; the manager is looked up afresh for the same reason.
      UIMgr* mgr = UIMgr::Instance();
      if (ChooseItemView* view = mgr ? mgr->CreateUIViewInstance<ChooseItemView>() : nullptr) view->SetInfo(ids, killed, total);
    });
    return;
  }
  // Events that name a unit go to the view of the board it stands on (its player's, whose
  // opponents' units come over to it); the others to every view.
  if (QelBrainData_Unit* unit = UnitOf(obj)) {
    // A unit without a player, or whose player has no pane, is dropped rather than sent to each
    // view.
    const QelBrainData_Player* board = unit->PlayerBrain();
    if (FloatingView* view = board ? ViewOfSeat(board->BrainId()) : nullptr) DrivePaneHeadUpView(*view, ev, obj, obj2, p1, p2, p3);
    return;
  }
  for (auto& v : m_Views)
    if (FloatingView* view = v.Get()) DrivePaneHeadUpView(*view, ev, obj, obj2, p1, p2, p3);
}
