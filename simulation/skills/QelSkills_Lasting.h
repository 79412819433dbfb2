// Skills that stay on the board for their Duration and work on the opponents in an area every few
// frames: the pulse that takes a share of max HP, the storm that grows in strength, the smoke cloud
// that carries its buff, and the gaze that slows and then petrifies whoever looks at the caster.
#pragma once

#include "simulation/skills/QelBrainLogic_Skill_Base.h"
#include "simulation/skills/QelSkillStates.h"

// ---- pulse --------------------------------------------------------------------------------

class QelStateLogic_SkillIdle_MidnightPulse : public QelStateLogic_SkillIdle {
public:
    void UpdateState(QelBrainData& brain) override;
};
class QelBrainLogic_Skill_MidnightPulse : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_MidnightPulse> {
public:
    bool ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) override;
};

// ---- storm --------------------------------------------------------------------------------

class QelStateLogic_SkillIdle_StaticStorm : public QelStateLogic_SkillIdle {
public:
    void UpdateState(QelBrainData& brain) override;
};
class QelBrainLogic_Skill_StaticStorm : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_StaticStorm> {
public:
    // Whenever the battle has a targetable opponent.
    bool ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) override;
};

// ---- smoke --------------------------------------------------------------------------------

class QelStateLogic_SkillIdle_SmokeScreen : public QelStateLogic_SkillIdle {
public:
    void UpdateState(QelBrainData& brain) override;
};
class QelBrainLogic_Skill_SmokeScreen : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_SmokeScreen> {};

// ---- gaze ---------------------------------------------------------------------------------

class QelStateLogic_SkillIdle_StoneGaze : public QelStateLogic_SkillIdle {
public:
    void UpdateState(QelBrainData& brain) override;
};
class QelBrainLogic_Skill_StoneGaze : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_StoneGaze> {
public:
    void ConstructFSM(QelPureLogicAIStateMachine& machine) override;
};

// The gaze's debuff: a slow growing over "SlowDuration", then stone until Duration.
class QelStateLogic_SkillIdle_StoneGazeDebuff : public QelStateLogic_SkillIdle_Buff {
public:
    void UpdateState(QelBrainData& brain) override;
};
class QelBrainLogic_Skill_StoneGazeDebuff : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_StoneGazeDebuff> {
public:
    QelFloat GetBuffSpeedScale(const QelBrainData_Skill& skill) override;
    // Physical damage only, and only once stone.
    QelFloat GetBuffDamageTakenScale(const QelBrainData_Skill& skill, const QelBrainConstData* attacker,
                                     eQelDamageElementType damageType) override;
    bool GetBuffStun(const QelBrainData_Skill& skill) override;
};
