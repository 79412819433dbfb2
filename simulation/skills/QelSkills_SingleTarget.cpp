// The bolt and its debuff, the blade, the burrowing dash and the refresher item.
#include "simulation/skills/QelSkills_SingleTarget.h"

#include "simulation/kernel/QelDelegateCenter.h"
#include "simulation/kernel/QelSingleton.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelContext.h"
#include "simulation/state/QelFrameData.h"

namespace {

// Runs timed skill effects by polling: EnterState sets what must hold from the start, and
// UpdateState compares state time, state frames or the frame clock with a limit and then acts. The
// bolt and the blade choose a target when the cast is decided, fetch it again when they strike,
// and end themselves at that point. The refresher keeps running and watches its holder instead,
// while the dash leaves its movement to its base class and adds a debuff and a targeting rule.
// AsSkill casts without a check, so these states must run on skill brains.
QelBrainData_Skill& AsSkill(QelBrainData& brain) { return static_cast<QelBrainData_Skill&>(brain); }

}  // namespace

// ---- bolt ---------------------------------------------------------------------------------

bool QelBrainLogic_Skill_ChaosBolt::ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) {
    return ShouldCastSkill_FindTarget(caster, info, true);
}

void QelStateLogic_SkillIdle_ChaosBolt::EnterState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::EnterState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    QelAIBrainFactory::CreateBuffFromMainSkill(skill, eSkillId::ChaosBoltDebuff, QelSkill::TargetUnit(skill), false);
}

void QelStateLogic_SkillIdle_ChaosBolt::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    // Tested before the cast check, so a cast that stops in the very frame Duration is reached
    // still strikes. A target that has died by then takes no damage, but the skill ends all the
    // same.
    if (QelSkill::StateTime(skill) >= QelFloat(QelSkill::Row(skill).Duration)) {
        QelBrainData_Unit* target = QelSkill::TargetUnit(skill);
        if (QelSkill::IsAlive(target)) QelSkill::DealDamage(skill, *target, QelSkill::DamageRoll(skill));
        QelSkill::End(skill);
        return;
    }
    // Until Duration is reached, a caster that stopped casting ends the bolt without damage; the
    // debuff was already given on entry.
    if (QelBrainLogic_Unit::IsCastingSkill(QelSkill::Caster(skill))) return;
    QelSkill::End(skill);
}

void QelBrainLogic_Unit_ChaosBolt::OnTargetDamagedByMe(QelBrainData_Unit& victim, const QelBrainConstData* shooter,
                                                       QelBrainData_Ammo* projectile) {
    CastDebuffWithBullet(&victim, shooter, projectile, eSkillId::ChaosBoltDebuff, false);
}

void QelStateLogic_SkillIdle_ChaosBoltDebuff::EnterState(QelBrainData& brain) {
    QelStateLogic_SkillIdle_Buff::EnterState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    const TableSkillStruct& row = QelSkill::Row(skill);
    // Set after the base EnterState, so the drawn length replaces whatever the base may have
    // stored.
    skill.m_DynamicStruct.m_Duration = QelSkill::Generator(skill).Float(QelFloat(row.GetParamFloat("DurationMin")),
                                                                        QelFloat(row.GetParamFloat("DurationMax")));
}

// ---- blade --------------------------------------------------------------------------------

void QelBrainLogic_Skill_LagunaBlade::ConstructFSM(QelPureLogicAIStateMachine& machine) {
    TryAddState(machine, eQelAIState::Die, &QelSingleton<QelStateLogic_SkillDie_1s>::Instance());
    QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_LagunaBlade>::ConstructFSM(machine);
}

bool QelBrainLogic_Skill_LagunaBlade::ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) {
    return ShouldCastSkill_FindTarget(caster, info, true);
}

void QelStateLogic_SkillIdle_LagunaBlade::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    // Equality gives a single strike, in frame ten. Unlike the bolt, this method does not look at
    // whether the caster still casts.
    if (QelSkill::StateFrames(skill) != 10) return;
    // The strike below still works through the skill, so End must leave the brain usable for the
    // rest of this call.
    QelSkill::End(skill);
    QelBrainData_Unit* target = QelSkill::TargetUnit(skill);
    if (QelSkill::IsAlive(target)) QelSkill::DealDamage(skill, *target, QelSkill::DamageRoll(skill));
}

// ---- burrowing dash -----------------------------------------------------------------------

void QelStateLogic_SkillIdle_BurrowStrike::OnTargetDamage(QelBrainData_Skill& skill, QelBrainData_Unit& unit) {
    QelAIBrainFactory::CreateBuffFromMainSkill(skill, eSkillId::BurrowStrikeDebuff, &unit, false);
}

bool QelBrainLogic_Skill_BurrowStrike::ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) {
    return ShouldCastSkill_FindTargetPositionToDash(caster, info);
}

bool QelBrainLogic_Unit_BurrowStrike::CanBeTargeted(QelBrainData_Unit& target, const TableSkillData* skill) {
    if (!QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_ExitWithSkill::CanBeTargeted(target, skill)) return false;
    // The skill argument plays no part here, so plain attacks are refused as well while the brain
    // resolves.
    return target.m_DynamicStruct.m_SkillBrain.Get(target.Context()) == nullptr;
}

// ---- refresher item -----------------------------------------------------------------------

void QelStateLogic_SkillIdle_ItemRefresh::EnterState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::EnterState(brain);
    // Here m_Duration holds the time of the last refresh, not a length. A negative value means
    // none yet, so the first cast is refreshed without waiting for CD.
    AsSkill(brain).m_DynamicStruct.m_Duration = QelFloat(-1.0f);
}

void QelStateLogic_SkillIdle_ItemRefresh::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    QelContext* context = skill.Context();
    if (context == nullptr) return;
    QelDynamicBrainStruct_Skill& d = skill.m_DynamicStruct;
    const QelFloat now = context->CurrentFrame().Time();
    // With a CD of 6, a refresh at 12.0 blocks others until 18.0.
    if (d.m_Duration > QelFloat() && now - d.m_Duration < QelFloat(QelSkill::Row(skill).CD)) return;
    QelBrainData_Unit* holder = QelSkill::TargetUnit(skill);
    if (holder == nullptr) return;
    // A last skill time under 0.1 s old shows that the holder has just cast. Moving it to -1000
    // puts that cast far in the past, which also keeps the next update from taking it for a new
    // one.
    if (now - holder->m_DynamicStruct.m_LastSkillTime < QelFloat(0.1f)) {
        holder->m_DynamicStruct.m_LastSkillTime = QelFloat(-1000.0f);
        d.m_Duration = now;
        context->RaiseEvent(*holder, QelDelegateCenter::Event::PlayFX, std::any(),
                            static_cast<int64_t>(eSkillId::ItemRefresh), 0, 0);
    }
}
