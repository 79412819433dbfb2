// Skills that act on the caster itself or ride on its ordinary attacks, and the item aura: the
// mana-burning hit, the bouncing glaive, the self buff of the marksman, the shield of evasions
// and empowered attacks, and the orb's square aura.
#pragma once

#include <cstdint>

#include "config/TableItem.h"
#include "simulation/rules/QelBrainLogic_Unit.h"
#include "simulation/skills/QelBrainLogic_Skill_Base.h"
#include "simulation/skills/QelSkillStates.h"
#include "simulation/skills/QelSkills_AuraBuff.h"

// ---- mana-burning hit ---------------------------------------------------------------------

// Each hit burns up to ManaReduce of the victim's mana and takes HpReduce HP per point burned.
class QelBrainLogic_Unit_ManaBreak : public QelBrainLogic_Unit_SkillPassive {
public:
    void OnTargetDamagedByMe(QelBrainData_Unit& target, const QelBrainConstData* attacker,
                             QelBrainData_Ammo* projectile) override;
};

// ---- bouncing glaive ----------------------------------------------------------------------

// Attacks fly as the skill's bouncing projectile; each unit already hit takes a DmgReduce off.
class QelBrainLogic_Unit_MoonGlaive : public QelBrainLogic_Unit_SkillPassive {
public:
    void Shoot(QelBrainData_Unit& unit, int hitCount) override;
    void GetAtkDamage(QelBrainData_Unit& victim, const QelBrainConstData& shooter, QelBrainData_Ammo* projectile,
                      int hitCount, QelFloat& damage, eQelDamageElementType& type) override;
};

// ---- marksman's self buff -----------------------------------------------------------------

class QelBrainLogic_Skill_Marksmanship : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_Bloodlust> {
public:
    // The caster itself, unless the buff is still on it.
    bool ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) override;
};

// ---- shield of evasions and empowered attacks ---------------------------------------------

class QelStateLogic_SkillIdle_Refraction : public QelStateLogic_SkillIdle_Buff {
public:
    void EnterState(QelBrainData& brain) override;
    void UpdateState(QelBrainData& brain) override;
};
class QelBrainLogic_Skill_Refraction : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_Refraction> {
public:
    void ConstructFSM(QelPureLogicAIStateMachine& machine) override;
    // The row's damage scale while attacks are left.
    QelFloat GetBuffDamageScale(const QelBrainData_Skill& skill) override;
    // Certain evasion while shield charges are left.
    QelFloat GetBuffEvasionRate(const QelBrainData_Skill& skill, const QelBrainData_Unit& holder) override;
    bool ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) override;

    // The two counters live in the brain's direction: shields in x, attacks in z, as whole numbers.
    static void SetCountShield(QelBrainData_Skill& skill, int32_t count);
    static int32_t GetCountShield(const QelBrainData_Skill& skill);
    static void SetCountAtk(QelBrainData_Skill& skill, int32_t count);
    static int32_t GetCountAtk(const QelBrainData_Skill& skill);
};
// An evasion uses a shield charge, a hit dealt uses an attack.
class QelBrainLogic_Unit_Refraction : public QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_ExitQuickly {
public:
    void OnEvasion(QelBrainData_Unit& target, const QelBrainConstData* attacker, QelBrainData_Ammo* projectile) override;
    void OnTargetDamagedByMe(QelBrainData_Unit& target, const QelBrainConstData* attacker,
                             QelBrainData_Ammo* projectile) override;
};

// ---- orb aura -----------------------------------------------------------------------------

class QelStateLogic_SkillIdle_OrbAura : public QelStateLogic_SkillIdle {};
class QelBrainLogic_Skill_OrbAura : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_OrbAura> {
public:
    // Within the square of Radius around the holder the carrier is an ally or an opponent of the
    // holder (one orb of each kind counts); outside it neither.
    void DoUpdate(QelBrainData& brain) override;
    // The hidden item row's AtkSpeed for allies, minus its ReduceAtkSpeed for opponents.
    QelFloat GetBuffSpeedScale(const QelBrainData_Skill& skill) override;
    // The item row's PhyResist for allies, minus its ReducePhyResist for opponents.
    QelFloat GetBuffPhysicResistAmount(const QelBrainData_Skill& skill, const QelBrainData_Unit& holder) override;

    // The item row named by the skill row's ItemId.
    static const TableItemData* getItemData(const QelBrainData_Skill& skill);
};
