// The pulse, the storm, the smoke and the gaze with its debuff.
#include "simulation/skills/QelSkills_Lasting.h"

#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelDelegateCenter.h"
#include "simulation/kernel/QelSingleton.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelContext.h"
#include "simulation/state/QelUtility_Query.h"

namespace {

// Runs area skills that act on opponents every few frames until their time is up. The pulse, storm
// and smoke share one helper that ends the skill and picks the acting frames; the gaze has its own
// timing because it also ends with its caster. Pulse damage is centred on the target position and
// storm and smoke on the spawn position, while the gaze measures from the caster's current place.
// The gaze creates a separate debuff skill on each opponent that looks at the caster, and the two
// work together through the debuff's state time and its target list.
QelBrainData_Skill& AsSkill(QelBrainData& brain) { return static_cast<QelBrainData_Skill&>(brain); }
eSide SideOf(const QelBrainData& brain) { return brain.m_ConstData->m_SpawnStruct.m_Side; }
const QelVector2& SpawnPosition(const QelBrainData_Skill& skill) { return skill.m_ConstData->m_SpawnStruct.m_Position; }

// A row without a DamageRange counts as 0 at both ends, so the skill still runs but its computed
// damage is 0.
QelFloat Low(const TableSkillStruct& row) { return row.DamageRange ? QelFloat((*row.DamageRange)[0]) : QelFloat(); }
QelFloat High(const TableSkillStruct& row) { return row.DamageRange ? QelFloat((*row.DamageRange)[1]) : QelFloat(); }

// The shared opening of the lasting areas: Die once past Duration; otherwise true on the frames
// that are a multiple of every.
bool ActsThisFrame(QelBrainData_Skill& skill, int32_t every) {
    // The test is strict, so a frame at exactly Duration may still act. Callers can therefore rely
    // on a state time no greater than Duration whenever this returns true.
    if (QelSkill::StateTime(skill) > QelFloat(QelSkill::Row(skill).Duration)) {
        QelSkill::End(skill);
        return false;
    }
    return QelSkill::StateFrames(skill) % every == 0;
}

}  // namespace

// ---- pulse --------------------------------------------------------------------------------

bool QelBrainLogic_Skill_MidnightPulse::ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) {
    const TableSkillData* row = caster.SkillData();
    // The search uses the Radius from the caster's skill row, or 0 when the caster has no row.
    return ShouldCastSkill_FindTargetPosition(caster, info, row != nullptr ? QelFloat(row->Ref().Radius) : QelFloat());
}

void QelStateLogic_SkillIdle_MidnightPulse::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    if (!ActsThisFrame(skill, 5)) return;
    QelBrainData_Player* player = skill.PlayerBrain();
    if (player == nullptr) return;
    const TableSkillStruct& row = QelSkill::Row(skill);
    const QelFloat share = Low(row);
    // The time covered by one pulse. The factor 5 has to match the interval given to
    // ActsThisFrame, or the damage per unit of time changes.
    const QelFloat pulse = QelConstants::TICK_TIME_INTERVAL_QELFLOAT * 5.0f;
    for (QelBrainData_Unit* unit : QelUtility::GetOpponentUnitsInRange(skill.m_DynamicStruct.m_TargetPosition,
                                                                       QelFloat(row.Radius), *player, SideOf(skill))) {
        if (!QelSkill::Targetable(*unit, skill)) continue;
        // The low end of DamageRange is a share of max HP per unit of time. With a share of 0.05,
        // 1000 max HP and a tick of 0.1, each pulse deals 0.05 * 1000 * 0.5 = 25.
        QelSkill::DealDamage(skill, *unit, share * unit->GetMaxHp() * pulse);
    }
}

// ---- storm --------------------------------------------------------------------------------

bool QelBrainLogic_Skill_StaticStorm::ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) {
    return ShouldCastSkill_FindTargetPosition(caster, info, QelFloat());
}

void QelStateLogic_SkillIdle_StaticStorm::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    if (!ActsThisFrame(skill, 3)) return;
    QelBrainData_Player* player = skill.PlayerBrain();
    if (player == nullptr) return;
    const TableSkillStruct& row = QelSkill::Row(skill);
    const QelFloat radius(row.Radius);
    const QelFloat r2 = radius * radius;
    // The rate climbs with the age of the storm: from 10 to 30 it stands at 20 halfway through.
    // With a tick of 0.1 that makes 20 * 0.1 * 3 = 6 damage per action, where the 3 matches the
    // frame interval above.
    const QelFloat rate = QelFloat::Lerp(Low(row), High(row), QelSkill::StateTime(skill) / QelFloat(row.Duration));
    const QelFloat damage = rate * QelConstants::TICK_TIME_INTERVAL_QELFLOAT * 3.0f;
    // Goes through all opponents, not just those in range, because units that have walked out must
    // lose the buff.
    for (QelBrainData_Unit* unit : QelUtility::GetAllOpponentUnits(*player, SideOf(skill))) {
        if ((unit->m_DynamicStruct.m_Position - SpawnPosition(skill)).sqrMagnitude() <= r2) {
            // The storm acts many times on the same unit, so the check keeps it from adding its
            // buff again each time.
            if (!unit->m_DynamicStruct.ContainsBuff(&skill)) unit->AddBuff(&skill, false);
            QelSkill::DealDamage(skill, *unit, damage);
        } else {
            unit->m_DynamicStruct.DelBuff(&skill);
        }
    }
}

// ---- smoke --------------------------------------------------------------------------------

void QelStateLogic_SkillIdle_SmokeScreen::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    if (!ActsThisFrame(skill, 10)) return;
    QelBrainData_Player* player = skill.PlayerBrain();
    if (player == nullptr) return;
    const QelFloat radius(QelSkill::Row(skill).Radius);
    const QelFloat r2 = radius * radius;
    for (QelBrainData_Unit* unit : QelUtility::GetAllOpponentUnits(*player, SideOf(skill))) {
        const QelFloat d2 = (unit->m_DynamicStruct.m_Position - SpawnPosition(skill)).sqrMagnitude();
        // Targetable matters only on entry: a unit that already carries the buff keeps it until it
        // is found outside the radius. Changes are noticed on every tenth frame, so a unit can
        // leave and still hold the buff for a few frames.
        if (unit->m_DynamicStruct.ContainsBuff(&skill)) {
            if (d2 > r2) unit->m_DynamicStruct.DelBuff(&skill);
        } else if (d2 <= r2 && QelSkill::Targetable(*unit, skill)) {
            unit->AddBuff(&skill, false);
        }
    }
}

// ---- gaze ---------------------------------------------------------------------------------

void QelBrainLogic_Skill_StoneGaze::ConstructFSM(QelPureLogicAIStateMachine& machine) {
    TryAddState(machine, eQelAIState::Die, &QelSingleton<QelStateLogic_SkillDie_5s>::Instance());
    QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_StoneGaze>::ConstructFSM(machine);
}

void QelStateLogic_SkillIdle_StoneGaze::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    const TableSkillStruct& row = QelSkill::Row(skill);
    const QelFloat duration(row.Duration);
    const QelFloat t = QelSkill::StateTime(skill);
    QelBrainData_Unit* caster = QelSkill::Caster(skill);
    // The caster is dereferenced in the loop below, so this check has to come first.
    if (t >= duration || !QelSkill::IsAlive(caster)) {
        QelSkill::End(skill);
        return;
    }
    if (QelSkill::StateFrames(skill) % 3 != 0) return;
    QelBrainData_Player* player = skill.PlayerBrain();
    QelContext* context = skill.Context();
    if (player == nullptr || context == nullptr) return;
    const QelFloat radius(row.Radius);
    const QelFloat r2 = radius * radius;
    QelFloat slow;
    for (QelBrainData_Unit* unit : QelUtility::GetAllOpponentUnits(*player, SideOf(skill))) {
        const QelVector2 v = caster->m_DynamicStruct.m_Position - unit->m_DynamicStruct.m_Position;
        // The vector v points from the unit to the caster, so a dot product of 0 or more means the
        // caster is within 90 degrees of where the unit looks. With v = (3, 4), direction (1, 0)
        // gives 3 and counts as looking, while (-1, 0) gives -3 and does not.
        const QelFloat facing = QelVector2::Dot(unit->m_DynamicStruct.m_Direction, v);
        QelBrainData_Skill* debuff =
            unit->m_DynamicStruct.GetBuffByCaster(skill.CasterConst().get(), eSkillId::StoneGazeDebuff);
        if (debuff != nullptr) {
            const TableSkillStruct& debuffRow = QelSkill::Row(*debuff);
            if (slow == QelFloat()) slow = QelFloat(debuffRow.GetParamFloat("SlowDuration"));
            auto& mark = debuff->m_DynamicStruct.m_TargetBrainList;
            // An entry in the debuff's own target list marks the unit as already turned to stone,
            // so the effect event is raised once per debuff.
            if (mark && !mark->empty()) continue;
            const QelFloat debuffTime = QelSkill::StateTime(*debuff);
            if (debuffTime < slow) {
                // During the slow phase, looking away or leaving the radius breaks the debuff.
                // Once SlowDuration is reached this test is no longer run, so the stone cannot be
                // escaped that way.
                if (v.sqrMagnitude() > r2 || facing < QelFloat()) QelSkill::End(*debuff);
                continue;
            }
            debuff->m_DynamicStruct.AddTargetToList(unit);
            context->RaiseEvent(skill, QelDelegateCenter::Event::SkillFxUpdate,
                                std::any(static_cast<QelBrainData*>(unit)),
                                (QelFloat(debuffRow.Duration) - debuffTime).i(), 0, 0);
            continue;
        }
        if (t < duration && v.sqrMagnitude() <= r2 && facing >= QelFloat()) {
            QelAIBrainFactory::CreateBuffFromMainSkill(skill, eSkillId::StoneGazeDebuff, unit, false);
        }
    }
}

QelFloat QelBrainLogic_Skill_StoneGazeDebuff::GetBuffSpeedScale(const QelBrainData_Skill& skill) {
    const TableSkillStruct& row = QelSkill::Row(skill);
    // The slow grows in proportion to time: a BuffSpeedScale of -0.4 over a SlowDuration of 2
    // gives -0.1 at 0.5. From SlowDuration on, GetBuffStun is true as well.
    return QelFloat(row.BuffSpeedScale) * QelSkill::StateTime(skill) / QelFloat(row.GetParamFloat("SlowDuration"));
}

bool QelBrainLogic_Skill_StoneGazeDebuff::GetBuffStun(const QelBrainData_Skill& skill) {
    // The limit is inclusive to match the gaze, which treats a debuff time below SlowDuration as
    // still slowing.
    return QelSkill::StateTime(skill) >= QelFloat(QelSkill::Row(skill).GetParamFloat("SlowDuration"));
}

QelFloat QelBrainLogic_Skill_StoneGazeDebuff::GetBuffDamageTakenScale(const QelBrainData_Skill& skill,
                                                                      const QelBrainConstData*,
                                                                      eQelDamageElementType damageType) {
    // The attacker is ignored, so the scale applies to physical damage from anyone, not only from
    // the gaze's caster.
    if (damageType == eQelDamageElementType::Physical && GetBuffStun(skill)) {
        return QelFloat(QelSkill::Row(skill).BuffDamageTakenScale);
    }
    return QelFloat();
}

void QelStateLogic_SkillIdle_StoneGazeDebuff::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle_Buff::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    // Past the slow phase the debuff no longer depends on its caster, so a unit already turned to
    // stone stays so when the caster dies. Before that, the caster's death ends it.
    if (QelSkill::StateTime(skill) > QelFloat(QelSkill::Row(skill).GetParamFloat("SlowDuration"))) return;
    if (!QelSkill::IsAlive(QelSkill::Caster(skill))) QelSkill::End(skill);
}
