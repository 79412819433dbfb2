// Skills that leave something on the board: the ward summoned beside its caster (a copy of the
// caster with its own HP and attack that never casts and that skills cannot target), and the
// mine on the free tile nearest the caster that blasts the cast position after a delay.
#pragma once

#include "simulation/kernel/QelMap.h"
#include "simulation/rules/QelBrainLogic_Unit.h"
#include "simulation/skills/QelBrainLogic_Skill_Base.h"
#include "simulation/skills/QelSkillStates.h"

// ---- ward ---------------------------------------------------------------------------------

class QelStateLogic_SkillIdle_PlagueWard : public QelStateLogic_SkillIdle {
public:
    void UpdateState(QelBrainData& brain) override;
    // The free tile nearest the caster, or with a target the one nearest the midpoint between
    // the two; false when the map has no free tile.
    static bool FindEmptyGrid(const QelMap& map, const QelBrainData_Unit& caster, const QelBrainData_Unit* target,
                              QelVector2& position);
};
class QelBrainLogic_Skill_PlagueWard : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_PlagueWard> {};

// The summoned ward's logic: an ordinary unit that never casts and that no skill can target.
class QelBrainLogic_Unit_PlagueWardClone : public QelBrainLogic_Unit {
public:
    bool CanBeTargeted(QelBrainData_Unit& target, const TableSkillData* skill) override;
    bool ShouldCastSkill(QelBrainData_Unit& unit) override;
};

// ---- mine ---------------------------------------------------------------------------------

class QelStateLogic_SkillIdle_RemoteMines : public QelStateLogic_SkillIdle {
public:
    void UpdateState(QelBrainData& brain) override;
};
class QelBrainLogic_Skill_RemoteMines : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_RemoteMines> {
public:
    void ConstructFSM(QelPureLogicAIStateMachine& machine) override;
    // The free tile within Radius nearest the caster (ties: the later tile on an even draw).
    bool ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) override;
};
