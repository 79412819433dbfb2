// The mana-burning hit, the bouncing glaive, the marksman's buff, the refraction shield and the
// orb aura.
#include "simulation/skills/QelSkills_Passive.h"

#include <any>

#include "config/ConfigLibInterface.h"
#include "simulation/kernel/QelDebug.h"
#include "simulation/kernel/QelDelegateCenter.h"
#include "simulation/kernel/QelSingleton.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelBrainData_Ammo.h"
#include "simulation/state/QelContext.h"

namespace {

// Changes ordinary attacks, evasion and buff values through callbacks on units and skill brains.
// The mana burn and the glaive keep no state of their own here: they read their table row when a
// hit lands and adjust mana, health or damage on the spot. The refraction and orb skills keep
// their state in the skill brain's direction vector, where x and z serve as counters or flags, not
// as a heading. For refraction, entering the state fills the counters, unit callbacks spend them,
// buff getters read them and the state update ends the skill. For the orb, the update sets flags
// that its two getters turn into bonuses or penalties.
QelBrainData_Skill& AsSkill(QelBrainData& brain) { return static_cast<QelBrainData_Skill&>(brain); }
eSide SideOf(const QelBrainData& brain) { return brain.m_ConstData->m_SpawnStruct.m_Side; }

// Signals that a counter has changed, so call it after the new value is stored. Without a context
// it does nothing.
void RaiseFx(QelBrainData_Skill& skill) {
    if (QelContext* context = skill.Context()) context->RaiseEvent(skill, QelDelegateCenter::Event::SkillFxUpdate, 0, 0, 0);
}

// The result can be null, and both refraction callbacks check for that before they touch a
// counter.
QelBrainData_Skill* SkillBrainOf(const QelBrainData_Unit& unit) {
    return QelBrainCast<QelBrainData_Skill>(unit.m_DynamicStruct.m_SkillBrain.Get(unit.Context()));
}

}  // namespace

// ---- mana-burning hit ---------------------------------------------------------------------

void QelBrainLogic_Unit_ManaBreak::OnTargetDamagedByMe(QelBrainData_Unit& target, const QelBrainConstData* attacker,
                                                       QelBrainData_Ammo*) {
    // A victim already at zero health loses no mana, and without an attacker there is no unit row
    // to read the skill from.
    if (target.Hp() <= QelFloat() || attacker == nullptr) return;
    // The pointer form of any_cast yields null on a type mismatch instead of throwing. The stored
    // value is itself a pointer, which is why both levels are checked next.
    const auto* unitRow = std::any_cast<const TableUnit::TableUnitData*>(&attacker->m_InputStruct.m_ConfigData);
    if (unitRow == nullptr || *unitRow == nullptr) return;
    const TableSkillData* row =
        ConfigLibInterface::Instance().GetSkillData((*unitRow)->Ref().m_SkillId, (*unitRow)->Ref().m_Level);
    if (row == nullptr) return;
    const QelFloat before = target.Mp();
    target.SetMp(QelFloat::Max(QelFloat(), before - QelFloat(row->Ref().GetParamFloat("ManaReduce"))));
    // Measures what really left the pool, so the health loss follows the clamped amount. With 30
    // mana, ManaReduce 40 and HpReduce 0.5, mana stops at 0, burned is 30 and the victim loses 15
    // health.
    const QelFloat burned = before - target.Mp();
    // An empty mana pool ends the hit here, with neither extra damage nor an effect event.
    if (burned <= QelFloat() || target.Hp() <= QelFloat()) return;
    target.SetHp(target.Hp() - burned * row->Ref().GetParamFloat("HpReduce"), attacker);
    if (QelContext* context = target.Context()) {
        // The any holds a pointer to the attacker's constant data, so a receiver has to cast to
        // exactly that pointer type.
        context->RaiseEvent(target, QelDelegateCenter::Event::PlayFX, std::any(attacker),
                            static_cast<int64_t>(eSkillId::ManaBreak), 0, 0);
    }
}

// ---- bouncing glaive ----------------------------------------------------------------------

void QelBrainLogic_Unit_MoonGlaive::Shoot(QelBrainData_Unit& unit, int hitCount) {
    QelAIBrainFactory::CreateBullet(unit, hitCount, unit.SkillData());
}

// The base class runs first because the reduction below multiplies the damage it leaves in the
// reference parameter. The projectile must be present, since both the skill level and the list of
// units hit come from it.
void QelBrainLogic_Unit_MoonGlaive::GetAtkDamage(QelBrainData_Unit& victim, const QelBrainConstData& shooter,
                                                 QelBrainData_Ammo* projectile, int hitCount, QelFloat& damage,
                                                 eQelDamageElementType& type) {
    QelBrainLogic_Unit_SkillPassive::GetAtkDamage(victim, shooter, projectile, hitCount, damage, type);
    QelDebug::Assert(projectile != nullptr, "");
    const QelSpawnStruct& spawn = projectile->m_ConstData->m_SpawnStruct;
    QelDebug::Assert(spawn.m_IdInMyClass == static_cast<int32_t>(eSkillId::MoonGlaive), "");
    // The level is the one the projectile was spawned with, not one looked up on the shooter at
    // impact.
    const TableSkillData* row = ConfigLibInterface::Instance().GetSkillData(eSkillId::MoonGlaive, spawn.m_Level);
    QelDebug::Assert(row != nullptr, "");
    const QelFloat keep = QelFloat(1.0f) - QelFloat(row->Ref().GetParamFloat("DmgReduce"));
    const auto& hit = projectile->m_DynamicStruct.m_TargetBrainList;
    if (!hit) return;
    // Reductions compound instead of adding up. With damage 100, DmgReduce 0.4 and two units in
    // the list, the result is 100 * 0.6 * 0.6 = 36; with no list or an empty one it stays 100.
    for (std::size_t i = 0; i < hit->size(); ++i) damage = damage * keep;
}

// ---- marksman's self buff -----------------------------------------------------------------

bool QelBrainLogic_Skill_Marksmanship::ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) {
    // Cleared before the buff check, so a refusal leaves no earlier target in info.
    info.Clear();
    if (caster.m_DynamicStruct.ContainsBuff(caster.Context(), eSkillId::Marksmanship)) return false;
    info.SetTargetUnit(&caster);
    return true;
}

// ---- shield of evasions and empowered attacks ---------------------------------------------

void QelBrainLogic_Skill_Refraction::SetCountShield(QelBrainData_Skill& skill, int32_t count) {
    // The count goes through float into a QelFloat, and the getter rounds down to get the whole
    // number back. Nothing else may use the direction of this skill brain as a vector.
    skill.m_DynamicStruct.m_Direction.x = QelFloat(static_cast<float>(count));
}
int32_t QelBrainLogic_Skill_Refraction::GetCountShield(const QelBrainData_Skill& skill) {
    return QelFloat::RoundDown(skill.m_DynamicStruct.m_Direction.x);
}
void QelBrainLogic_Skill_Refraction::SetCountAtk(QelBrainData_Skill& skill, int32_t count) {
    skill.m_DynamicStruct.m_Direction.z = QelFloat(static_cast<float>(count));
}
int32_t QelBrainLogic_Skill_Refraction::GetCountAtk(const QelBrainData_Skill& skill) {
    return QelFloat::RoundDown(skill.m_DynamicStruct.m_Direction.z);
}

// The Die state is put in before the base class builds its part of the machine; keep that order.
void QelBrainLogic_Skill_Refraction::ConstructFSM(QelPureLogicAIStateMachine& machine) {
    TryAddState(machine, eQelAIState::Die, &QelSingleton<QelStateLogic_SkillDie_1s>::Instance());
    QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_Refraction>::ConstructFSM(machine);
}

// The count is read at each query, so the bonus drops to zero as soon as the last attack is spent,
// even while the buff stays on the unit for its remaining shields.
QelFloat QelBrainLogic_Skill_Refraction::GetBuffDamageScale(const QelBrainData_Skill& skill) {
    return GetCountAtk(skill) > 0 ? QelSkillBuffLogic::GetBuffDamageScale(skill) : QelFloat();
}

QelFloat QelBrainLogic_Skill_Refraction::GetBuffEvasionRate(const QelBrainData_Skill& skill, const QelBrainData_Unit&) {
    return GetCountShield(skill) > 0 ? QelFloat(1.0f) : QelFloat();
}

// Info stays cleared on success too: no target is passed on, because entering the state finds the
// caster itself and makes it the target.
bool QelBrainLogic_Skill_Refraction::ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) {
    info.Clear();
    return caster.Hp() > QelFloat() && !caster.m_DynamicStruct.ContainsBuff(caster.Context(), eSkillId::Refraction);
}

// Both counters start at the row's Count and are filled before the buff is attached, so the
// getters already see full charges once the caster carries it. If the caster has no brain in the
// current frame, the counters are set but no buff or target is.
void QelStateLogic_SkillIdle_Refraction::EnterState(QelBrainData& brain) {
    QelStateLogic_SkillIdle_Buff::EnterState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    const int32_t count = QelSkill::Row(skill).GetParamInt("Count");
    QelBrainLogic_Skill_Refraction::SetCountShield(skill, count);
    QelBrainLogic_Skill_Refraction::SetCountAtk(skill, count);
    const std::shared_ptr<QelBrainConstData>& casterConst = skill.CasterConst();
    QelBrainData* casterBrain = casterConst ? casterConst->CurrentFrameBrainData() : nullptr;
    if (casterBrain == nullptr) return;
    auto* caster = QelBrainCast<QelBrainData_Unit>(casterBrain);
    QelDebug::Assert(caster != nullptr, "refraction cast by a brain that is not a unit");
    caster->AddBuff(&skill, false);
    skill.m_DynamicStruct.m_TargetBrain.Set(caster);
}

void QelStateLogic_SkillIdle_Refraction::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle_Buff::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    // One spent counter is not enough to end the skill: with 0 shields and 2 attacks left it goes
    // on, and the damage scale still applies.
    if (QelBrainLogic_Skill_Refraction::GetCountShield(skill) == 0 && QelBrainLogic_Skill_Refraction::GetCountAtk(skill) == 0) {
        QelSkill::End(skill);
    }
}

// Here target is the unit that evaded, so the charge comes off its own skill brain.
void QelBrainLogic_Unit_Refraction::OnEvasion(QelBrainData_Unit& target, const QelBrainConstData*, QelBrainData_Ammo*) {
    QelBrainData_Skill* skill = SkillBrainOf(target);
    if (skill == nullptr) return;
    QelBrainLogic_Skill_Refraction::SetCountShield(*skill, QelBrainLogic_Skill_Refraction::GetCountShield(*skill) - 1);
    RaiseFx(*skill);
}

// The counter belongs to the attacker, not to the victim, so the attacker's constant data is first
// resolved to its brain in the current frame.
void QelBrainLogic_Unit_Refraction::OnTargetDamagedByMe(QelBrainData_Unit&, const QelBrainConstData* attacker,
                                                        QelBrainData_Ammo*) {
    if (attacker == nullptr) return;
    auto* unit = QelBrainCast<QelBrainData_Unit>(attacker->CurrentFrameBrainData());
    if (unit == nullptr) return;
    QelBrainData_Skill* skill = SkillBrainOf(*unit);
    if (skill == nullptr) return;
    QelBrainLogic_Skill_Refraction::SetCountAtk(*skill, QelBrainLogic_Skill_Refraction::GetCountAtk(*skill) - 1);
    RaiseFx(*skill);
}

// ---- orb aura -----------------------------------------------------------------------------

namespace {

// Readers test these flags for non-zero only; the sign carries no further meaning in the getters.
const QelFloat& AllyFlag(const QelBrainData_Skill& skill) { return skill.m_DynamicStruct.m_Direction.x; }
const QelFloat& EnemyFlag(const QelBrainData_Skill& skill) { return skill.m_DynamicStruct.m_Direction.z; }

}  // namespace

const TableItemData* QelBrainLogic_Skill_OrbAura::getItemData(const QelBrainData_Skill& skill) {
    return ConfigLibInterface::Instance().GetItemData(QelSkill::Row(skill).GetParamInt("ItemId"));
}

// Decides anew on each update whether this orb affects its carrier, and stores the answer in the
// flags for the getters. The caster is the holder of the orb and the target is the unit carrying
// the buff.
void QelBrainLogic_Skill_OrbAura::DoUpdate(QelBrainData& brain) {
    QelBrainLogic::DoUpdate(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    // In the first frame of a state neither the flags nor the two units are examined.
    if (QelSkill::StateFrames(skill) == 1) return;
    QelBrainData_Unit* holder = QelSkill::Caster(skill);
    QelBrainData_Unit* unit = QelSkill::TargetUnit(skill);
    // The aura needs both ends alive; losing either one sends the skill to its Die state.
    if (!QelSkill::IsAlive(holder) || !QelSkill::IsAlive(unit)) {
        QelBrainLogicExtension::EndTaskAndPushNew(skill, eQelAIState::Die, QelAITaskPriority::Highest);
        return;
    }
    QelVector2& flags = skill.m_DynamicStruct.m_Direction;
    const QelVector2 d = unit->m_DynamicStruct.m_Position - holder->m_DynamicStruct.m_Position;
    const QelFloat radius(QelSkill::Row(skill).Radius);
    // Each axis is tested alone and the edge counts as inside. With Radius 5, an offset of (4, 4)
    // is in range although its length is about 5.7.
    if (QelFloat::Abs(d.x) > radius || QelFloat::Abs(d.z) > radius) {
        flags.x = QelFloat();
        flags.z = QelFloat();
        return;
    }
    // Keeps several orbs from stacking on one carrier. The first orb to raise its flag makes the
    // others hold theirs at zero; when it goes out of range and clears the flag, another can take
    // over on its next update. Ally and opponent flags are tracked apart, so one orb of each kind
    // can work at once.
    bool otherAlly = false;
    bool otherEnemy = false;
    if (const auto& list = unit->m_DynamicStruct.m_BuffList) {
        QelContext* context = skill.Context();
        for (const QelBrainInfo& entry : *list) {
            auto* other = QelBrainCast<QelBrainData_Skill>(entry.Get(context));
            if (other == nullptr || other == &skill ||
                other->m_ConstData->m_SpawnStruct.m_IdInMyClass != static_cast<int32_t>(eSkillId::ItemOrbAura)) {
                continue;
            }
            otherAlly = otherAlly || AllyFlag(*other) != QelFloat();
            otherEnemy = otherEnemy || EnemyFlag(*other) != QelFloat();
        }
    }
    if (SideOf(*holder) == SideOf(*unit)) {
        flags.x = otherAlly ? QelFloat() : QelFloat(1.0f);
    } else {
        flags.z = otherEnemy ? QelFloat() : QelFloat(-1.0f);
    }
}

// With neither flag raised, or no item row, the ordinary buff value of the skill applies, whereas
// the resistance getter below falls back to zero.
QelFloat QelBrainLogic_Skill_OrbAura::GetBuffSpeedScale(const QelBrainData_Skill& skill) {
    const TableItemData* item = getItemData(skill);
    if (item != nullptr && AllyFlag(skill) != QelFloat()) return QelFloat(item->Ref().AtkSpeed);
    if (item != nullptr && EnemyFlag(skill) != QelFloat()) return -QelFloat(item->Ref().ReduceAtkSpeed);
    return QelSkillBuffLogic::GetBuffSpeedScale(skill);
}

QelFloat QelBrainLogic_Skill_OrbAura::GetBuffPhysicResistAmount(const QelBrainData_Skill& skill,
                                                                const QelBrainData_Unit&) {
    const TableItemData* item = getItemData(skill);
    if (item == nullptr) return QelFloat();
    if (AllyFlag(skill) != QelFloat()) return QelFloat(item->Ref().PhyResist);
    if (EnemyFlag(skill) != QelFloat()) return -QelFloat(item->Ref().ReducePhyResist);
    return QelFloat();
}
