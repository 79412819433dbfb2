// What the event handler's rows share: the event as the rows see it, one function per area
// (each in its own file), and the terms the rows use (the event's player, unit and agent, the
// bench display, the unit panel, the head-up view, sounds and effects).
#pragma once
#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include "config/TableUnit.h"
#include "platform/core/Math.h"
#include "scene/agents/QelAILibVornAgent.h"
#include "simulation/kernel/QelDelegateCenter.h"
#include "simulation/state/QelBrainData.h"

class ChessBoardHomeDisplayer;
class ChessInfoView;
class FloatingView;
class QelAILibVornAgent_Player;
class QelBrainData_Player;
class QelBrainData_Unit;

namespace qelrows {

struct EventArgs {
  QelDelegateCenter::Event m_Event;
  const std::any& m_Obj;
  const std::any& m_Obj2;
  std::int64_t m_P1, m_P2, m_P3;
};

// The rows of each area; each answers the handler's result.
std::int64_t OnBoardEvent(const EventArgs& e);   // board, bench, shop and touch
std::int64_t OnRoundEvent(const EventArgs& e);   // round, player and match end
std::int64_t OnHeadUpEvent(const EventArgs& e);  // head-up bars, skills, effects, items and synergies

// The object as a brain of that kind (none for another object or kind).
QelBrainData* BrainOf(const std::any& obj);
QelBrainData_Player* PlayerOf(const std::any& obj);
QelBrainData_Unit* UnitOf(const std::any& obj);
// The brain's agent object as that agent kind.
template <class Agent>
Agent* AgentOf(const QelBrainData* brain) {
  return brain && brain->m_ConstData ? dynamic_cast<Agent*>(QelAILibVornAgent::FromAgentObject(brain->m_ConstData->m_AgentObject))
                                     : nullptr;
}
QelAILibVornAgent_Player* PlayerAgentOf(const QelBrainData_Player* player);
// The player agent is the local player's.
bool IsLocal(QelAILibVornAgent_Player* agent);
// The player agent's bench display, or none.
ChessBoardHomeDisplayer* BenchDisplayOf(const QelAILibVornAgent_Player* agent);
// The open unit panel and head-up view, or none.
ChessInfoView* InfoPanel();
FloatingView* HeadUpView();
// The UI sound (nothing without an audio manager), and the agent's unit sound heard for that
// player's board.
void UiSound(const std::string& name);
void UnitSound(QelAILibVornAgent& agent, const std::string& name, std::int64_t playerBrainId);
// An effect on the agent's "root": not in world space, not stopped or paused by its state.
int Effect(QelAILibVornAgent& agent, const std::string& name, float duration, int maxCount, plat::Vec3 offset = {},
           plat::Quat rotation = plat::Quat::Identity());
// The unit panel shows the unit again: reset, then the battle view's ShowUnitInfo.
void InfoPanelReopen(const QelBrainData_Unit* brain, const TableUnit::TableUnitData* row, int source);
// The row of a bench slot's card.
const TableUnit::TableUnitData* SlotRow(const QelBrainData_Player& player, int slot);

// What the item and synergy rows decide.
// A drop announced with n items: min(n, 3) ids, the player's first drops when it killed a
// neutral unit, else zeros.
constexpr std::int64_t kMaxDropSelection = 3;
std::vector<std::int16_t> DropItemSelection(const QelBrainData_Player& player, std::int64_t announced);
// "fx_OnEquipItem_" + the item id's thousands clamped to 1..4.
std::string EquipEffectName(std::int16_t itemId);
// Whether a unit shows the endless Homunculi effect at that tier of its player's Homunculi.
bool EternalMarks(int homunculiTier, bool unitIsHomunculi);

}  // namespace qelrows
