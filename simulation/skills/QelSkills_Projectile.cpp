// The aimed shot, the bouncing frost, the homing missiles and the chain lightning.
#include "simulation/skills/QelSkills_Projectile.h"

#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelDelegateCenter.h"
#include "simulation/kernel/QelSingleton.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelContext.h"
#include "simulation/state/QelFrameData.h"

namespace {

using ExitWithSkill = QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_ExitWithSkill;

// Drives skills that strike from a distance, either through bullets or by timing hits inside a
// skill brain. The aimed shot waits out its cast and then creates a bullet, while the aimed shot
// and the frost add their debuffs from the unit's damage callback. The missile skill releases
// child skill brains at three set times, and each child carries its target and a flight time after
// which it deals damage. The chain lightning stays one brain that moves its target from victim to
// victim, keeping its progress in the skill's dynamic data.
QelBrainData_Skill& AsSkill(QelBrainData& brain) { return static_cast<QelBrainData_Skill&>(brain); }
eSide SideOf(const QelBrainData& brain) { return brain.m_ConstData->m_SpawnStruct.m_Side; }

QelFloat FrameTime(const QelBrainData& brain) {
    const QelContext* context = brain.Context();
    return context != nullptr ? context->CurrentFrame().Time() : QelFloat();
}

}  // namespace

// ---- aimed shot ---------------------------------------------------------------------------

bool QelBrainLogic_Skill_Assassinate::ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) {
    return ShouldCastSkill_FindTarget(caster, info, true);
}

// Until the row's Duration has passed, the skill lives only as long as the caster keeps casting.
// The time is tested first, so in the frame where Duration is reached the shot goes off without
// asking whether the caster is still casting.
void QelStateLogic_SkillIdle_Assassinate::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    QelBrainData_Unit* caster = QelSkill::Caster(skill);
    if (QelSkill::StateTime(skill) >= QelFloat(QelSkill::Row(skill).Duration)) {
        QelBrainData_Unit* target = QelSkill::TargetUnit(skill);
        if (QelSkill::IsAlive(target) && caster != nullptr) {
            // Mana is emptied only when the bullet is really created; an interrupted cast or a
            // dead target leaves it untouched here.
            caster->SetMp(QelFloat());
            QelAIBrainFactory::CreateBullet(*caster, target, 0, skill.TableConfig());
        }
        QelSkill::End(skill);
        return;
    }
    if (caster != nullptr && QelBrainLogic_Unit::IsCastingSkill(caster)) return;
    QelSkill::End(skill);
}

void QelBrainLogic_Unit_Assassinate::OnTargetDamagedByMe(QelBrainData_Unit& victim, const QelBrainConstData* shooter,
                                                         QelBrainData_Ammo* projectile) {
    CastDebuffWithBullet(&victim, shooter, projectile, eSkillId::AssassinateDebuff, false);
}

// ---- bouncing frost -----------------------------------------------------------------------

bool QelBrainLogic_Skill_ChainFrost::ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) {
    return ShouldCastSkill_FindTarget(caster, info, true);
}

void QelBrainLogic_Unit_ChainFrost::OnTargetDamagedByMe(QelBrainData_Unit& victim, const QelBrainConstData* shooter,
                                                        QelBrainData_Ammo* projectile) {
    CastDebuffWithBullet(&victim, shooter, projectile, eSkillId::ChainFrostDebuff, true);
}

// ---- homing missiles ----------------------------------------------------------------------

bool QelBrainLogic_Skill_HeatSeekingMissile::ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) {
    return ShouldCastSkill_FindTarget(caster, info, true);
}

namespace {

// Launches one missile at a target chosen at this moment, so the three launches of one cast may go
// to different units. If the caster is dead or no target is found, this launch is skipped and the
// later ones still get their turn.
void ShootMissile(QelBrainData_Skill& skill) {
    QelBrainData_Unit* caster = QelSkill::Caster(skill);
    if (!QelSkill::IsAlive(caster)) return;
    // The caster's own target is dropped before the search and is not restored here.
    caster->m_DynamicStruct.m_TargetBrain.Set(nullptr);
    SkillTargetInfo info;
    // Reuses the targeting rule of the cast itself, so a change to that rule also changes where
    // the missiles go.
    auto* logic = QelBrainLogic::As<QelSkillCastLogic>(skill.SkillLogic());
    if (logic == nullptr || !logic->ShouldCastSkill(*caster, info)) return;
    QelBrainData_Unit* target = QelBrainCast<QelBrainData_Unit>(info.m_TargetUnit.Get(skill.Context()));
    QelBrainData_Player* player = skill.PlayerBrain();
    if (target == nullptr || player == nullptr) return;
    const QelSpawnStruct& spawn = skill.m_ConstData->m_SpawnStruct;
    // Level, position and side come from the parent skill's spawn data, so the missile starts
    // where the skill was spawned even if the caster has moved since.
    QelBrainData_Skill* missile = QelAIBrainFactory::CreateSkillBrain(
        skill.CasterConst(), *player, eSkillId::HeatSeekingMissileBullet, spawn.m_Level, spawn.m_Position, spawn.m_Side);
    if (missile == nullptr) return;
    const QelFloat speed(QelSkill::Row(*missile).GetParamFloat("Speed"));
    // Flight time is fixed at launch from the distance at that moment: 12 units at Speed 6 give 2.
    // Later movement of the target neither delays nor hastens the hit. Speed comes from the
    // missile's own row and must not be zero.
    missile->m_DynamicStruct.m_Duration = (target->m_DynamicStruct.m_Position - spawn.m_Position).magnitude() / speed;
    missile->m_DynamicStruct.m_TargetBrain.Set(target);
}

}  // namespace

void QelStateLogic_SkillIdle_HeatSeekingMissile::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    const TableSkillStruct& row = QelSkill::Row(skill);
    const QelFloat t = QelSkill::StateTime(skill);
    const QelFloat p = t - QelConstants::TICK_TIME_INTERVAL_QELFLOAT;
    const QelFloat t1(row.GetParamFloat("Time1"));
    const QelFloat t2(row.GetParamFloat("Time2"));
    const QelFloat t3(row.GetParamFloat("Time3"));
    // Compares this tick with the previous one so that a launch happens just in the tick that
    // crosses its time. With a tick of 0.1 and Time1 0.25, the tick at 0.3 fires (previous 0.2)
    // and the one at 0.4 does not (previous 0.3). Two times crossed in the same tick give one
    // missile.
    if ((t >= t1 && p < t1) || (t >= t2 && p < t2) || (t >= t3 && p < t3)) {
        ShootMissile(skill);
    } else if (t > t3) {
        // Reached on a tick after the last launch, not on the launch tick itself. Time3 has to be
        // the latest of the three, since passing it ends the skill.
        QelSkill::End(skill);
    }
}

void QelBrainLogic_Skill_HeatSeekingMissileBullet::ConstructFSM(QelPureLogicAIStateMachine& machine) {
    TryAddState(machine, eQelAIState::Die, &QelSingleton<QelStateLogic_SkillDie_1s>::Instance());
    QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_HeatSeekingMissileBullet>::ConstructFSM(machine);
}

// No bullet is moved here: the hit is the moment when the state time reaches the stored flight
// time.
void QelStateLogic_SkillIdle_HeatSeekingMissileBullet::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    if (QelSkill::StateTime(skill) < skill.m_DynamicStruct.m_Duration) return;
    QelBrainData_Unit* target = QelSkill::TargetUnit(skill);
    // The target is judged again on arrival. If it has died or can't be targeted by then, the
    // missile ends without damage and doesn't look for another unit.
    if (QelSkill::IsAlive(target) && QelSkill::Targetable(*target, skill)) {
        QelSkill::DealDamage(skill, *target, QelSkill::DamageRoll(skill));
    }
    QelSkill::End(skill);
}

// ---- chain lightning ----------------------------------------------------------------------

void QelStateLogic_SkillIdle_ElecBolt::EnterState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::EnterState(brain);
    // Direction.x counts the jumps made so far. It is written with ScaledSet and read with i(), so
    // keep the two as a pair.
    AsSkill(brain).m_DynamicStruct.m_Direction.x.ScaledSet(0);
}

void QelStateLogic_SkillIdle_ElecBolt::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    QelDynamicBrainStruct_Skill& d = skill.m_DynamicStruct;
    const TableSkillStruct& row = QelSkill::Row(skill);
    const QelFloat now = FrameTime(skill);
    // In this skill m_Duration holds the frame time of the last strike, and the row's CD is the
    // gap between strikes. With CD 0.25 and a strike at 10.0, the next one comes in the first
    // frame at 10.25 or later.
    if (now - d.m_Duration < QelFloat(row.CD)) return;
    QelBrainData_Unit* victim = QelSkill::TargetUnit(skill);
    // A victim that dies during the wait ends the whole chain; no replacement is sought.
    if (!QelSkill::IsAlive(victim)) {
        QelBrainLogicExtension::EndTaskAndPushNew(skill, eQelAIState::Die, QelAITaskPriority::Highest);
        return;
    }
    QelBrainLogic_Unit::TakeDamage(*victim, skill.CasterConst().get(), skill.TableConfig(), nullptr, row.DamageType,
                                   QelFloat(200.0f), 0);
    // Recorded before the search below, which skips units in this list, so the chain can't return
    // to a unit it has struck.
    d.AddTargetToList(victim);
    d.m_Duration = now;
    const int64_t hops = d.m_Direction.x.i();
    // Count is the total number of strikes, the first included. With Count 3 the test sees 1, 2
    // and 3, and ends the chain after the third strike; a Count of 1 or less still gives one.
    if (hops + 1 >= row.GetParamInt("Count")) {
        QelBrainLogicExtension::EndTaskAndPushNew(skill, eQelAIState::Die, QelAITaskPriority::Highest);
        return;
    }
    d.m_Direction.x.ScaledSet(hops + 1);
    // The next victim: the first settled unit in ascending id of the same board and side within
    // Radius (strictly), alive and not hit yet.
    QelContext* context = skill.Context();
    const QelFloat reach(row.Radius);
    // Board, side and position are read after the damage without checking health again, so a
    // victim killed by this strike still passes the lightning on.
    const int32_t board = victim->m_DynamicStruct.m_PlayerBrain.BrainId();
    const eSide side = SideOf(*victim);
    const QelVector2 from = victim->m_DynamicStruct.m_Position;
    QelBrainData_Unit* next = nullptr;
    context->CurrentFrame().IterateAllBrain_AIType(eQelAIType::Unit, [&](QelBrainData& brain) {
        auto* unit = QelBrainCast<QelBrainData_Unit>(&brain);
        if (unit == nullptr || unit == victim || unit->Hp() <= QelFloat()) return QelFrameData::eBrainHandlerReturnValue::Continue;
        if (unit->m_DynamicStruct.m_PlayerBrain.BrainId() != board || SideOf(*unit) != side ||
            d.ContainsTargetInList(unit)) {
            return QelFrameData::eBrainHandlerReturnValue::Continue;
        }
        if ((unit->m_DynamicStruct.m_Position - from).sqrMagnitude() >= reach * reach) {
            return QelFrameData::eBrainHandlerReturnValue::Continue;
        }
        // The first match is taken, not the nearest, so the iteration order decides between
        // several units in reach.
        next = unit;
        return QelFrameData::eBrainHandlerReturnValue::Break;
    });
    if (next != nullptr) {
        // The new victim isn't hit at once: the strike time stored above makes it wait for the
        // full gap.
        d.m_TargetBrain.Set(next);
        return;
    }
    QelBrainLogicExtension::EndTaskAndPushNew(skill, eQelAIState::Die, QelAITaskPriority::Highest);
    if (context != nullptr) {
        // The event carries a pointer to the skill's own list of struck units, not a copy.
        context->RaiseEvent(*victim, QelDelegateCenter::Event::PlayFX, std::any(&*d.m_TargetBrainList),
                            static_cast<int64_t>(eSkillId::ItemElectricityBolt), 0, 0);
    }
}
