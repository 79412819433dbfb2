// Skills that change units rather than hit them: the mana aura, the attack-speed passive that
// grows on one victim, timed buffs on an ally or on the caster, the taunt, timed debuffs on one
// opponent, and the plain row-driven buffs and damage over time.
#pragma once

#include "simulation/rules/QelBrainLogic_Unit.h"
#include "simulation/skills/QelBrainLogic_Skill_Base.h"
#include "simulation/skills/QelSkillStates.h"

// ---- plain row-driven logics ----------------------------------------------------------------

class QelBrainLogic_Skill_Buff : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_Buff> {};
class QelBrainLogic_Skill_Dot : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_Dot> {};

// ---- mana aura ----------------------------------------------------------------------------

class QelStateLogic_SkillIdle_ArcaneAura : public QelStateLogic_SkillIdle {
public:
    void UpdateState(QelBrainData& brain) override;
};
class QelBrainLogic_Skill_ArcaneAura : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_ArcaneAura> {};

// Creates the aura when the fight begins; never casts.
class QelBrainLogic_Unit_ArcaneAura : public QelBrainLogic_Unit_SkillPassive {
public:
    void OnBattleStart(QelBrainData_Unit& unit) override;
};

// ---- attack speed on one victim -----------------------------------------------------------

class QelStateLogic_SkillIdle_Fervor : public QelStateLogic_SkillIdle {
public:
    void UpdateState(QelBrainData& brain) override;
};
class QelBrainLogic_Skill_Fervor : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_Fervor> {
public:
    // The row's speed scale times the consecutive hits on the current victim, at most StackMax.
    QelFloat GetBuffSpeedScale(const QelBrainData_Skill& skill) override;
};

// The unit's Init also creates the passive's brain and puts it on the unit.
class QelStateLogic_UnitInit_Fervor : public QelStateLogic_Init {
public:
    void EnterState(QelBrainData& brain) override;
};
class QelBrainLogic_Unit_Fervor : public QelBrainLogic_Unit_SkillPassive {
public:
    void ConstructFSM(QelPureLogicAIStateMachine& machine) override;
    // Counts the consecutive hits on one victim in the passive's target list.
    void OnTargetDamagedByMe(QelBrainData_Unit& victim, const QelBrainConstData* shooter,
                             QelBrainData_Ammo* projectile) override;
};

// ---- timed buffs --------------------------------------------------------------------------

// Puts itself on its target; speeds the target's attack steps while it attacks.
class QelStateLogic_SkillIdle_Bloodlust : public QelStateLogic_SkillIdle_Buff {
public:
    void EnterState(QelBrainData& brain) override;
    void UpdateState(QelBrainData& brain) override;
};
class QelBrainLogic_Skill_Bloodlust : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_Bloodlust> {
public:
    // An ally in Radius without Bloodlust, the caster included.
    bool ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) override;
};

// Bloodlust on the caster that also heals HpRecover per second, every 5 frames.
class QelStateLogic_SkillIdle_ChemicalRage : public QelStateLogic_SkillIdle_Bloodlust {
public:
    void UpdateState(QelBrainData& brain) override;
};
class QelBrainLogic_Skill_ChemicalRage : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_ChemicalRage> {
public:
    // The caster itself, unless it carries the rage already.
    bool ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) override;
};

// ---- taunt --------------------------------------------------------------------------------

class QelStateLogic_SkillIdle_BerserkersCall : public QelStateLogic_SkillIdle_Buff {
public:
    void EnterState(QelBrainData& brain) override;
    void ExitState(QelBrainData& brain) override;
};
class QelBrainLogic_Skill_BerserkersCall : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_BerserkersCall> {
public:
    // Taunted units (the other side) cannot cast.
    bool GetBuffMute(const QelBrainData_Skill& skill, const QelBrainData_Unit& holder) override;
    // Only the caster's side gains the row's physical resistance.
    QelFloat GetBuffPhysicResistAmount(const QelBrainData_Skill& skill, const QelBrainData_Unit& holder) override;
};

// ---- timed debuffs on one opponent --------------------------------------------------------

class QelStateLogic_SkillIdle_CorrosiveHaze : public QelStateLogic_SkillIdle_Buff {
public:
    void EnterState(QelBrainData& brain) override;
};
class QelBrainLogic_Skill_CorrosiveHaze : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_CorrosiveHaze> {
public:
    bool ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) override;
};

class QelStateLogic_SkillIdle_Hex : public QelStateLogic_SkillIdle_Buff {
public:
    void EnterState(QelBrainData& brain) override;
};
class QelBrainLogic_Skill_Hex : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_Hex> {
public:
    bool ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) override;
};
