// What the round cycle asks of the player and unit logics: the player-side operations (cards,
// units, enemy copies, monsters, drops, combining, judging) and the unit's battle start, in one
// place so that the level's states name them once.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "simulation/state/CardInfo.h"
#include "simulation/state/QelBrainData.h"

class QelBrainData_Player;
class QelBrainData_Unit;

struct QelLevelPlayerCalls {
    static int32_t GetRandomCard(QelBrainData_Player& player, const std::map<int32_t, int32_t>& copies);
    static bool CheckCombine(QelBrainData_Player& player);
    static void SetEnemyPlayer(QelBrainData_Player& me, QelBrainData_Player& enemy);
    static void CreateEnemyUnits(QelBrainData_Player& me, QelBrainData_Player& enemy);
    static void RecreateEnemyUnits(QelBrainData_Player& player);
    static void CreateNeutralMonsters(QelBrainData_Player& me, CardInfo card, int gridX, int gridZ);
    static void SetDropItems(int itemNum, QelBrainData_Player& player, int roundNum);
    static void CreateMyUnits(QelBrainData_Player& me);
    // 0 not finished, 1 won, 2 lost; lostHp receives the hit points at stake.
    static int32_t BattleResult(QelBrainData_Player& player, int32_t& lostHp);
    static std::vector<QelBrainData_Unit*> GetAliveEnemyUnits(QelBrainData_Player& player);
    static QelBrainData_Unit* CreateUnit(QelBrainData_Player& player, CardInfo card, int16_t gridX, int16_t gridZ,
                                         eSide side, bool addToBoard, int16_t benchIdx, bool showFx, int32_t boardIdx);
    // The unit logic's start of a fight.
    static void OnBattleStart(QelBrainData_Unit& unit);
};
