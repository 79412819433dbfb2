// The logic every skill brain shares: its buff answers, the cast question a unit asks before it
// casts, the target searches of the casts, the Init/Idle/Die machine generic over the idle state,
// and the small helpers the skill states use (caster, holder, row, generator, damage, ending).
#pragma once

#include <vector>

#include "config/TableSkill.h"
#include "simulation/kernel/QelAIRandom.h"
#include "simulation/kernel/QelFloat.h"
#include "simulation/kernel/QelSingleton.h"
#include "simulation/kernel/QelVector2.h"
#include "simulation/rules/QelBrainLogic_Unit.h"
#include "simulation/state/QelAIPureLogicState.h"
#include "simulation/state/QelBrainData_Skill.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelBrainLogic.h"
#include "simulation/state/SkillTargetInfo.h"

class QelBrainData_Player;

class QelBrainLogic_Skill_Base : public QelBrainLogic, public QelSkillBuffLogic, public QelSkillCastLogic {
public:
    // The caster's mana is set to 0 when the cast creates the skill brain.
    bool ClearMpWhenCreateBrain() override { return true; }
    // Clears the record; the skill needs no target.
    bool ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) override;

    // The caster's row below is the row of the caster's own skill at its level.
    static bool ShouldCastSkill_FindTarget(QelBrainData_Unit& caster, SkillTargetInfo& info, bool opponent);
    // The current attack target when still good (opponent search only), else one random survivor
    // of the units in the row's Radius that can be targeted and do not carry the skill.
    static QelBrainData_Unit* FindTarget(QelBrainData_Unit& caster, bool opponent);
    static bool ShouldCastSkill_FindTargetPosition(QelBrainData_Unit& caster, SkillTargetInfo& info, QelFloat radius);
    // The position of one random targetable opponent in the radius (every opponent for radius 0);
    // false with one direction step in front of the caster when there is none.
    static bool FindTargetPosition(QelBrainData_Unit& caster, QelFloat radius, QelVector2& point);
    // Also reserves the chosen cell for the caster on its board.
    static bool ShouldCastSkill_FindTargetPositionToDash(QelBrainData_Unit& caster, SkillTargetInfo& info);
    // The free cell within Radius whose path from the caster crosses the most opponents, the most
    // centrally, a coin toss on a full tie.
    static bool FindTargetPositionToDash(QelBrainData_Unit& caster, QelVector2& point);
};

// The machine of every skill brain: Init, the idle state that holds the skill's behaviour, Die.
template <typename TSkillIdle>
class QelBrainLogic_Skill_BaseOf : public QelBrainLogic_Skill_Base {
public:
    void ConstructFSM(QelPureLogicAIStateMachine& machine) override {
        TryAddState(machine, eQelAIState::Init, &QelSingleton<QelStateLogic_Init>::Instance());
        TryAddState(machine, eQelAIState::Die, &QelSingleton<QelStateLogic_Destroy>::Instance());
        TryAddState(machine, eQelAIState::Idle, &QelSingleton<TSkillIdle>::Instance());
    }
    void PickupATask(QelBrainData&, QelTaskStruct& task) override {
        QelAITaskFactory::FillTask(task, eQelAIState::Idle, QelAITaskPriority::Idle);
    }
};

// Channelled line skills aim at the position of an opponent within the caster's Radius.
template <typename TSkillIdle>
class QelBrainLogic_Skill_Channel : public QelBrainLogic_Skill_BaseOf<TSkillIdle> {
public:
    bool ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) override {
        const TableSkillData* row = caster.SkillData();
        return QelBrainLogic_Skill_Base::ShouldCastSkill_FindTargetPosition(
            caster, info, row != nullptr ? QelFloat(row->Ref().Radius) : QelFloat());
    }
};

// Helpers shared by the skill states and the catalogue.
namespace QelSkill {

const TableSkillStruct& Row(const QelBrainData_Skill& skill);
// The current-frame unit of the skill's caster; null when gone or not a unit.
QelBrainData_Unit* Caster(const QelBrainData_Skill& skill);
// The unit of m_TargetBrain in the current frame, or null.
QelBrainData_Unit* TargetUnit(const QelBrainData_Skill& skill);
bool IsAlive(const QelBrainData_Unit* unit);
// The skill's player's generator (the player must exist).
QelAIRandom& Generator(const QelBrainData_Skill& skill);
// The idle state's time: its frame count times the tick.
QelFloat StateTime(const QelBrainData& brain);
int32_t StateFrames(const QelBrainData& brain);
// The unit's own logic answers whether the skill (row) may target it.
bool Targetable(QelBrainData_Unit& unit, const TableSkillData* row);
bool Targetable(QelBrainData_Unit& unit, const QelBrainData_Skill& skill);
// A roll of the row's DamageRange on the skill's generator.
QelFloat DamageRoll(const QelBrainData_Skill& skill);
// A hit of d on the victim through its own unit logic, with the row's element, from the caster.
void DealDamage(const QelBrainData_Skill& skill, QelBrainData_Unit& victim, QelFloat d);
// Die with priority 140.
void End(QelBrainData_Skill& skill);
// Ends the skill once t has passed its duration; true when it did.
bool EndAfter(QelBrainData_Skill& skill, QelFloat t, QelFloat duration);
// Turns the skill from its spawn towards its target position and moves that position to the row's
// Radius along the way: the line a travelling skill covers.
void AimFromSpawn(QelBrainData_Skill& skill);
// An empty unit list lent from the context's cache for the current frame.
std::vector<QelBrainData_Unit*>& LendUnitList(QelContext& context);

}  // namespace QelSkill
