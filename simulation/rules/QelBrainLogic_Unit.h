// The logic of every unit on a board: its per-tick update (regeneration, stun entry), target
// choice and movement decisions, range tests, the attack and damage entry of every hit, on-hit item
// procs and casting; and the small logic classes that decide how a unit casts.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "config/ConfigEnums.h"
#include "config/TableSkill.h"
#include "simulation/kernel/QelFloat.h"
#include "simulation/kernel/QelMap.h"
#include "simulation/kernel/QelVector2.h"
#include "simulation/rules/QelUnitBattleLogic.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelBrainLogic.h"
#include "simulation/state/SkillTargetInfo.h"

class QelBrainData_Ammo;
class QelBrainData_Player;
class QelBrainData_Skill;

// What a unit asks the logic of its own skill when it wants to cast: whether to cast now (filling
// the cast target) and whether the cast empties its mana. Skill logics offer it; a skill logic
// without it never lets its unit cast.
class QelSkillCastLogic {
public:
    virtual ~QelSkillCastLogic() = default;
    virtual bool ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& targetInfo) = 0;
    virtual bool ClearMpWhenCreateBrain() { return true; }
};

class QelBrainLogic_Unit : public QelBrainLogic, public QelUnitTargetLogic, public QelUnitBattleLogic {
public:
    // The running best of a melee path search.
    struct PathFindingResult {
        int32_t m_NextPoint = -1;
        QelFloat m_NextPointDot = QelFloat(100.0f);
        const std::vector<int>* m_PointList = nullptr;
    };

    static QelBrainLogic_Unit& Instance();
    // Registers the plain unit logic, the shared casting logics (exit quickly, channel, and the
    // exit-with-skill logic of 1034) and the projectile logics with the brain factory. The logics
    // of single skills come with the skills.
    static void Register();

    // The base update, then every third frame regeneration and the stun entry.
    void DoUpdate(QelBrainData& brain) override;
    void ConstructFSM(QelPureLogicAIStateMachine& machine) override;
    // AtkEnd after Atk, otherwise Idle.
    void PickupATask(QelBrainData& brain, QelTaskStruct& task) override;
    // A step that will not be taken gives back the cell reserved for it: when the waiting Run is
    // dropped while the unit stands (not in Run), the unit keeps only the mark of its own tile.
    void OnWaitingTaskDiscarded(QelBrainData& brain) override;

    virtual void OnEvasion(QelBrainData_Unit&, const QelBrainConstData*, QelBrainData_Ammo*) {}
    virtual void OnTargetDamagedByMe(QelBrainData_Unit&, const QelBrainConstData*, QelBrainData_Ammo*) {}
    void OnBattleStart(QelBrainData_Unit&) override {}
    // Launches a projectile at the unit's current target.
    virtual void Shoot(QelBrainData_Unit& unit, int hitCount);
    // The base targeting rule; the skill is not looked at.
    bool CanBeTargeted(QelBrainData_Unit& target, const TableSkillData* skill) override;
    // The damage roll: the carried skill's range or the shooter's physical power, from the
    // victim's player's generator, divided over the hit steps.
    virtual void GetAtkDamage(QelBrainData_Unit& victim, const QelBrainConstData& shooter, QelBrainData_Ammo* projectile,
                              int hitCount, QelFloat& damage, eQelDamageElementType& type);
    // Full mana, a skill, not muted, cooldown over; a logic without a casting state never casts.
    virtual bool ShouldCastSkill(QelBrainData_Unit& unit);

    // The base targeting rule: alive, not walking, not being carried while stunned.
    static bool BaseCanBeTargeted(const QelBrainData_Unit& target);
    // The target's own logic asked with the skill brain's row (null without a skill).
    static bool TargetableBy(QelBrainData_Unit& target, const QelBrainData_Skill* skill);

    static bool InShootRange(QelBrainData_Unit& unit, const QelBrainData_Unit& target, const QelBrainData_Skill* skill);
    static bool InShootRange(QelBrainData_Unit& unit, QelFloat sqrDistance, const QelBrainData_Skill* skill);
    static bool InMeleeRange(const QelBrainData_Unit& unit, const QelBrainData_Unit& target);
    static bool InMeleeRange(const QelVector2& position, const QelBrainData_Unit& target);
    static bool IsMeleeType(const QelBrainData_Unit& unit);
    static eQelAIState getAtkState(const QelBrainData_Skill* skill, QelBrainData_Unit& unit);

    static bool UpdateDecision(QelBrainData_Unit& unit, QelBrainData_Skill* skill);
    static bool UpdateDecision(QelBrainData_Unit& unit, QelBrainData_Skill* skill, std::vector<QelBrainData_Unit*>& targets,
                               bool& pathSearched);
    static bool TryAtkTargetWithoutPath(QelBrainData_Unit& unit, QelBrainData_Unit& target, QelBrainData_Skill* skill);
    static bool TryRogueAtkTarget(QelBrainData_Unit& unit, QelBrainData_Unit& target, QelBrainData_Player& player,
                                  QelBrainData_Skill* skill, bool jumpFar);
    static bool TryAtkTargetWithPath(QelBrainData_Unit& unit, QelBrainData_Unit& target, QelBrainData_Player& player,
                                     QelBrainData_Skill* skill);
    static PathFindingResult GetMeleePathFindingResult(const QelBrainData_Unit& unit, const QelBrainData_Unit& target,
                                                       const QelMap& map, const PathFindingResult& previous, int x,
                                                       int z);

    static bool Melee(QelBrainData_Unit& unit, int hitCount);
    // The entry of every hit: the damage rolled by the shooter's logic unless overridden, scaled by
    // the cleave scale, then resolved. Nothing happens to a victim at 0 HP or below.
    static void TakeDamage(QelBrainData_Unit& victim, const QelBrainConstData* shooter, const TableSkillData* skill,
                           QelBrainData_Ammo* projectile, eQelDamageElementType typeOverride, QelFloat damageOverride,
                           int hitCount, QelFloat cleaveScale = QelFloat(1.0f));
    static void HandleUnitItemEffects(QelBrainData_Unit& unit, QelBrainData_Unit& target);
    static void GetOutOfAtk(QelBrainData_Unit& unit);
    static bool IsCastingSkill(const QelBrainData_Unit* unit);
    static bool CastSkill(QelBrainData_Unit& unit);
    static void GetOutOfSkill(QelBrainData_Unit& unit);

    // The logic of a unit (its own brain's logic as a unit logic), or null.
    static QelBrainLogic_Unit* Of(const QelBrainData_Unit& unit);
    // The logic kept in a const data (resolved through its brain when not cached yet), or null.
    static QelBrainLogic_Unit* Of(const QelBrainConstData& constData);
};

// Units whose skill acts by itself: they never cast and never gain mana.
class QelBrainLogic_Unit_SkillPassive : public QelBrainLogic_Unit {
public:
    static QelBrainLogic_Unit_SkillPassive& Instance();
    bool IsSkillPassive() const override { return true; }
    bool ShouldCastSkill(QelBrainData_Unit&) override { return false; }
};

// Casters whose skill brain is made at the cast's hit step; the unit stays in the cast while the
// skill brain lives, and at least 1 s.
class QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_ExitWithSkill : public QelBrainLogic_Unit {
public:
    static QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_ExitWithSkill& Instance();
    void ConstructFSM(QelPureLogicAIStateMachine& machine) override;
    // A debuff from the shooter on the victim, when the projectile carries a skill and the shooter
    // still exists.
    static void CastDebuffWithBullet(QelBrainData_Unit* victim, const QelBrainConstData* shooter,
                                     QelBrainData_Ammo* projectile, eSkillId debuff, bool unique);
};

// Casters that leave the cast 1 s after it began, whatever the skill brain does.
class QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_ExitQuickly
    : public QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_ExitWithSkill {
public:
    static QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_ExitQuickly& Instance();
    void ConstructFSM(QelPureLogicAIStateMachine& machine) override;
};

// Casters that channel towards a position and fire at the end of the channel (or with the
// fraction reached when cut short).
class QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_Channel
    : public QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_ExitWithSkill {
public:
    static QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_Channel& Instance();
    void ConstructFSM(QelPureLogicAIStateMachine& machine) override;
};
