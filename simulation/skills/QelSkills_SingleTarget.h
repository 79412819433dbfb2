// Skills that act on one unit at a time or move the caster: the bolt that stuns at once and
// strikes after a delay, the blade that strikes after ten frames, the burrowing dash, and the
// item that lets its holder cast again at once.
#pragma once

#include "simulation/rules/QelBrainLogic_Unit.h"
#include "simulation/skills/QelBrainLogic_Skill_Base.h"
#include "simulation/skills/QelSkillStates.h"

// ---- bolt ---------------------------------------------------------------------------------

// The debuff on the target at once; a roll after Duration while the cast holds.
class QelStateLogic_SkillIdle_ChaosBolt : public QelStateLogic_SkillIdle {
public:
    void EnterState(QelBrainData& brain) override;
    void UpdateState(QelBrainData& brain) override;
};
class QelBrainLogic_Skill_ChaosBolt : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_ChaosBolt> {
public:
    bool ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) override;
};
class QelBrainLogic_Unit_ChaosBolt : public QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_ExitWithSkill {
public:
    void OnTargetDamagedByMe(QelBrainData_Unit& victim, const QelBrainConstData* shooter,
                             QelBrainData_Ammo* projectile) override;
};

// A timed debuff whose length is drawn between DurationMin and DurationMax.
class QelStateLogic_SkillIdle_ChaosBoltDebuff : public QelStateLogic_SkillIdle_Buff {
public:
    void EnterState(QelBrainData& brain) override;
};
class QelBrainLogic_Skill_ChaosBoltDebuff : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_ChaosBoltDebuff> {};

// ---- blade --------------------------------------------------------------------------------

class QelStateLogic_SkillIdle_LagunaBlade : public QelStateLogic_SkillIdle {
public:
    void UpdateState(QelBrainData& brain) override;
};
class QelBrainLogic_Skill_LagunaBlade : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_LagunaBlade> {
public:
    void ConstructFSM(QelPureLogicAIStateMachine& machine) override;
    bool ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) override;
};

// ---- burrowing dash -----------------------------------------------------------------------

class QelStateLogic_SkillIdle_BurrowStrike : public QelStateLogic_SkillIdle_Dash {
public:
    // The debuff on each unit that survived the hit.
    void OnTargetDamage(QelBrainData_Skill& skill, QelBrainData_Unit& unit) override;
};
class QelBrainLogic_Skill_BurrowStrike : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_BurrowStrike> {
public:
    bool ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) override;
};
// Nothing can target a burrowing unit until its dash brain is gone.
class QelBrainLogic_Unit_BurrowStrike : public QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_ExitWithSkill {
public:
    bool CanBeTargeted(QelBrainData_Unit& target, const TableSkillData* skill) override;
};

// ---- refresher item -----------------------------------------------------------------------

// Ends the holder's skill cooldown in the frame it casts, at most once per own CD.
class QelStateLogic_SkillIdle_ItemRefresh : public QelStateLogic_SkillIdle {
public:
    void EnterState(QelBrainData& brain) override;
    void UpdateState(QelBrainData& brain) override;
};
class QelBrainLogic_Skill_ItemRefresh : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_ItemRefresh> {};
