// The shared skill idle and dying states.
#include "simulation/skills/QelSkillStates.h"

#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelMap.h"
#include "simulation/skills/QelBrainLogic_Skill_Base.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Skill.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelUtility_Query.h"

namespace {

// Drives a skill brain from its frame count: EnterState fixes the aim, duration or buff once, and
// UpdateState turns the elapsed time into positions, hits and the end of the skill. The states
// have no fields, so what changes during a cast, such as the duration, the target position and the
// list of units already hit, sits in the skill's m_DynamicStruct. Each override calls its base
// first and adds its own step after it. QelSkill::End leads to Die, where the two dying states use
// elapsed time to decide when the brain may be deleted.
QelBrainData_Skill& AsSkill(QelBrainData& brain) { return static_cast<QelBrainData_Skill&>(brain); }

// Comes from the spawn record, so it stays the fixed start of a line or dash while the caster
// moves.
const QelVector2& SpawnPosition(const QelBrainData_Skill& skill) { return skill.m_ConstData->m_SpawnStruct.m_Position; }
eSide SkillSide(const QelBrainData_Skill& skill) { return skill.m_ConstData->m_SpawnStruct.m_Side; }

}  // namespace

// ---- timed buff ---------------------------------------------------------------------------

void QelStateLogic_SkillIdle_Buff::EnterState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::EnterState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    skill.m_DynamicStruct.m_Duration = QelFloat(QelSkill::Row(skill).Duration);
}

void QelStateLogic_SkillIdle_Buff::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    // The comparison is strict, so an update exactly at m_Duration still belongs to the buff. A
    // holder that is gone gives a null unit, which IsAlive answers with false.
    if (QelSkill::StateTime(skill) > skill.m_DynamicStruct.m_Duration || !QelSkill::IsAlive(QelSkill::TargetUnit(skill))) {
        QelSkill::End(skill);
    }
}

// ---- damage over time ---------------------------------------------------------------------

void QelStateLogic_SkillIdle_Dot::EnterState(QelBrainData& brain) {
    QelStateLogic_SkillIdle_Buff::EnterState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    QelBrainData_Unit* holder = QelSkill::TargetUnit(skill);
    QelDebug::Assert(holder != nullptr, "damage over time without holder");
    // The buff may already be on the holder when the state is entered; the check keeps the same
    // skill from being added twice.
    if (!holder->m_DynamicStruct.ContainsBuff(&skill)) holder->AddBuff(&skill, false);
}

void QelStateLogic_SkillIdle_Dot::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle_Buff::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    if (QelSkill::StateFrames(skill) % 5 != 0) return;
    QelBrainData_Unit* holder = QelSkill::TargetUnit(skill);
    if (!QelSkill::IsAlive(holder) || !QelSkill::Targetable(*holder, skill)) return;
    const QelFloat quarter = QelConstants::TICK_TIME_INTERVAL_QELFLOAT * 5.0f;
    // The roll counts as damage per second and is scaled by the time of five ticks: with a tick of
    // 0.05 s a roll of 40 deals 10. Each hit rolls anew.
    QelSkill::DealDamage(skill, *holder, QelSkill::DamageRoll(skill) * quarter);
}

// ---- channelled line ----------------------------------------------------------------------

void QelStateLogic_SkillIdle_Channel::EnterState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::EnterState(brain);
    QelSkill::AimFromSpawn(AsSkill(brain));
}

void QelStateLogic_SkillIdle_Channel::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    QelDynamicBrainStruct_Skill& d = skill.m_DynamicStruct;
    const TableSkillStruct& row = QelSkill::Row(skill);
    const QelFloat duration(row.Duration);
    const QelFloat t = QelSkill::StateTime(skill);
    // From here on t is at most duration, which keeps the Lerp fractions below from passing 1.
    if (QelSkill::EndAfter(skill, t, duration)) return;
    const QelVector2& s = SpawnPosition(skill);
    const QelVector2& u = d.m_Direction;
    const QelVector2 front = QelVector2::Lerp(s, d.m_TargetPosition, t / duration);
    // The rear edge trails the front by 0.5 s and waits at the spawn point until then. With a
    // Duration of 2, t = 0.3 puts the front at 0.15 of the line and the back at 0; t = 1.5 puts
    // them at 0.75 and 0.5.
    const QelVector2 back =
        QelVector2::Lerp(s, d.m_TargetPosition, QelFloat::Max(QelFloat(), t - QelFloat(0.5f)) / duration);
    // Projecting both edges on the direction turns them into distances from the spawn point, so a
    // unit needs only a range test along the line and one across it.
    const QelFloat f = QelVector2::Dot(front - s, u);
    const QelFloat b = QelVector2::Dot(back - s, u);
    const QelFloat w(row.GetParamFloat("BulletRadius"));
    QelBrainData_Player* player = skill.PlayerBrain();
    if (player == nullptr) return;
    const QelVector2 across = QelVector2::Perpendicular(u, true);
    for (QelBrainData_Unit* unit : QelUtility::GetAllOpponentUnits(*player, SkillSide(skill))) {
        if (!QelSkill::Targetable(*unit, skill) || d.ContainsTargetInList(unit)) continue;
        const QelVector2 g = unit->m_DynamicStruct.m_Position - s;
        const QelFloat a = QelVector2::Dot(u, g);
        // Both edges count as inside. BulletRadius is a half width: with 1, units up to 1 to
        // either side of the line are hit.
        if (b <= a && a <= f && QelFloat::Abs(QelVector2::Dot(across, g)) <= w) {
            DoDamage(skill, *unit);
            // The bands of successive updates overlap, so without this entry a unit would be hit
            // again on the next one.
            d.AddTargetToList(unit);
        }
    }
}

// ---- dash ---------------------------------------------------------------------------------

void QelStateLogic_SkillIdle_Dash::EnterState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::EnterState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    QelDynamicBrainStruct_Skill& d = skill.m_DynamicStruct;
    const QelFloat speed(QelSkill::Row(skill).GetParamFloat("DashSpeed"));
    // Travel time is distance over speed: 6 units at a DashSpeed of 12 take 0.5 s. The row must
    // give a speed other than zero.
    d.m_Duration = (d.m_TargetPosition - SpawnPosition(skill)).magnitude() / speed;
    QelBrainData_Player* player = skill.PlayerBrain();
    // Writes 0 at the point the caster leaves. The destination cell is dealt with earlier, when
    // ShouldCastSkill_FindTargetPositionToDash reserves it.
    if (player != nullptr && player->m_DynamicStruct.m_Map) player->m_DynamicStruct.m_Map->SetMapPoint(SpawnPosition(skill), 0);
}

void QelStateLogic_SkillIdle_Dash::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    QelDynamicBrainStruct_Skill& d = skill.m_DynamicStruct;
    QelBrainData_Unit* caster = QelSkill::Caster(skill);
    if (!QelSkill::IsAlive(caster)) {
        QelSkill::End(skill);
        return;
    }
    const QelFloat t = QelSkill::StateTime(skill);
    if (t > d.m_Duration) {
        // Sets the exact end point, because the last interpolated step falls short of it whenever
        // the duration is not a whole number of ticks.
        caster->m_DynamicStruct.m_Position = d.m_TargetPosition;
        QelSkill::End(skill);
        return;
    }
    const QelVector2 p = QelVector2::Lerp(SpawnPosition(skill), d.m_TargetPosition, t / d.m_Duration);
    caster->m_DynamicStruct.m_Position = p;
    QelBrainData_Player* player = skill.PlayerBrain();
    if (player == nullptr) return;
    for (QelBrainData_Unit* unit :
         QelUtility::GetOpponentUnitsInRange(p, QelConstants::DASH_RADIUS, *player, SkillSide(skill))) {
        if (!QelSkill::Targetable(*unit, skill) || d.ContainsTargetInList(unit)) continue;
        // Recorded before the damage, so whatever the hit sets off already finds the unit in the
        // list.
        d.AddTargetToList(unit);
        QelSkill::DealDamage(skill, *unit, QelSkill::DamageRoll(skill));
        OnTargetDamage(skill, *unit);
    }
}

// ---- one projectile -----------------------------------------------------------------------

void QelStateLogic_SkillIdle_CreateBulletThenDie::EnterState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::EnterState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    QelBrainData_Unit* caster = QelSkill::Caster(skill);
    QelBrainData_Unit* target = QelSkill::TargetUnit(skill);
    // When either unit is gone no bullet is made, and the skill still ends on its first update.
    if (caster != nullptr && target != nullptr) QelAIBrainFactory::CreateBullet(*caster, target, 0, caster->SkillData());
}

void QelStateLogic_SkillIdle_CreateBulletThenDie::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::UpdateState(brain);
    QelSkill::End(AsSkill(brain));
}

// ---- dying --------------------------------------------------------------------------------

bool QelStateLogic_SkillDie_1s::ShouldDelBrain(const QelBrainData& brain) const {
    return QelSkill::StateTime(brain) >= QelFloat(1.0f);
}

bool QelStateLogic_SkillDie_5s::ShouldDelBrain(const QelBrainData& brain) const {
    return QelSkill::StateTime(brain) >= QelFloat(5.0f);
}
