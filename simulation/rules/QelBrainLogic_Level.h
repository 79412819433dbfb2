// The referee of a match (the level brain, id 255): its state machine and the states of the round
// cycle before the battle: experience per round, preparation (round count, pairing, shop deal,
// income, neutral monsters, item drops), get-ready (board trimming, enemy copies), game over and
// the two gauntlet states.
#pragma once

#include <string>

#include "simulation/state/QelAIPureLogicState.h"
#include "simulation/state/QelBrainLogic.h"

class QelBrainData_Level;
class QelBrainData_Player;
class QelContext;

class QelBrainLogic_Level : public QelBrainLogic {
public:
    static QelBrainLogic_Level& Instance();

    // Init, DealCard (Patrol), Standby, Idle, Run, Final (Stun), Observe (Skill_1), GachaWaiting,
    // GachaBattle, in this order.
    void ConstructFSM(QelPureLogicAIStateMachine& machine) override;
    // GachaWaiting in a gauntlet match, else DealCard; priority 130.
    void PickupATask(QelBrainData& brain, QelTaskStruct& task) override;

    // Diagnostic: the level, the living players (with their wide hash), every unit and skill,
    // folded and written as "<tag> <hash>" through the error log.
    static void PrintHash(QelBrainData_Level& level, const std::string& tag);

    // Every state change of the level: forced, priority 255.
    static void ChangeTo(QelBrainData& level, eQelAIState state);
};

class QelStateLogic_LevelDealCard : public QelAIPureLogicState {
public:
    void EnterState(QelBrainData& brain) override;
    void UpdateState(QelBrainData& brain) override;
};

class QelStateLogic_LevelIdle : public QelAIPureLogicState {
public:
    void EnterState(QelBrainData& brain) override;
    void UpdateState(QelBrainData& brain) override;

    // The preparation's money: interest, base and Rogue gold, streak bonus, for one player.
    static void PayIncome(QelBrainData_Player& player, int round);
    // Places the monsters of a round's opponent text on every living player's far half.
    static void SpawnNeutralMonsters(QelContext& context, int round);
};

class QelStateLogic_LevelStandby : public QelAIPureLogicState {
public:
    void EnterState(QelBrainData& brain) override;
    void UpdateState(QelBrainData& brain) override;
    void ExitState(QelBrainData& brain) override;

    // Board units beyond the player's capacity go to the bench, or are sold when it is full.
    static void TrimBoard(QelBrainData_Player& player);
};

class QelStateLogic_LevelFinal : public QelAIPureLogicState {};
class QelStateLogic_LevelObserve : public QelAIPureLogicState {};
class QelStateLogic_LevelGachaWaiting : public QelAIPureLogicState {};

class QelStateLogic_LevelGachaBattle : public QelAIPureLogicState {
public:
    void UpdateState(QelBrainData& brain) override;
};
