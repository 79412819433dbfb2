// The throw, the poison and the punch.
#include "simulation/skills/QelSkills_Control.h"

#include "simulation/kernel/QelSingleton.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelContext.h"

namespace {

// Runs three skills that each bind to one opponent: a target search decides whether to cast, then
// the state code works on the unit that QelSkill::TargetUnit returns. The throw does its setup on
// entry (buff, landing cell, flight path) and leaves the damage to its per-frame update, which
// uses the skill's target list as a "has landed" mark. The poison has only a speed formula here,
// and the punch does everything on one fixed frame. The state methods first call their base class
// version, then cast the brain to a skill through this helper, which does no type check.
QelBrainData_Skill& AsSkill(QelBrainData& brain) { return static_cast<QelBrainData_Skill&>(brain); }

}  // namespace

// ---- throw --------------------------------------------------------------------------------

bool QelBrainLogic_Skill_Toss::ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) {
    return ShouldCastSkill_FindTarget(caster, info, true);
}

void QelStateLogic_SkillIdle_Toss::FindFarthestPoint(const QelMap& map, const QelBrainData_Unit& target, int& x,
                                                     int& z) {
    // The -1 pair stays in place when no cell qualifies, and EnterState tests x for it before
    // touching the path or the map.
    x = -1;
    z = -1;
    QelFloat best;
    for (int gx = 0; gx < map.SizeX(); ++gx) {
        for (int gz = 0; gz < map.SizeZ(); ++gz) {
            // Any value other than 0 marks a cell as taken; EnterState writes a brain id into the
            // landing cell for that reason.
            if (map.GetMapPoint(gx, gz) != 0) continue;
            const QelVector2 c(QelFloat(static_cast<float>(gx)) + 0.5f, QelFloat(static_cast<float>(gz)) + 0.5f);
            const QelFloat d2 = (c - target.m_DynamicStruct.m_Position).sqrMagnitude();
            // Squared distances are enough for ranking. With the target at (0.5, 0.5) on a free 8
            // by 8 map, cell (7, 7) has its centre at (7.5, 7.5) and wins with 49 + 49 = 98. If it
            // is taken, (6, 7) and (7, 6) tie at 85 and the strict test keeps (6, 7).
            if (best < d2) {
                best = d2;
                x = gx;
                z = gz;
            }
        }
    }
}

void QelStateLogic_SkillIdle_Toss::EnterState(QelBrainData& brain) {
    QelStateLogic_SkillIdle_Buff::EnterState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    QelBrainData_Unit* target = QelSkill::TargetUnit(skill);
    if (target == nullptr) return;
    // The buff goes on before the landing cell is looked for, so the target carries it even when
    // no cell is free and its path is left alone.
    target->AddBuff(&skill, false);
    QelBrainData_Player* player = skill.PlayerBrain();
    if (player == nullptr || !player->m_DynamicStruct.m_Map) return;
    QelMap& map = *player->m_DynamicStruct.m_Map;
    int x = -1, z = -1;
    FindFarthestPoint(map, *target, x, z);
    if (x < 0) return;
    QelDynamicBrainStruct_Unit& t = target->m_DynamicStruct;
    t.m_RunDuration = QelFloat(QelSkill::Row(skill).GetParamFloat("FlyDuration"));
    if (!t.m_Path) t.m_Path.emplace();
    // Old waypoints are dropped so that the landing cell is the only one left, and m_RunDuration
    // gives this move its flight time.
    t.m_Path->clear();
    t.m_Path->push_back(map.GridToArrayIndex(x, z));
    // Reserves the landing cell at the start of the flight, so a later search that reads the map
    // finds it taken.
    map.SetMapPoint(x, z, static_cast<int32_t>(target->BrainId()));
    QelBrainData_Unit* caster = QelSkill::Caster(skill);
    if (QelSkill::IsAlive(caster)) {
        caster->m_DynamicStruct.m_Direction =
            QelVector2(QelFloat(static_cast<float>(x)) + 0.5f, QelFloat(static_cast<float>(z)) + 0.5f) -
            caster->m_DynamicStruct.m_Position;
    }
}

void QelStateLogic_SkillIdle_Toss::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle_Buff::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    QelDynamicBrainStruct_Skill& d = skill.m_DynamicStruct;
    // A filled target list means the damage has been dealt, which limits it to once per throw.
    // While the target fails the checks below nothing is recorded, so the next frame tries again.
    if (d.m_TargetBrainList && !d.m_TargetBrainList->empty()) return;
    QelBrainData_Unit* target = QelSkill::TargetUnit(skill);
    if (!QelSkill::IsAlive(target) || !QelSkill::Targetable(*target, skill)) return;
    QelSkill::DealDamage(skill, *target, QelSkill::DamageRoll(skill));
    d.AddTargetToList(target);
}

// ---- poison -------------------------------------------------------------------------------

bool QelBrainLogic_Skill_ViperStrike::ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) {
    return ShouldCastSkill_FindTarget(caster, info, true);
}

QelFloat QelBrainLogic_Skill_ViperStrike::GetBuffSpeedScale(const QelBrainData_Skill& skill) {
    const TableSkillStruct& row = QelSkill::Row(skill);
    const QelFloat duration(row.Duration);
    const QelFloat start(row.GetParamFloat("SlowStart"));
    const QelFloat end(row.GetParamFloat("SlowEnd"));
    // With SlowStart 0.6, SlowEnd 0.2 and Duration 4, the value after 1 is 0.6 - 0.4 * 0.25 = 0.5.
    // Duration is the divisor and must not be 0.
    return QelFloat::Lerp(start, end, QelSkill::StateTime(skill) / duration);
}

// ---- punch --------------------------------------------------------------------------------

void QelBrainLogic_Skill_WalrusPunch::ConstructFSM(QelPureLogicAIStateMachine& machine) {
    TryAddState(machine, eQelAIState::Die, &QelSingleton<QelStateLogic_SkillDie_1s>::Instance());
    QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_WalrusPunch>::ConstructFSM(machine);
}

bool QelBrainLogic_Skill_WalrusPunch::ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) {
    return ShouldCastSkill_FindTarget(caster, info, true);
}

void QelStateLogic_SkillIdle_WalrusPunch::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle_Buff::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    // The exact comparison makes the punch land once, on frame 18. If the target is gone by then,
    // nothing happens, and later frames do not try again.
    if (QelSkill::StateFrames(skill) != 18) return;
    QelBrainData_Unit* target = QelSkill::TargetUnit(skill);
    if (target == nullptr) return;
    target->AddBuff(&skill, false);
    QelAIBrainFactory::CreateBuffFromMainSkill(skill, eSkillId::WalrusPunchDebuff, target, false);
    QelSkill::DealDamage(skill, *target, QelSkill::DamageRoll(skill));
}
