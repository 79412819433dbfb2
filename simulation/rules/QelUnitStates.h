// The states of a unit brain: Idle (decide), Run (one step to a neighbouring tile), RunEnd (the
// pause after a step), Atk, AtkEnd (the interval), Stun, and the casting states.
#pragma once

#include <functional>

#include "simulation/kernel/QelFloat.h"
#include "simulation/state/QelAIPureLogicState.h"

class QelBrainData_Skill;
class QelBrainData_Unit;

class QelStateLogic_UnitIdle : public QelAIPureLogicState {
public:
    void EnterState(QelBrainData& brain) override;
    void UpdateState(QelBrainData& brain) override;
};

class QelStateLogic_UnitRun : public QelAIPureLogicState {
public:
    void EnterState(QelBrainData& brain) override;
    void UpdateState(QelBrainData& brain) override;
};

class QelStateLogic_UnitRunEnd : public QelAIPureLogicState {
public:
    void EnterState(QelBrainData& brain) override;
    void UpdateState(QelBrainData& brain) override;
};

class QelStateLogic_UnitAtk : public QelAIPureLogicState {
public:
    void EnterState(QelBrainData& brain) override;
    void UpdateAI(QelBrainData& brain, int updateAICount, int updateAIIndex) override;
};

class QelStateLogic_UnitAtkEnd : public QelAIPureLogicState {
public:
    void EnterState(QelBrainData& brain) override;
    void UpdateState(QelBrainData& brain) override;
};

class QelStateLogic_UnitStun : public QelAIPureLogicState {
public:
    void UpdateState(QelBrainData& brain) override;
};

class QelStateLogic_UnitSkill_Base : public QelAIPureLogicState {
public:
    using InitAction = std::function<void(QelBrainData_Skill&)>;

    void EnterState(QelBrainData& brain) override;
    void ExitState(QelBrainData& brain) override;
    void UpdateAI(QelBrainData& brain, int updateAICount, int updateAIIndex) override;
    virtual bool CheckShouldCastSkill(QelBrainData_Unit& unit);

    // The cast target is still valid: a unit target alive, targetable and within the skill's radius.
    static bool CheckCastSkillAgain(QelBrainData_Unit& unit);
    // Creates the unit's skill brain (or lets the cast fizzle), clears the mana when the skill
    // says so, aims it, applies init and runs its first update at once.
    void _UpdateAI(QelBrainData_Unit& unit, const InitAction& init);
    // Leaves the cast once it has lasted more than 1 s.
    static void UpdateExitQuickly(QelBrainData_Unit& unit);
};

class QelStateLogic_UnitSkill_CreateSkillBrainWhenUpdateAI_ExitWithSkill : public QelStateLogic_UnitSkill_Base {
public:
    void UpdateState(QelBrainData& brain) override;
    void UpdateAI(QelBrainData& brain, int updateAICount, int updateAIIndex) override;
};

class QelStateLogic_UnitSkill_CreateSkillBrainWhenUpdateAI_ExitQuickly
    : public QelStateLogic_UnitSkill_CreateSkillBrainWhenUpdateAI_ExitWithSkill {
public:
    void UpdateState(QelBrainData& brain) override;
};

class QelStateLogic_UnitSkill_CreateSkillBrainWhenUpdateAI_Channel : public QelStateLogic_UnitSkill_Base {
public:
    void UpdateState(QelBrainData& brain) override;
    void ExitState(QelBrainData& brain) override;
    bool CheckShouldCastSkill(QelBrainData_Unit& unit) override;

private:
    void Fire(QelBrainData_Unit& unit, QelFloat fraction);
};
