// The round cycle's calls into the player logic.
#include "simulation/rules/QelLevelPlayerCalls.h"

#include "simulation/rules/QelBrainLogic_Player.h"
#include "simulation/rules/QelUnitBattleLogic.h"
#include "simulation/state/QelBrainData_Unit.h"

// Forwards the level states' requests to the player logic, and the start of a fight to the unit's
// own logic. The calls keep no state and add no checks of the player, so the preconditions are
// those of the functions they reach. Where the two sides differ in form, the conversion happens
// here: a reference becomes a pointer, an enum a number.
int32_t QelLevelPlayerCalls::GetRandomCard(QelBrainData_Player& player, const std::map<int32_t, int32_t>& copies) {
    return QelBrainLogic_Player::GetRandomCard(player, copies);
}
bool QelLevelPlayerCalls::CheckCombine(QelBrainData_Player& player) { return QelBrainLogic_Player::CheckCombine(player); }
void QelLevelPlayerCalls::SetEnemyPlayer(QelBrainData_Player& me, QelBrainData_Player& enemy) {
    // The player logic takes a pointer, while this entry takes a reference, so callers here must
    // name an opponent and cannot pass null.
    QelBrainLogic_Player::SetEnemyPlayer(me, &enemy);
}
void QelLevelPlayerCalls::CreateEnemyUnits(QelBrainData_Player& me, QelBrainData_Player& enemy) {
    QelBrainLogic_Player::CreateEnemyUnits(me, enemy);
}
void QelLevelPlayerCalls::RecreateEnemyUnits(QelBrainData_Player& player) { QelBrainLogic_Player::RecreateEnemyUnits(player); }
void QelLevelPlayerCalls::CreateNeutralMonsters(QelBrainData_Player& me, CardInfo card, int gridX, int gridZ) {
    QelBrainLogic_Player::CreateNeutralMonsters(me, card, gridX, gridZ);
}
void QelLevelPlayerCalls::SetDropItems(int itemNum, QelBrainData_Player& player, int roundNum) {
    QelBrainLogic_Player::SetDropItems(itemNum, player, roundNum);
}
void QelLevelPlayerCalls::CreateMyUnits(QelBrainData_Player& me) { QelBrainLogic_Player::CreateMyUnits(me); }
int32_t QelLevelPlayerCalls::BattleResult(QelBrainData_Player& player, int32_t& lostHp) {
    // The enum's numeric values reach the callers, so they must stay in step with the 0, 1 and 2
    // promised in the header.
    return static_cast<int32_t>(QelBrainLogic_Player::BattleResult(player, lostHp));
}
std::vector<QelBrainData_Unit*> QelLevelPlayerCalls::GetAliveEnemyUnits(QelBrainData_Player& player) {
    return QelBrainLogic_Player::GetAliveEnemyUnits(player);
}
QelBrainData_Unit* QelLevelPlayerCalls::CreateUnit(QelBrainData_Player& player, CardInfo card, int16_t gridX,
                                                   int16_t gridZ, eSide side, bool addToBoard, int16_t benchIdx,
                                                   bool showFx, int32_t boardIdx) {
    return QelBrainLogic_Player::CreateUnitFor(player, card, gridX, gridZ, side, addToBoard, benchIdx, showFx, boardIdx);
}
void QelLevelPlayerCalls::OnBattleStart(QelBrainData_Unit& unit) {
    // A unit whose logic is not a battle logic gives null here and is passed over without an
    // error.
    if (auto* logic = QelBrainLogic::As<QelUnitBattleLogic>(unit.UnitLogic())) logic->OnBattleStart(unit);
}
