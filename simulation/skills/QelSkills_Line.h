// Skills that travel along a line from the caster: the channelled shot that weakens with each unit
// it passes, the bouncing shuriken, the dash that makes its caster untouchable, and the two axes
// that fly out on either side of the aim line and come back, with their debuff.
#pragma once

#include "simulation/rules/QelBrainLogic_Unit.h"
#include "simulation/skills/QelBrainLogic_Skill_Base.h"
#include "simulation/skills/QelSkillStates.h"
#include "simulation/skills/QelSkills_AuraBuff.h"

// ---- channelled shot ----------------------------------------------------------------------

class QelStateLogic_SkillIdle_PowerShot : public QelStateLogic_SkillIdle_Channel {
public:
    // A roll reduced by "DamageReduce" once per unit already passed, times the channel fraction.
    void DoDamage(QelBrainData_Skill& skill, QelBrainData_Unit& target) override;
};
class QelBrainLogic_Skill_PowerShot : public QelBrainLogic_Skill_Channel<QelStateLogic_SkillIdle_PowerShot> {};

// ---- shuriken -----------------------------------------------------------------------------

class QelBrainLogic_Skill_ShurikenToss : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_CreateBulletThenDie> {
public:
    bool ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) override;
};
// Every unit the shuriken damages gets the stun debuff, replacing an earlier one.
class QelBrainLogic_Unit_ShurikenToss : public QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_ExitQuickly {
public:
    void OnTargetDamagedByMe(QelBrainData_Unit& victim, const QelBrainConstData* shooter,
                             QelBrainData_Ammo* projectile) override;
};

// ---- dash ---------------------------------------------------------------------------------

class QelStateLogic_SkillIdle_WaveForm : public QelStateLogic_SkillIdle_Dash {};
class QelBrainLogic_Skill_WaveForm : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_WaveForm> {
public:
    bool ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) override;
};
// Neither attacks nor skills can target the caster while its dash brain exists.
class QelBrainLogic_Unit_WaveForm : public QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_ExitWithSkill {
public:
    bool CanBeTargeted(QelBrainData_Unit& target, const TableSkillData* skill) override;
};

// ---- axes ---------------------------------------------------------------------------------

class QelStateLogic_SkillIdle_WildAxes : public QelStateLogic_SkillIdle {
public:
    void EnterState(QelBrainData& brain) override;
    void UpdateState(QelBrainData& brain) override;
    // Hits, once per cast, the opponents within radius of the cast position that lie strictly
    // between the two axes as seen from there and in front of it.
    static void TargetTakeDamage(QelBrainData_Skill& skill, QelFloat radius, const QelVector2& axe1,
                                 const QelVector2& axe2);
    static bool IsDamagedByAxeAlready(const QelBrainData_Skill& skill, const QelBrainData_Unit& target);
    static void SetDamagedByAxe(QelBrainData_Skill& skill, const QelBrainData_Unit& target);
};
class QelBrainLogic_Skill_WildAxes : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_WildAxes> {
public:
    bool ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) override;
};

// Raises only the damage its own caster deals to the carrier.
class QelBrainLogic_Skill_WildAxesDebuff : public QelBrainLogic_Skill_Buff {
public:
    QelFloat GetBuffDamageTakenScale(const QelBrainData_Skill& skill, const QelBrainConstData* attacker,
                                     eQelDamageElementType damageType) override;
};
