// Skills that damage opponents in an area or over time: the spin around the caster, the two
// delayed strikes with their debuffs, the delayed blast at a point, the travelling orb, the
// channelled line of light and the curse on the opponent with the most mana.
#pragma once

#include "simulation/rules/QelBrainLogic_Unit.h"
#include "simulation/rules/QelUnitStates.h"
#include "simulation/skills/QelBrainLogic_Skill_Base.h"
#include "simulation/skills/QelSkillStates.h"

// ---- spin ---------------------------------------------------------------------------------

// Half a DamageRange roll every 10 frames to every opponent in Radius while the caster casts; a
// caster with nobody adjacent looks for a target again.
class QelStateLogic_SkillIdle_BladeFury : public QelStateLogic_SkillIdle {
public:
    void EnterState(QelBrainData& brain) override;
    void UpdateState(QelBrainData& brain) override;
};
class QelBrainLogic_Skill_BladeFury : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_BladeFury> {
public:
    // The holder takes no magical damage from the other side.
    QelFloat GetBuffDamageTakenScale(const QelBrainData_Skill& skill, const QelBrainConstData* attacker,
                                     eQelDamageElementType element) override;
};

// The cast's hit makes a spin only when the unit has no living one.
class QelStateLogic_UnitSkill_BladeFury : public QelStateLogic_UnitSkill_CreateSkillBrainWhenUpdateAI_ExitWithSkill {
public:
    void UpdateAI(QelBrainData& brain, int updateAICount, int updateAIIndex) override;
};
class QelBrainLogic_Unit_BladeFury : public QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_ExitWithSkill {
public:
    void ConstructFSM(QelPureLogicAIStateMachine& machine) override;
    // Skills cannot pick a spinning unit; normal attacks can.
    bool CanBeTargeted(QelBrainData_Unit& target, const TableSkillData* skill) override;
    // A spinning unit goes back to its cast at once.
    bool ShouldCastSkill(QelBrainData_Unit& unit) override;
};

// ---- two delayed strikes ------------------------------------------------------------------

class QelStateLogic_SkillIdle_CallDown : public QelStateLogic_SkillIdle {
public:
    void UpdateState(QelBrainData& brain) override;
};
class QelBrainLogic_Skill_CallDown : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_CallDown> {
public:
    void ConstructFSM(QelPureLogicAIStateMachine& machine) override;
    bool ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) override;
};

// The strike's debuff: lasts its row's Duration whatever happens to the units it sits on.
class QelStateLogic_SkillIdle_CallDownDebuff : public QelStateLogic_SkillIdle {
public:
    void EnterState(QelBrainData& brain) override;
    void UpdateState(QelBrainData& brain) override;
};
class QelBrainLogic_Skill_CallDownDebuff : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_CallDownDebuff> {};

// ---- delayed blast ------------------------------------------------------------------------

class QelStateLogic_SkillIdle_GhostShip : public QelStateLogic_SkillIdle {
public:
    void UpdateState(QelBrainData& brain) override;
};
class QelBrainLogic_Skill_GhostShip : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_GhostShip> {
public:
    void ConstructFSM(QelPureLogicAIStateMachine& machine) override;
    // The position of any targetable opponent of the battle.
    bool ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) override;
};

// ---- travelling orb -----------------------------------------------------------------------

class QelStateLogic_SkillIdle_IllusoryOrb : public QelStateLogic_SkillIdle {
public:
    void EnterState(QelBrainData& brain) override;
    void UpdateState(QelBrainData& brain) override;
};
class QelBrainLogic_Skill_IllusoryOrb : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_IllusoryOrb> {
public:
    bool ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) override;
};

// ---- channelled line ----------------------------------------------------------------------

class QelStateLogic_SkillIdle_Illuminate : public QelStateLogic_SkillIdle_Channel {
public:
    // A roll scaled by the share of the channel reached.
    void DoDamage(QelBrainData_Skill& skill, QelBrainData_Unit& target) override;
};
class QelBrainLogic_Skill_Illuminate : public QelBrainLogic_Skill_Channel<QelStateLogic_SkillIdle_Illuminate> {};

// ---- curse --------------------------------------------------------------------------------

class QelBrainLogic_Skill_Doom : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_Dot> {
public:
    // The opponent in Radius with the most mana that can be targeted and is not cursed yet; the
    // first met on a tie; no draw.
    bool ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) override;
};
