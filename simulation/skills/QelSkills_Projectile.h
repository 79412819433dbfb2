// Skills that reach their victims one after the other: the aimed shot fired after a delay, the
// bouncing frost projectile, the volley of homing missiles and the chain lightning of an item.
#pragma once

#include "simulation/rules/QelBrainLogic_Unit.h"
#include "simulation/skills/QelBrainLogic_Skill_Base.h"
#include "simulation/skills/QelSkillStates.h"

// ---- aimed shot ---------------------------------------------------------------------------

// Fires at the target once Duration has passed while the caster still casts; a broken cast fires
// nothing and keeps the caster's mana.
class QelStateLogic_SkillIdle_Assassinate : public QelStateLogic_SkillIdle {
public:
    void UpdateState(QelBrainData& brain) override;
};
class QelBrainLogic_Skill_Assassinate : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_Assassinate> {
public:
    bool ClearMpWhenCreateBrain() override { return false; }
    bool ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) override;
};
// The shot's hit leaves its debuff.
class QelBrainLogic_Unit_Assassinate : public QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_ExitWithSkill {
public:
    void OnTargetDamagedByMe(QelBrainData_Unit& victim, const QelBrainConstData* shooter,
                             QelBrainData_Ammo* projectile) override;
};

// ---- bouncing frost -----------------------------------------------------------------------

class QelBrainLogic_Skill_ChainFrost : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_CreateBulletThenDie> {
public:
    bool ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) override;
};
// Every hit of the projectile, first and bounces, renews the chill on the victim.
class QelBrainLogic_Unit_ChainFrost : public QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_ExitQuickly {
public:
    void OnTargetDamagedByMe(QelBrainData_Unit& victim, const QelBrainConstData* shooter,
                             QelBrainData_Ammo* projectile) override;
};

// ---- homing missiles ----------------------------------------------------------------------

// One missile at each of Time1, Time2 and Time3, each at a target drawn anew.
class QelStateLogic_SkillIdle_HeatSeekingMissile : public QelStateLogic_SkillIdle {
public:
    void UpdateState(QelBrainData& brain) override;
};
class QelBrainLogic_Skill_HeatSeekingMissile
    : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_HeatSeekingMissile> {
public:
    bool ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) override;
};

// Hits its target when its flight time, fixed at launch, is over.
class QelStateLogic_SkillIdle_HeatSeekingMissileBullet : public QelStateLogic_SkillIdle {
public:
    void UpdateState(QelBrainData& brain) override;
};
class QelBrainLogic_Skill_HeatSeekingMissileBullet
    : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_HeatSeekingMissileBullet> {
public:
    void ConstructFSM(QelPureLogicAIStateMachine& machine) override;
};

// ---- chain lightning ----------------------------------------------------------------------

// Hops of a fixed 200 damage, CD apart, to the next unit of the victim's side within Radius, at
// most Count hops; each unit once.
class QelStateLogic_SkillIdle_ElecBolt : public QelStateLogic_SkillIdle {
public:
    void EnterState(QelBrainData& brain) override;
    void UpdateState(QelBrainData& brain) override;
};
class QelBrainLogic_Skill_ElecBolt : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_ElecBolt> {};
