// The logic of every player brain: its four states, the creation of unit brains for cards (own
// units, mirrored opponent copies, neutral monsters), the battle judgement, the shop and item-drop
// draws from the player's own generator, and the merging of three equal cards into the next star.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "simulation/state/CardInfo.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainLogic.h"

class QelBrainData_Unit;

enum class eBattleResult : int32_t { NotFinish = 0, Win = 1, Lose = 2 };

class QelBrainLogic_Player : public QelBrainLogic, public QelPlayerUnitLogic {
public:
    // The singleton the brain factory hands to every player brain.
    static QelBrainLogic_Player& Instance();
    // Registers the singleton with the brain factory.
    static void Register();
    // The state objects of Idle (preparation, the built-in bot), Standby (round end) and RunEnd
    // (eliminated) come with the round rules and the bot; until one is given, the state is a plain
    // state. Must be given before the first player brain updates.
    static void SetState(eQelAIState name, QelPureLogicState* state);

    // Init, Idle, Standby, RunEnd in this order.
    void ConstructFSM(QelPureLogicAIStateMachine& machine) override;
    // Always Idle with priority 100.
    void PickupATask(QelBrainData& brain, QelTaskStruct& task) override;

    // A unit brain for a card at the tile (gridX, gridZ): brain id player id x 2^24 + the own
    // counter (the enemy counter from 0x100000 for side Enemy), one immediate update, on the board
    // at boardIdx (-1 appends) when addToBoard, then UnitSpawn.
    QelBrainData_Unit* CreateUnit(QelBrainData_Player& player, CardInfo card, int16_t gridX, int16_t gridZ, eSide side,
                                  bool addToBoard, int16_t benchIdx, bool showFx, int32_t boardIdx) override;
    static QelBrainData_Unit* CreateUnitFor(QelBrainData_Player& player, CardInfo card, int16_t gridX, int16_t gridZ,
                                            eSide side, bool addToBoard, int16_t benchIdx, bool showFx,
                                            int32_t boardIdx);
    // Marks the tile, files the brain (agent, no update) and sets its owner.
    static QelBrainData_Unit* CreateUnitWithoutUpdate(QelBrainData_Player& player, const QelSpawnStruct& spawn);

    static bool SlotOccupied(const QelBrainData_Player& player, int16_t gridX, int16_t gridZ);
    // The board-list index of the first entry on the tile, or -1.
    static int GetSlotUnitBoardIndex(const QelBrainData_Player& player, int16_t gridX, int16_t gridZ);

    static void SetEnemyPlayer(QelBrainData_Player& me, const QelBrainData_Player* enemy);
    static QelBrainData_Player* FindPlayerAgainstThis(const QelBrainData_Player& player);
    static QelBrainData_Unit* CreateEnemyUnit(QelBrainData_Player& me, QelBrainData_Player& enemy,
                                              const QelDynamicBrainStruct_Player::UnitInfo& entry);
    static void CreateEnemyUnits(QelBrainData_Player& me, QelBrainData_Player& enemy);
    // Has no effect on the state.
    static void RecreateEnemyUnits(QelBrainData_Player&) {}
    // A monster on the mirrored tile, started at once. Returns null, creating nothing, for a tile
    // outside the own half or already marked, or a card without a unit row.
    static QelBrainData_Unit* CreateNeutralMonsters(QelBrainData_Player& me, CardInfo card, int gridX, int gridZ);
    // After a battle: a fresh unit for every board entry, with its recorded items.
    static void CreateMyUnits(QelBrainData_Player& me);

    static eBattleResult BattleResult(const QelBrainData_Player& player, int32_t& lostHp);

    // One shop card's unit id: quality by the level's weights, then the unit by its pool weight
    // less its copies in play (at least 1). Two draws.
    static int32_t GetRandomCard(QelBrainData_Player& player, const std::map<int32_t, int32_t>& copies);
    // The index drawn with the weights; a weight sum of 0 fails an assertion.
    static int32_t getRandomInWeightList(const std::vector<int32_t>& weights, QelBrainData_Player& player);

    // itemNum distinct items for the round (its row clamped to 1..45) become the drop offer.
    static void SetDropItems(int32_t itemNum, QelBrainData_Player& player, int32_t roundNum);
    static int16_t GetRandomItem(QelBrainData_Player& player, int32_t roundNum, const std::vector<int16_t>& drawn);

    static std::vector<QelBrainData_Unit*> GetAliveEnemyUnits(const QelBrainData_Player& player);
    static void ShuffleList(std::vector<int16_t>& list, QelBrainData_Player& player);
    static void OnUnitLvUpRefreshEnemy(QelBrainData_Player& player, const QelBrainData_Unit& unit);

    // Merges every triple of equal 1- and 2-star cards; true when this pass made a bench merge.
    static bool CheckCombine(QelBrainData_Player& player);
};
