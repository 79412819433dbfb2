// The battle half of a round: the level's Run state (battle start, item effects and instant
// synergies, judging, wins and losses, round damage, the per-round desync hash) and the player's
// round-end state that clears, hashes and restores its board.
#pragma once

#include <vector>

#include "simulation/state/QelAIPureLogicState.h"

class QelBrainData_Level;
class QelBrainData_Player;
class QelBrainData_Unit;
class QelContext;

class QelStateLogic_LevelRun : public QelAIPureLogicState {
public:
    void EnterState(QelBrainData& brain) override;
    void UpdateState(QelBrainData& brain) override;
    void ExitState(QelBrainData& brain) override;

    // The item effects that act from the start of a fight, for the units of one list.
    static void initItems(const std::vector<QelBrainData_Unit*>& units, QelBrainData_Player& player);
    // The synergies of a player that act once at the start of a fight, against the rivals and on
    // its own units.
    static void initInstantSynergy(QelBrainData_Player* player, const std::vector<QelBrainData_Unit*>& rivals,
                                   const std::vector<QelBrainData_Unit*>& own);
    // The win bonus (to a positive streak) and the PlayerGoldChange event.
    static void AddPlayerGoldOnEnd(QelBrainData_Player& player, QelBrainData_Level& level, QelContext& context);

    // The outcome of one judged battle (with the hit points at stake for a loss).
    static void SettleLoss(QelBrainData_Player& player, int32_t lostHp, QelBrainData_Level& level, QelContext& context);
    static void SettleWin(QelBrainData_Player& player, QelBrainData_Level& level, QelContext& context);

    // Whether the brains left behind by eliminated players are cleared once all battles of the
    // round are over (on by default; off only to compare a run against one without the clearing).
    static void SetClearEliminatedBrains(bool clear) { s_ClearEliminatedBrains = clear; }
    static bool ClearEliminatedBrains() { return s_ClearEliminatedBrains; }

private:
    static void Judge(QelBrainData_Level& level, QelContext& context);
    static void Resolve(QelBrainData& brain, QelBrainData_Level& level, QelContext& context);
    static void ClearBrainsOfEliminated(QelContext& context);

    static inline bool s_ClearEliminatedBrains = true;
};

// The player's round end (its Standby state): at 3.0 s its battle is hashed and removed, at 3.1 s
// its own units come back from its board list.
class QelStateLogic_BattleEnd : public QelAIPureLogicState {
public:
    void EnterState(QelBrainData& brain) override;
    void UpdateState(QelBrainData& brain) override;

    static void DestroyUnits(QelContext& context, QelBrainData_Player& player, int64_t playerBrainId);
};
