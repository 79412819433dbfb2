// The spin, the two delayed strikes, the delayed blast, the travelling orb, the line of light and
// the curse.
#include "simulation/skills/QelSkills_Area.h"

#include "simulation/kernel/QelAIRandom.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelDebug.h"
#include "simulation/kernel/QelDelegateCenter.h"
#include "simulation/kernel/QelSingleton.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelContext.h"
#include "simulation/state/QelUtility_Query.h"

namespace {

// Runs skills that strike an area, plus one curse on a single unit. Each pairs a logic, which
// answers whether to cast and fills the target record, with an idle state, which measures time in
// frames and deals the damage; BladeFury adds a unit logic that keeps its caster in step with the
// spin. Damage rolls draw from the player's generator, so the number and order of rolls affect
// what later draws return. Targets are looked up again at each hit, so units that move in or out
// between hits are treated by where they stand then.
QelBrainData_Skill& AsSkill(QelBrainData& brain) { return static_cast<QelBrainData_Skill&>(brain); }
eSide SideOf(const QelBrainData& brain) { return brain.m_ConstData->m_SpawnStruct.m_Side; }
const QelVector2& SpawnPosition(const QelBrainData_Skill& skill) { return skill.m_ConstData->m_SpawnStruct.m_Position; }
eQelAIState StateOf(const QelBrainData& brain) { return brain.m_StaticStruct.m_InfoStruct.m_StateName; }

// Without a row the result is 0, which FindTargetPosition takes as every opponent and not as none.
QelFloat CasterRadius(const QelBrainData_Unit& caster) {
    const TableSkillData* row = caster.SkillData();
    return row != nullptr ? QelFloat(row->Ref().Radius) : QelFloat();
}

// True on the first update at or after the moment: t has reached it and the previous update's
// time had not.
bool FirstUpdateAtOrAfter(QelFloat t, QelFloat moment) {
    // With a tick of 0.05 and a moment of 1.02, t = 1.05 is true because 1.00 lies before the
    // moment; t = 1.10 is false because 1.05 does not.
    return t >= moment && t - QelConstants::TICK_TIME_INTERVAL_QELFLOAT < moment;
}

}  // namespace

// ---- spin ---------------------------------------------------------------------------------

QelFloat QelBrainLogic_Skill_BladeFury::GetBuffDamageTakenScale(const QelBrainData_Skill& skill,
                                                                const QelBrainConstData* attacker,
                                                                eQelDamageElementType element) {
    // Only magical damage from a known attacker on the other side gets the special answer of -1; a
    // hit without an attacker falls through to the shared one.
    if (element == eQelDamageElementType::Magical && attacker != nullptr &&
        attacker->m_SpawnStruct.m_Side != SideOf(skill)) {
        return QelFloat(-1.0f);
    }
    return QelSkillBuffLogic::GetBuffDamageTakenScale(skill, attacker, element);
}

void QelStateLogic_SkillIdle_BladeFury::EnterState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::EnterState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    // The spin is a buff on its own caster. The unit logic below recognises a running spin by this
    // buff, in both CanBeTargeted and ShouldCastSkill.
    if (QelBrainData_Unit* caster = QelSkill::Caster(skill)) caster->AddBuff(&skill, false);
}

void QelStateLogic_SkillIdle_BladeFury::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    QelBrainData_Unit* caster = QelSkill::Caster(skill);
    const TableSkillStruct& row = QelSkill::Row(skill);
    // Has to come first, since the lines below dereference the caster.
    if (!QelSkill::IsAlive(caster) || QelSkill::StateTime(skill) > QelFloat(row.Duration)) {
        QelSkill::End(skill);
        return;
    }
    // Hits fall on every tenth frame and only while the caster is in Skill_1. In another state it
    // deals nothing, though the skill's time runs on.
    if (QelSkill::StateFrames(skill) % 10 != 0 || StateOf(*caster) != eQelAIState::Skill_1) return;
    QelBrainData_Player* player = caster->PlayerBrain();
    if (player == nullptr) return;
    QelAIRandom& random = player->m_DynamicStruct.m_QelAIRandom;
    // Scales a per-second roll to the time between two hits: with a tick of 0.05 s the factor is
    // 0.5, so a roll of 60 deals 30.
    const QelFloat half = QelConstants::TICK_TIME_INTERVAL_QELFLOAT * 10.0f;
    const QelFloat low = row.DamageRange ? QelFloat((*row.DamageRange)[0]) : QelFloat();
    const QelFloat high = row.DamageRange ? QelFloat((*row.DamageRange)[1]) : QelFloat();
    // Taken from the caster's current position, so the spin moves with it; the copy keeps one
    // centre for the whole loop.
    const QelVector2 centre = caster->m_DynamicStruct.m_Position;
    const QelFloat one(1.0f);
    int adjacent = 0;
    for (QelBrainData_Unit* unit :
         QelUtility::GetOpponentUnitsInRange(centre, QelFloat(row.Radius), *player, SideOf(*caster))) {
        if (!QelSkill::Targetable(*unit, skill)) continue;
        const QelVector2 d = unit->m_DynamicStruct.m_Position - centre;
        // Adjacent means a square and not a circle: an offset of (1, 1) counts, although its
        // distance is about 1.41, while (1.2, 0) does not.
        if (QelFloat::Abs(d.x) <= one && QelFloat::Abs(d.z) <= one) ++adjacent;
        QelSkill::DealDamage(skill, *unit, random.Float(low, high) * half);
    }
    // The caster looks for a new target only when no targetable opponent stands next to it. Life
    // is checked again because the hits above may have had consequences for the caster. The old
    // target is cleared before UpdateDecision so that the choice starts without it.
    if (adjacent == 0 && QelSkill::IsAlive(caster)) {
        caster->m_DynamicStruct.m_TargetBrain.Set(nullptr);
        QelBrainLogic_Unit::UpdateDecision(*caster, &skill);
        // The spin hands its caster on to the step it chose: a forced change, since a plain push of
        // Run (120) would lose against the casting state (122) and the unit would never move.
        if (caster->m_StaticStruct.m_WaitingTaskStruct.m_TaskName == eQelAIState::Run) {
            QelBrainLogicExtension::SetEndTaskFlag(*caster);
        }
    }
}

void QelStateLogic_UnitSkill_BladeFury::UpdateAI(QelBrainData& brain, int updateAICount, int updateAIIndex) {
    auto& unit = static_cast<QelBrainData_Unit&>(brain);
    // The base update is the step that creates the skill brain, so it is skipped while the unit
    // still has one; otherwise a running spin could be started again.
    if (unit.m_DynamicStruct.m_SkillBrain.Get(unit.Context()) != nullptr) return;
    QelStateLogic_UnitSkill_CreateSkillBrainWhenUpdateAI_ExitWithSkill::UpdateAI(brain, updateAICount, updateAIIndex);
}

void QelBrainLogic_Unit_BladeFury::ConstructFSM(QelPureLogicAIStateMachine& machine) {
    // The special state goes in before the base builds the rest of the machine, so a base entry
    // for Skill_1 finds the name taken.
    TryAddState(machine, eQelAIState::Skill_1, &QelSingleton<QelStateLogic_UnitSkill_BladeFury>::Instance());
    QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_ExitWithSkill::ConstructFSM(machine);
}

bool QelBrainLogic_Unit_BladeFury::CanBeTargeted(QelBrainData_Unit& target, const TableSkillData* skill) {
    // Applies only when a skill row is passed. With a null row the spin changes nothing and the
    // base gives the answer.
    if (skill != nullptr && target.m_DynamicStruct.ContainsBuff(target.Context(), eSkillId::BladeFury)) return false;
    return QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_ExitWithSkill::CanBeTargeted(target, skill);
}

bool QelBrainLogic_Unit_BladeFury::ShouldCastSkill(QelBrainData_Unit& unit) {
    // While the buff lasts the answer is yes without asking the base's conditions, so they cannot
    // interrupt a spin that is already running.
    if (unit.m_DynamicStruct.ContainsBuff(unit.Context(), eSkillId::BladeFury)) return true;
    return QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_ExitWithSkill::ShouldCastSkill(unit);
}

// ---- two delayed strikes ------------------------------------------------------------------

namespace {

// One strike around the caster's position at the cast: damage from the strike's own row, then
// its debuff on every survivor.
void Strike(QelBrainData_Skill& main, eSkillId id) {
    QelBrainData_Player* player = main.PlayerBrain();
    if (player == nullptr) return;
    const QelSpawnStruct& spawn = main.m_ConstData->m_SpawnStruct;
    // The brain is created before anyone is known to be hit, because its row supplies the radius,
    // damage range and damage type. The centre is the main skill's spawn position, which a caster
    // that moves on does not shift.
    QelBrainData_Skill* strike =
        QelAIBrainFactory::CreateSkillBrain(main.CasterConst(), *player, id, spawn.m_Level, spawn.m_Position, spawn.m_Side);
    if (strike == nullptr) return;
    const TableSkillStruct& row = QelSkill::Row(*strike);
    const QelFloat low = row.DamageRange ? QelFloat((*row.DamageRange)[0]) : QelFloat();
    const QelFloat high = row.DamageRange ? QelFloat((*row.DamageRange)[1]) : QelFloat();
    QelAIRandom& random = QelSkill::Generator(main);
    for (QelBrainData_Unit* unit :
         QelUtility::GetOpponentUnitsInRange(spawn.m_Position, QelFloat(row.Radius), *player, spawn.m_Side)) {
        // Rolled once per unit, so two units in the same strike can take different damage.
        const QelFloat d = random.Float(low, high);
        QelBrainLogic_Unit::TakeDamage(*unit, main.CasterConst().get(), strike->TableConfig(), nullptr, row.DamageType, d, 0);
        // All survivors carry the same strike brain as their buff, so its single timer ends the
        // debuff for all of them.
        if (unit->Hp() > QelFloat()) unit->AddBuff(strike, false);
    }
    // Raised once per strike, even when nobody was in range.
    if (QelContext* context = main.Context()) context->RaiseEvent(main, QelDelegateCenter::Event::SkillFxUpdate, 0, 0, 0);
}

}  // namespace

void QelBrainLogic_Skill_CallDown::ConstructFSM(QelPureLogicAIStateMachine& machine) {
    // The base call below also tries to add a Die state. The one-second version has to be added
    // first to be the one that stays.
    TryAddState(machine, eQelAIState::Die, &QelSingleton<QelStateLogic_SkillDie_1s>::Instance());
    QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_CallDown>::ConstructFSM(machine);
}

bool QelBrainLogic_Skill_CallDown::ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) {
    return ShouldCastSkill_FindTargetPosition(caster, info, CasterRadius(caster));
}

void QelStateLogic_SkillIdle_CallDown::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    const TableSkillStruct& row = QelSkill::Row(skill);
    const QelFloat first(row.GetParamFloat("Duration1"));
    const QelFloat second(row.GetParamFloat("Duration2"));
    // The strikes must lie more than one tick apart, so that they fall in different updates and in
    // order: with a tick of 0.05, 0.5 and 0.6 pass while 0.5 and 0.52 do not.
    QelDebug::Assert(first + QelConstants::TICK_TIME_INTERVAL_QELFLOAT < second, "");
    const QelFloat t = QelSkill::StateTime(skill);
    if (FirstUpdateAtOrAfter(t, first)) Strike(skill, eSkillId::CallDownDebuff1);
    if (FirstUpdateAtOrAfter(t, second)) Strike(skill, eSkillId::CallDownDebuff2);
}

void QelStateLogic_SkillIdle_CallDownDebuff::EnterState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::EnterState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    skill.m_DynamicStruct.m_Duration = QelFloat(QelSkill::Row(skill).Duration);
}

void QelStateLogic_SkillIdle_CallDownDebuff::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    // Checks time alone and no holder, unlike the shared buff state, since one brain may sit on
    // several units and must outlast the death of any one of them.
    if (QelSkill::StateTime(skill) > skill.m_DynamicStruct.m_Duration) QelSkill::End(skill);
}

// ---- delayed blast ------------------------------------------------------------------------

void QelBrainLogic_Skill_GhostShip::ConstructFSM(QelPureLogicAIStateMachine& machine) {
    TryAddState(machine, eQelAIState::Die, &QelSingleton<QelStateLogic_SkillDie_1s>::Instance());
    QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_GhostShip>::ConstructFSM(machine);
}

bool QelBrainLogic_Skill_GhostShip::ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) {
    // Radius 0 lets the search consider every opponent on the field; the row's Radius is used only
    // for the blast itself.
    return ShouldCastSkill_FindTargetPosition(caster, info, QelFloat());
}

void QelStateLogic_SkillIdle_GhostShip::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    const TableSkillStruct& row = QelSkill::Row(skill);
    // Nothing happens until Duration is reached. The blast then hits whoever stands around the
    // target position at that moment, wherever they were at the cast.
    if (QelSkill::StateTime(skill) < QelFloat(row.Duration)) return;
    if (QelBrainData_Player* player = skill.PlayerBrain()) {
        for (QelBrainData_Unit* unit : QelUtility::GetOpponentUnitsInRange(skill.m_DynamicStruct.m_TargetPosition,
                                                                           QelFloat(row.Radius), *player, SideOf(skill))) {
            if (!QelSkill::Targetable(*unit, skill)) continue;
            QelSkill::DealDamage(skill, *unit, QelSkill::DamageRoll(skill));
            QelAIBrainFactory::CreateBuffFromMainSkill(skill, eSkillId::GhostShipDebuff, unit, false);
        }
    }
    // Stands outside the player check, so the skill ends after this one blast even when there is
    // no player.
    QelSkill::End(skill);
}

// ---- travelling orb -----------------------------------------------------------------------

bool QelBrainLogic_Skill_IllusoryOrb::ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) {
    return ShouldCastSkill_FindTargetPosition(caster, info, CasterRadius(caster));
}

void QelStateLogic_SkillIdle_IllusoryOrb::EnterState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::EnterState(brain);
    // Afterwards m_TargetPosition is the far end of the path at the row's Radius and no longer the
    // opponent's place, so the orb flies on past a near target.
    QelSkill::AimFromSpawn(AsSkill(brain));
}

void QelStateLogic_SkillIdle_IllusoryOrb::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    QelDynamicBrainStruct_Skill& d = skill.m_DynamicStruct;
    const TableSkillStruct& row = QelSkill::Row(skill);
    const QelFloat duration(row.Duration);
    const QelFloat t = QelSkill::StateTime(skill);
    if (QelSkill::EndAfter(skill, t, duration)) return;
    // Opponents are searched on every third frame only; the end check above still runs on each
    // update.
    if (QelSkill::StateFrames(skill) % 3 != 0) return;
    QelBrainData_Player* player = skill.PlayerBrain();
    if (player == nullptr) return;
    const QelFloat r0(row.GetParamFloat("OrbRadius"));
    const QelFloat r =
        QelFloat::Max(r0, ((r0 * 3.0f) * QelConstants::TICK_TIME_INTERVAL_QELFLOAT) / duration + QelFloat(0.05f));
    const QelVector2 p = QelVector2::Lerp(SpawnPosition(skill), d.m_TargetPosition, t / duration);
    for (QelBrainData_Unit* unit : QelUtility::GetOpponentUnitsInRange(p, r, *player, SideOf(skill))) {
        // The circles of successive searches can overlap, so the list limits each unit to one hit
        // per orb.
        if (!QelSkill::Targetable(*unit, skill) || d.ContainsTargetInList(unit)) continue;
        d.AddTargetToList(unit);
        QelSkill::DealDamage(skill, *unit, QelSkill::DamageRoll(skill));
    }
}

// ---- channelled line ----------------------------------------------------------------------

void QelStateLogic_SkillIdle_Illuminate::DoDamage(QelBrainData_Skill& skill, QelBrainData_Unit& target) {
    QelSkill::DealDamage(skill, target, QelSkill::DamageRoll(skill) * skill.m_DynamicStruct.m_Duration);
}

// ---- curse --------------------------------------------------------------------------------

bool QelBrainLogic_Skill_Doom::ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) {
    // Cleared first, so each return of false leaves no old target behind.
    info.Clear();
    QelBrainData_Player* player = caster.PlayerBrain();
    const TableSkillData* row = caster.SkillData();
    if (player == nullptr || row == nullptr) return false;
    QelContext* context = caster.Context();
    QelBrainData_Unit* best = nullptr;
    // Starts below zero so that an opponent with 0 mana can still be chosen.
    QelFloat bestMana(-1.0f);
    for (QelBrainData_Unit* unit : QelUtility::GetOpponentUnitsInRange(
             caster.m_DynamicStruct.m_Position, QelFloat(row->Ref().Radius), *player, SideOf(caster))) {
        // Units that already carry this curse are passed over, so a second caster picks someone
        // else or does not cast.
        if (unit->m_DynamicStruct.ContainsBuff(context, row->Ref().SkillId) || !QelSkill::Targetable(*unit, row)) continue;
        // The strict comparison keeps the first unit found on a tie: with mana 40, 70 and 70 the
        // second unit is chosen.
        if (bestMana < unit->Mp()) {
            best = unit;
            bestMana = unit->Mp();
        }
    }
    if (best == nullptr) return false;
    info.SetTargetUnit(best);
    return true;
}
