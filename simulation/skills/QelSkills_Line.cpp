// The channelled shot, the shuriken, the dash and the two axes.
#include "simulation/skills/QelSkills_Line.h"

#include "simulation/kernel/QelDelegateCenter.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelContext.h"
#include "simulation/state/QelUtility_Query.h"

namespace {

// Holds the damage, targeting and movement rules of four skills that work along a line. The shot
// scales its damage by the targets already passed, the shuriken passes a debuff on through its
// projectile, and the dash hides its unit from targeting while a skill of that unit exists. The
// axes take up most of the code: each frame UpdateState places both axes from the elapsed time,
// reports them as effect events, and gives their positions to TargetTakeDamage, which hits
// opponents between them. The skill's target list is the shared memory that tells which units were
// hit before.
QelBrainData_Skill& AsSkill(QelBrainData& brain) { return static_cast<QelBrainData_Skill&>(brain); }
eSide SideOf(const QelBrainData& brain) { return brain.m_ConstData->m_SpawnStruct.m_Side; }
const QelVector2& SpawnPosition(const QelBrainData_Skill& skill) { return skill.m_ConstData->m_SpawnStruct.m_Position; }

QelFloat CasterRadius(const QelBrainData_Unit& caster) {
    const TableSkillData* row = caster.SkillData();
    return row != nullptr ? QelFloat(row->Ref().Radius) : QelFloat();
}

}  // namespace

// ---- channelled shot ----------------------------------------------------------------------

void QelStateLogic_SkillIdle_PowerShot::DoDamage(QelBrainData_Skill& skill, QelBrainData_Unit& target) {
    QelFloat damage = QelSkill::DamageRoll(skill);
    const QelFloat keep = QelFloat(1.0f) - QelFloat(QelSkill::Row(skill).GetParamFloat("DamageReduce"));
    if (const auto& passed = skill.m_DynamicStruct.m_TargetBrainList) {
        // Each target already in the list takes off one more share. A roll of 100 with a
        // DamageReduce of 0.1 and two targets passed gives 100 * 0.9 * 0.9 = 81. The target is not
        // added here, and if it is already in the list it counts towards its own reduction.
        for (std::size_t i = 0; i < passed->size(); ++i) damage = damage * keep;
    }
    // This is the duration held in the skill's dynamic data, not the row's Duration, and it acts
    // as a plain factor: 81 at 0.5 becomes 40.5.
    damage = damage * skill.m_DynamicStruct.m_Duration;
    QelSkill::DealDamage(skill, target, damage);
}

// ---- shuriken -----------------------------------------------------------------------------

bool QelBrainLogic_Skill_ShurikenToss::ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) {
    return ShouldCastSkill_FindTarget(caster, info, true);
}

void QelBrainLogic_Unit_ShurikenToss::OnTargetDamagedByMe(QelBrainData_Unit& victim, const QelBrainConstData* shooter,
                                                          QelBrainData_Ammo* projectile) {
    CastDebuffWithBullet(&victim, shooter, projectile, eSkillId::ShurikenTossDebuff, true);
}

// ---- dash ---------------------------------------------------------------------------------

bool QelBrainLogic_Skill_WaveForm::ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) {
    return ShouldCastSkill_FindTargetPositionToDash(caster, info);
}

bool QelBrainLogic_Unit_WaveForm::CanBeTargeted(QelBrainData_Unit& target, const TableSkillData* skill) {
    if (!QelBrainLogic_Unit::CanBeTargeted(target, skill)) return false;
    // The unit cannot be targeted while its skill brain still resolves in the context. A null
    // result means no such skill is present, and the base class answer stands.
    return target.m_DynamicStruct.m_SkillBrain.Get(target.Context()) == nullptr;
}

// ---- axes ---------------------------------------------------------------------------------

bool QelBrainLogic_Skill_WildAxes::ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) {
    return ShouldCastSkill_FindTargetPosition(caster, info, CasterRadius(caster));
}

void QelStateLogic_SkillIdle_WildAxes::EnterState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::EnterState(brain);
    // The aim has to be set before the first update, because both the sideways offset and the
    // forward test read m_Direction.
    QelSkill::AimFromSpawn(AsSkill(brain));
}

bool QelStateLogic_SkillIdle_WildAxes::IsDamagedByAxeAlready(const QelBrainData_Skill& skill,
                                                             const QelBrainData_Unit& target) {
    // One list serves both axes and both halves of the flight, so a unit is hit at most once per
    // cast.
    return skill.m_DynamicStruct.ContainsTargetInList(&target);
}

void QelStateLogic_SkillIdle_WildAxes::SetDamagedByAxe(QelBrainData_Skill& skill, const QelBrainData_Unit& target) {
    skill.m_DynamicStruct.AddTargetToList(&target);
}

void QelStateLogic_SkillIdle_WildAxes::TargetTakeDamage(QelBrainData_Skill& skill, QelFloat radius,
                                                        const QelVector2& axe1, const QelVector2& axe2) {
    QelBrainData_Player* player = skill.PlayerBrain();
    if (player == nullptr) return;
    const QelVector2& s = SpawnPosition(skill);
    const QelVector2 a = axe1 - s;
    const QelVector2 b = axe2 - s;
    for (QelBrainData_Unit* unit : QelUtility::GetOpponentUnitsInRange(s, radius, *player, SideOf(skill))) {
        if (IsDamagedByAxeAlready(skill, *unit) || !QelSkill::Targetable(*unit, skill)) continue;
        const QelVector2 c = unit->m_DynamicStruct.m_Position - s;
        // The product is negative when the unit lies between the lines from the spawn point to the
        // two axes. With a = (4, 2) and b = (4, -2), a unit at (3, 0) gives 6 * -6 = -36 and is
        // hit, while (1, 3) gives -10 * -14 = 140 and is missed. The same sign also comes up
        // straight behind the spawn point, for example at (-3, 0), which the dot product rules
        // out.
        if (QelVector2::Cross(c, a) * QelVector2::Cross(c, b) < QelFloat() &&
            QelVector2::Dot(c, skill.m_DynamicStruct.m_Direction) > QelFloat()) {
            QelSkill::DealDamage(skill, *unit, QelSkill::DamageRoll(skill));
            QelAIBrainFactory::CreateBuffFromMainSkill(skill, eSkillId::WildAxesDebuff, unit, false);
            SetDamagedByAxe(skill, *unit);
        }
    }
}

void QelStateLogic_SkillIdle_WildAxes::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    QelDynamicBrainStruct_Skill& d = skill.m_DynamicStruct;
    const TableSkillStruct& row = QelSkill::Row(skill);
    const QelFloat duration(row.Duration);
    QelFloat t = QelSkill::StateTime(skill);
    const QelFloat half = duration / 2.0f;
    // Must run on the real elapsed time, before t is folded back below.
    if (QelSkill::EndAfter(skill, t, duration)) return;
    // Folds the return flight onto the way out: with a Duration of 2, t = 1.5 becomes 0.5, so k
    // rises from 0 to 1 and falls back to 0.
    if (t > half) t = duration - t;
    const QelFloat k = t / half;
    const QelVector2& s = SpawnPosition(skill);
    const QelVector2 centre = QelVector2::Lerp(s, d.m_TargetPosition, k);
    const QelFloat offset(row.GetParamFloat("LateralOffset"));
    const QelFloat bend = QelFloat::Abs(k - 0.5f) * 2.0f;
    // The sideways spread is a parabola over k: 0 at the spawn point, 0.75 at k = 0.25, 1 at k =
    // 0.5 and 0 again at the target. At both ends the axes meet, the two lines coincide and the
    // test between them hits nobody.
    const QelFloat w = QelFloat(1.0f) - bend * bend;
    const QelVector2 side = QelVector2::Perpendicular(d.m_Direction, true);
    const QelVector2 axe1 = centre + side * offset * w;
    const QelVector2 axe2 = centre - side * offset * w;
    if (QelContext* context = skill.Context()) {
        // The numbers 1 and 2 tell the axes apart for the receiver. Without a context only the
        // events are skipped; the damage below still runs.
        context->RaiseEvent(skill, QelDelegateCenter::Event::SkillFxUpdate, 1, axe1.x.i(), axe1.z.i());
        context->RaiseEvent(skill, QelDelegateCenter::Event::SkillFxUpdate, 2, axe2.x.i(), axe2.z.i());
    }
    // The reach follows k, so opponents farther out than the axes have flown are not hit yet. With
    // a Radius of 6 and k = 0.5 it is 3.
    TargetTakeDamage(skill, QelFloat::Lerp(QelFloat(), QelFloat(row.Radius), k), axe1, axe2);
}

QelFloat QelBrainLogic_Skill_WildAxesDebuff::GetBuffDamageTakenScale(const QelBrainData_Skill& skill,
                                                                     const QelBrainConstData* attacker,
                                                                     eQelDamageElementType damageType) {
    const std::shared_ptr<QelBrainConstData>& caster = skill.CasterConst();
    // Casters are compared by brain id. Damage from anyone else, or with no known attacker or
    // caster, gets a scale of 0, so only the axes' own caster gains from the debuff.
    if (attacker == nullptr || !caster || attacker->m_SpawnStruct.m_BrainId != caster->m_SpawnStruct.m_BrainId) {
        return QelFloat();
    }
    return QelBrainLogic_Skill_Buff::GetBuffDamageTakenScale(skill, attacker, damageType);
}
