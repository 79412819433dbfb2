// What the battle panels share: the own player, a player by id, the level, the full life.
#include "client/battle_screens/BattlePanelUtils.h"

#include "platform/room/RoomService.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"

namespace battlepanels {

// A missing context and ids of zero or below are refused before the lookup. The dynamic_cast also
// turns a brain of another class into null, so one null check covers each of these cases.
const QelBrainData_Player* PlayerById(std::int64_t brainId) {
  const QelContext* ctx = QelAILibVornAgent::ContextObj();
  if (!ctx || brainId <= 0) return nullptr;
  return dynamic_cast<const QelBrainData_Player*>(QelAILibInterface::GetBrainData(*ctx, brainId, eQelAIType::Player));
}

// Goes through PlayerById, so it can be null even when Me() is set, if the current context yields
// no player brain for that id.
const QelBrainData_Player* OwnPlayer() {
  const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  return me ? PlayerById(me->BrainId()) : nullptr;
}

const QelBrainData_Level* Level() { return QelBrainData_Level::GetLevelBrain(QelAILibVornAgent::ContextObj()); }

float FullLife() {
  const plat::RoomService* room = QelVornLibInterface::Instance().Host().m_RoomService;
  // A missing room service counts as offline, which selects the PVE figure.
  const bool offline = !room || room->OfflineMode();
  return static_cast<float>(offline ? QelConstants::PLAYER_MAX_HP_PVE : QelConstants::PLAYER_MAX_HP_PVP);
}

}  // namespace battlepanels
