// The rules of the shop, economy, board, bench and item commands of a player.
#pragma once

#include "simulation/state/QelInput.h"

class QelBrainData_Player;

// Installs the rules of PickUpCard, BuyExp, RefreshCards, LockCards, ChooseItem, MoveHero,
// SpawnUnit, SellBenchCard, SellBoardCard, SwitchBenchPosition and EquipUnitItem.
void QelInstallPlayerCommandRules();

namespace qel_commands {

// The living player brain the input names, or null.
QelBrainData_Player* LivingPlayerOf(const QelInput& input, QelContext& context);

}  // namespace qel_commands
