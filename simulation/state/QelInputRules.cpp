// The rules of the player commands, applied to the current frame. The shop, board and match-start
// rules fill these in; until then every command is accepted and changes nothing.
#include "simulation/state/QelInput.h"

void QelInput_StartGame::Process(QelContext&) {}
void QelInput_MoveHero::Process(QelContext&) {}
void QelInput_SpawnUnit::Process(QelContext&) {}
void QelInput_PickUpCard::Process(QelContext&) {}
void QelInput_BuyExp::Process(QelContext&) {}
void QelInput_RefreshCards::Process(QelContext&) {}
void QelInput_LockCards::Process(QelContext&) {}
void QelInput_Cheat::Process(QelContext&) {}
void QelInput_SellBenchCard::Process(QelContext&) {}
void QelInput_SellBoardCard::Process(QelContext&) {}
void QelInput_ChooseItem::Process(QelContext&) {}
void QelInput_EquipUnitItem::Process(QelContext&) {}
void QelInput_SwitchBenchPosition::Process(QelContext&) {}
void QelInput_GachaSpawnUnit::Process(QelContext&) {}
void QelInput_GachaStartBattle::Process(QelContext&) {}
