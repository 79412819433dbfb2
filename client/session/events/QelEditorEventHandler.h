// The client's end of the simulation's event channel. The agents pass a fixed set of the
// simulation's events, and their own touch and life-cycle events, through the scene layer's
// slot (QelExtensions::HandleEvent), and the screens send the synergy highlights through it;
// this handler turns each into calls on the battle view and its panels, the head-up widgets,
// message boxes, the bench display, the room messenger and the sound. It changes no simulation
// state. One static dispatch sends each event to the rows of its area.
#pragma once
#include <any>
#include <cstdint>

#include "simulation/kernel/QelDelegateCenter.h"

class BattleView;
class QelAILibVornAgent_Unit;
class QelBrainData_Player;
class QelBrainData_Unit;

class QelEditorEventHandler {
 public:
  // Every event answers kNoAnswer, but UnitTouchEnd: 1 when the touch ended inside the sell
  // area, else 0.
  static std::int64_t HandleEvent(QelDelegateCenter::Event ev, std::any objParam, std::any objParam2, std::int64_t iParam1,
                                  std::int64_t iParam2, std::int64_t iParam3);
  static constexpr std::int64_t kNoAnswer = -1000;
  // Puts HandleEvent into the scene layer's event slot.
  static void Install();

  // The view manager's tracked battle view, or none.
  static BattleView* GetBattleView();
  // The unit's head-up widget, when the head-up view is open.
  static void CreateHpBarForUnitAgent(QelAILibVornAgent_Unit& unitAgent, const QelBrainData_Unit& unitBrain);
  // Every board unit of the player, in board order, redraws its off-board tile.
  static void updatePlayerUnitGridPad(const QelBrainData_Player& player);
};
