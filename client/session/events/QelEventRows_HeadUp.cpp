// The event handler's rows for the head-up bars, skills, effects, items and synergies: so far the
// units' HP bars, and the head-up widgets through their stand-in routing.
#include "client/session/HpBar.h"
#include "client/session/events/QelEditorEventHandler.h"
#include "client/session/events/QelEventRows.h"
#include "client/ui/widgets/FloatingView.h"
#include "client/ui/widgets/HeadUpEvents.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "simulation/state/QelBrainData_Unit.h"

using Event = QelDelegateCenter::Event;

namespace qelrows {
namespace {

// HP, mana and channel: the unit's bar shows and fills to current / maximum; a channel whose
// time spent passed its duration is over and hides.
void FillBar(const EventArgs& e) {
  QelBrainData_Unit* unit = UnitOf(e.m_Obj);
  if (!unit || unit->TypeAI() != eQelAIType::Unit) return;
  auto* agent = AgentOf<QelAILibVornAgent_Unit>(unit);
  auto* bar = agent ? dynamic_cast<HpBar*>(agent->HpBarController.Get()) : nullptr;
  if (!bar) return;
  const float cur = QelFloat::FromScaledValue(e.m_P3).floatValue();
  const float max = QelFloat::FromScaledValue(e.m_P2).floatValue();
  const float fill = max > 0 ? cur / max : 0;
  bar->ShowHpMp(true);
  if (e.m_Event == Event::MpChange)
    bar->SetMp(fill);
  else if (e.m_Event == Event::HpChange)
    bar->SetHp(fill);
  else if (cur <= max)
    bar->SetChannel(fill);
  else
    bar->HideChannel();
}

}  // namespace

std::int64_t OnHeadUpEvent(const EventArgs& e) {
  switch (e.m_Event) {
    case Event::HpChange:
    case Event::MpChange:
    case Event::Channel:
    case Event::BattleStart:
    case Event::AgentDestroy:
    case Event::ShowUILevelStar:
    case Event::CriticalDamage:
    case Event::ShowingSynergies:
    case Event::CloseSynergies:
      if (FloatingView* view = HeadUpView()) RouteHeadUpEvent(*view, e.m_Event, e.m_Obj, e.m_Obj2, e.m_P1, e.m_P2, e.m_P3);
      if (e.m_Event == Event::HpChange || e.m_Event == Event::MpChange || e.m_Event == Event::Channel) FillBar(e);
      break;
    default:
      break;
  }
  return QelEditorEventHandler::kNoAnswer;
}

}  // namespace qelrows
