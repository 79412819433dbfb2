// The mana aura, the attack-speed passive, the timed buffs, the taunt and the timed debuffs.
#include "simulation/skills/QelSkills_AuraBuff.h"

#include <algorithm>

#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelDebug.h"
#include "simulation/kernel/QelDelegateCenter.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelContext.h"
#include "simulation/state/QelUtility_Query.h"

namespace {

using Event = QelDelegateCenter::Event;

// Applies skills by hanging skill brains on units. The timed buffs, the debuffs and the taunt
// attach themselves with AddBuff in EnterState, and UpdateState repeats what has to be renewed,
// such as attack step scale, mana or healing. The logic classes decide whether to cast and how
// strong a buff is for its holder, reading the skill's table row at each use. Two skills keep
// state in m_TargetBrainList: the attack-speed passive uses its length as a hit counter, the taunt
// stores pairs of unit and former target. Code that writes and code that reads that list must
// agree on its layout.
QelBrainData_Skill& AsSkill(QelBrainData& brain) { return static_cast<QelBrainData_Skill&>(brain); }

eSide SideOf(const QelBrainData& brain) { return brain.m_ConstData->m_SpawnStruct.m_Side; }

void RaiseFx(QelBrainData_Skill& skill, QelBrainData* object) {
    if (QelContext* context = skill.Context()) {
        context->RaiseEvent(skill, Event::SkillFxUpdate, std::any(object), 0, 0, 0);
    }
}

// Sets the step-time scale of a unit's attack when it differs.
void ScaleAttackSteps(QelBrainData_Unit& unit, QelFloat scale) {
    // The scale lives in the state struct of whatever state the unit is in, so it is written only
    // during Atk; otherwise another state's steps would be stretched too.
    if (unit.m_StaticStruct.m_InfoStruct.m_StateName != eQelAIState::Atk) return;
    QelFloat& current = unit.m_StaticStruct.m_StateStruct.m_AIStepTimeScale;
    if (current != scale) current = scale;
}

// The buff puts itself on its target when the target lives.
void PutOnTarget(QelBrainData_Skill& skill) {
    QelBrainData_Unit* target = QelSkill::TargetUnit(skill);
    if (QelSkill::IsAlive(target)) target->AddBuff(&skill, false);
}

}  // namespace

// ---- mana aura ----------------------------------------------------------------------------

void QelStateLogic_SkillIdle_ArcaneAura::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    // The aura has no duration of its own here: it lasts exactly as long as its caster lives.
    if (!QelSkill::IsAlive(QelSkill::Caster(skill))) {
        QelSkill::End(skill);
        return;
    }
    // Mana is paid out in pulses, one every 20 frames, and the gain below is sized for that
    // interval. Change both numbers together or the rate per second shifts.
    if (QelSkill::StateFrames(skill) % 20 != 0) return;
    QelBrainData_Player* player = skill.PlayerBrain();
    if (player == nullptr) return;
    const float perSecond = QelSkill::Row(skill).GetParamFloat("ManaPerSecond");
    // Seconds per tick times rate times the 20 frames of a pulse. With a tick of 0.05 s, for
    // example, and ManaPerSecond 3, each pulse gives 0.05 * 3 * 20 = 3 mana.
    const QelFloat gain = (QelConstants::TICK_TIME_INTERVAL_QELFLOAT * perSecond) * 20.0f;
    // Goes to the whole side wherever its units stand; no radius is tested.
    for (QelBrainData_Unit* unit : QelUtility::GetAllAllyUnits(*player, SideOf(skill))) {
        unit->SetMp(unit->Mp() + gain);
    }
}

void QelBrainLogic_Unit_ArcaneAura::OnBattleStart(QelBrainData_Unit& unit) { QelAIBrainFactory::CreateSkillBrain(unit); }

// ---- attack speed on one victim -----------------------------------------------------------

QelFloat QelBrainLogic_Skill_Fervor::GetBuffSpeedScale(const QelBrainData_Skill& skill) {
    const auto& list = skill.m_DynamicStruct.m_TargetBrainList;
    if (!list || list->empty()) return QelFloat();
    // The list may hold more hits than count, because the cap is applied here and not when hits
    // are recorded. With BuffSpeedScale 0.1 and StackMax 4, three entries give 0.3 and six give
    // 0.4.
    const int32_t stacks = std::min(QelSkill::Row(skill).GetParamInt("StackMax"), static_cast<int32_t>(list->size()));
    return QelFloat(QelSkill::Row(skill).BuffSpeedScale) * static_cast<float>(stacks);
}

void QelStateLogic_SkillIdle_Fervor::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    QelBrainData_Unit* caster = QelSkill::Caster(skill);
    if (!QelSkill::IsAlive(caster)) {
        QelSkill::End(skill);
        return;
    }
    if (caster->m_StaticStruct.m_InfoStruct.m_StateName == eQelAIState::Atk) {
        // The bonus is added to 1, so an empty hit list yields the normal scale of 1.0 and undoes
        // an earlier speed-up after the victim changes.
        const QelFloat s = QelFloat(1.0f) + QelSkillBuffLogic::Of(skill.SkillLogic()).GetBuffSpeedScale(skill);
        ScaleAttackSteps(*caster, s);
    }
    RaiseFx(skill, caster);
}

void QelStateLogic_UnitInit_Fervor::EnterState(QelBrainData& brain) {
    QelStateLogic_Init::EnterState(brain);
    auto& unit = static_cast<QelBrainData_Unit&>(brain);
    QelBrainData_Skill* passive = QelAIBrainFactory::CreateSkillBrain(unit);
    // OnTargetDamagedByMe finds the passive through m_SkillBrain, so it has to be stored here
    // before the unit lands its first hit.
    unit.m_DynamicStruct.m_SkillBrain.Set(passive);
    unit.AddBuff(passive, false);
}

void QelBrainLogic_Unit_Fervor::ConstructFSM(QelPureLogicAIStateMachine& machine) {
    // The unit's own Init goes in ahead of the states the base class registers.
    TryAddState(machine, eQelAIState::Init, &QelSingleton<QelStateLogic_UnitInit_Fervor>::Instance());
    QelBrainLogic_Unit_SkillPassive::ConstructFSM(machine);
}

void QelBrainLogic_Unit_Fervor::OnTargetDamagedByMe(QelBrainData_Unit& victim, const QelBrainConstData* shooter,
                                                    QelBrainData_Ammo*) {
    if (shooter == nullptr) return;
    // The shooter arrives as constant data; the hit counter sits on the live unit's passive, so
    // the current frame's brain is looked up first and a dead shooter counts nothing.
    auto* unit = QelBrainCast<QelBrainData_Unit>(shooter->CurrentFrameBrainData());
    if (!QelSkill::IsAlive(unit)) return;
    auto* passive = QelBrainCast<QelBrainData_Skill>(unit->m_DynamicStruct.m_SkillBrain.Get(unit->Context()));
    QelDebug::Assert(passive != nullptr, "");
    auto& list = passive->m_DynamicStruct.m_TargetBrainList;
    if (!list) list.emplace();
    // Comparing with the last entry is enough, since the list holds hits on one victim at a time.
    // Hits on A, A, A and then B leave only B's entry, and going back to A starts again from one.
    if (!list->empty() && static_cast<int64_t>(list->back().BrainId()) != victim.BrainId()) list->clear();
    passive->m_DynamicStruct.AddTargetToList(&victim);
}

// ---- timed buffs --------------------------------------------------------------------------

void QelStateLogic_SkillIdle_Bloodlust::EnterState(QelBrainData& brain) {
    QelStateLogic_SkillIdle_Buff::EnterState(brain);
    PutOnTarget(AsSkill(brain));
}

void QelStateLogic_SkillIdle_Bloodlust::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle_Buff::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    QelBrainData_Unit* target = QelSkill::TargetUnit(skill);
    // Without a target there is nobody to speed up and no effect to report.
    if (target == nullptr) return;
    // Repeated on each update because the target may not be attacking when the buff lands, and
    // ScaleAttackSteps ignores units outside Atk. A BuffSpeedScale of 0.3 sets the scale to 1.3.
    ScaleAttackSteps(*target, QelFloat(1.0f) + QelFloat(QelSkill::Row(skill).BuffSpeedScale));
    RaiseFx(skill, target);
}

bool QelBrainLogic_Skill_Bloodlust::ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) {
    // The last argument picks the side: false searches among allies, while the debuffs further
    // down pass true to search among opponents.
    return ShouldCastSkill_FindTarget(caster, info, false);
}

void QelStateLogic_SkillIdle_ChemicalRage::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle_Bloodlust::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    // One heal per 5 frames; the factor 5 in the amount below must match this interval.
    if (QelSkill::StateFrames(skill) % 5 != 0) return;
    QelBrainData_Unit* caster = QelSkill::Caster(skill);
    if (!QelSkill::IsAlive(caster)) return;
    const QelFloat heal =
        (QelFloat(QelSkill::Row(skill).GetParamFloat("HpRecover")) * 5.0f) * QelConstants::TICK_TIME_INTERVAL_QELFLOAT;
    // Capped at the maximum, so a heal of 5 on a caster missing 2 health restores only 2.
    caster->SetHp(QelFloat::Min(caster->GetMaxHp(), caster->Hp() + heal), caster->m_ConstData.get());
}

bool QelBrainLogic_Skill_ChemicalRage::ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) {
    info.Clear();
    // info is already cleared at this point, so a refusal leaves no stale target behind.
    if (caster.m_DynamicStruct.ContainsBuff(caster.Context(), eSkillId::ChemicalRage)) return false;
    info.SetTargetUnit(&caster);
    return true;
}

// ---- taunt --------------------------------------------------------------------------------

void QelStateLogic_SkillIdle_BerserkersCall::EnterState(QelBrainData& brain) {
    QelStateLogic_SkillIdle_Buff::EnterState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    QelBrainData_Unit* caster = QelSkill::Caster(skill);
    if (!QelSkill::IsAlive(caster)) return;
    QelDynamicBrainStruct_Skill& d = skill.m_DynamicStruct;
    // One skill brain is put on both the caster and the taunted units. GetBuffMute and
    // GetBuffPhysicResistAmount tell them apart by comparing the holder's side with the skill's.
    caster->AddBuff(&skill, false);
    d.m_TargetBrain.Set(caster);
    QelBrainData_Player* player = skill.PlayerBrain();
    if (player == nullptr) return;
    QelContext* context = skill.Context();
    const QelVector2& centre = skill.m_ConstData->m_SpawnStruct.m_Position;
    for (QelBrainData_Unit* unit : QelUtility::GetOpponentUnitsInRange(centre, QelFloat(QelSkill::Row(skill).Radius),
                                                                       *player, SideOf(skill))) {
        if (!QelSkill::Targetable(*unit, skill)) continue;
        d.AddTargetToList(unit);
        // Each taunted unit takes two slots: itself, then the target it had. This must run before
        // the next line overwrites that target, and ExitState depends on the pairing.
        d.AddTargetToList(unit->m_DynamicStruct.m_TargetBrain.Get(context));
        unit->m_DynamicStruct.m_TargetBrain.Set(caster);
        // Ends the task the unit was busy with, so that it starts over from Idle with the caster
        // as its target.
        QelBrainLogicExtension::EndTaskAndPushNew(*unit, eQelAIState::Idle, QelAITaskPriority::Idle);
        unit->m_DynamicStruct.m_Direction = centre - unit->m_DynamicStruct.m_Position;
        unit->AddBuff(&skill, false);
    }
}

void QelStateLogic_SkillIdle_BerserkersCall::ExitState(QelBrainData& brain) {
    QelStateLogic_SkillIdle_Buff::ExitState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    const auto& list = skill.m_DynamicStruct.m_TargetBrainList;
    if (!list) return;
    QelContext* context = skill.Context();
    const int64_t casterId = skill.CasterConst() ? skill.CasterConst()->m_SpawnStruct.m_BrainId : 0;
    // Walks the pairs written by EnterState; testing i + 1 keeps the read of the second slot
    // inside the list.
    for (std::size_t i = 0; i + 1 < list->size(); i += 2) {
        auto* unit = QelBrainCast<QelBrainData_Unit>((*list)[i].Get(context));
        auto* previous = QelBrainCast<QelBrainData_Unit>((*list)[i + 1].Get(context));
        // Only living units with a living former target are turned back. For the list A, X, B,
        // caster, A returns to X while B, which was on the caster before the taunt, is left alone.
        if (!QelSkill::IsAlive(unit) || !QelSkill::IsAlive(previous) || previous->BrainId() == casterId) continue;
        unit->m_DynamicStruct.m_TargetBrain.Set(previous);
        QelBrainLogicExtension::EndTaskAndPushNew(*unit, eQelAIState::Idle, QelAITaskPriority::Idle);
    }
}

bool QelBrainLogic_Skill_BerserkersCall::GetBuffMute(const QelBrainData_Skill& skill, const QelBrainData_Unit& holder) {
    return SideOf(holder) != SideOf(skill);
}

QelFloat QelBrainLogic_Skill_BerserkersCall::GetBuffPhysicResistAmount(const QelBrainData_Skill& skill,
                                                                       const QelBrainData_Unit& holder) {
    // Opponents hold this same buff, so they must get zero here or the taunt would also toughen
    // its victims.
    return SideOf(holder) == SideOf(skill) ? QelFloat(QelSkill::Row(skill).BuffPhysicResist) : QelFloat();
}

// ---- timed debuffs on one opponent --------------------------------------------------------

void QelStateLogic_SkillIdle_CorrosiveHaze::EnterState(QelBrainData& brain) {
    // The base state runs first; attaching to the target is all this state adds.
    QelStateLogic_SkillIdle_Buff::EnterState(brain);
    PutOnTarget(AsSkill(brain));
}

bool QelBrainLogic_Skill_CorrosiveHaze::ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) {
    return ShouldCastSkill_FindTarget(caster, info, true);
}

void QelStateLogic_SkillIdle_Hex::EnterState(QelBrainData& brain) {
    QelStateLogic_SkillIdle_Buff::EnterState(brain);
    PutOnTarget(AsSkill(brain));
}

bool QelBrainLogic_Skill_Hex::ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) {
    return ShouldCastSkill_FindTarget(caster, info, true);
}
