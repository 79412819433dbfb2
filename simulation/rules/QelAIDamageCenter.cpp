// Damage resolution: hit test (evasion and miss, or the spell shield), attacker and victim
// synergies, items, buffs, resistance and block, the Demon bonus, returned damage, hit points, mana,
// life steal, the attacker's on-hit hook, and death.
#include "simulation/rules/QelAIDamageCenter.h"

#include <string>

#include "config/ConfigLibInterface.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelDebug.h"
#include "simulation/kernel/QelDelegateCenter.h"
#include "simulation/rules/QelBrainLogic_Unit.h"
#include "simulation/rules/QelDamageCenterLog.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelBrainData_Ammo.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Skill.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelContext.h"

namespace {

using Log = QelDamageCenterLog;

// Resolves one hit on a unit from the hit test to death. Modifiers from synergies, items and buffs
// are gathered first, then folded into a raw amount d and, after resistance and block, into the
// real damage that drives hit points, mana, life steal and returned damage. Random draws come from
// generators stored with the players, the victim's for evasion, miss and mana, the attacker's for
// synergies, so the number and order of draws are part of the result. Both the victim and an
// attacker hurt by returned damage end in CheckVictimDead.
QelAIRandom& RandomOf(const QelBrainData_Unit& unit) {
    QelBrainData_Player* player = unit.PlayerBrain();
    QelDebug::Assert(player != nullptr, [&] { return "unit " + std::to_string(unit.BrainId()) + " has no player"; });
    return player->m_DynamicStruct.m_QelAIRandom;
}

const TableUnit::TableUnitStruct& RowOf(const QelBrainData_Unit& unit) {
    const TableUnit::TableUnitData* row = unit.TableConfig();
    QelDebug::Assert(row != nullptr, [&] { return "unit " + std::to_string(unit.BrainId()) + " has no unit row"; });
    return row->Ref();
}

// Looks at the unit's own row, not at the synergy tier, so it also holds when the player has no
// active tier for that spec.
bool ListsSpec(const TableUnit::TableUnitStruct& row, eUnitSpec spec) {
    for (eUnitSpec s : row.UnitSpec()) {
        if (s == spec) return true;
    }
    return false;
}

// The values of tier t of a synergy; the tables must provide them for every active tier.
const std::vector<float>& TierParams(eUnitSpec spec, int tier) {
    const TableSynergyData* row = ConfigLibInterface::Instance().GetSynergyData(spec);
    QelDebug::Assert(row != nullptr && static_cast<std::size_t>(tier) <= row->Ref().m_SynergyParas.size(),
                     [&] { return "synergy " + std::to_string(static_cast<int>(spec)) + " has no values for tier " +
                         std::to_string(tier); });
    // Tiers count from 1 and the lists from 0, so tier 2 reads index 1. Callers must pass 1 or
    // more; TakeDamage skips lower tiers before it gets here.
    return row->Ref().m_SynergyParas[static_cast<std::size_t>(tier - 1)];
}

QelFloat FirstParam(eUnitSpec spec, int tier) {
    const std::vector<float>& p = TierParams(spec, tier);
    QelDebug::Assert(!p.empty(), [&] { return "synergy " + std::to_string(static_cast<int>(spec)) + " tier " + std::to_string(tier) +
                                     " has an empty value list"; });
    return QelFloat(p[0]);
}

// A Die task that is still waiting counts as dying as well. Without that, a second hit before the
// state changes would push the task, count the kill and raise the event again.
bool IsDying(const QelBrainData& brain) {
    const eQelAIState state = brain.m_StaticStruct.m_InfoStruct.m_StateName;
    return state == eQelAIState::Die || state == eQelAIState::Disappear ||
           brain.m_StaticStruct.m_WaitingTaskStruct.m_TaskName == eQelAIState::Die;
}

}  // namespace

// A null skill means a basic attack, which decides many of the branches below. The attacker may be
// null, and projectile is just passed on to the log and the hooks.
void QelAIDamageCenter::TakeDamage(QelBrainData_Unit& victim, const TableSkillData* skill, QelFloat damage,
                                   eQelDamageElementType element, QelBrainData_Ammo* projectile,
                                   const QelBrainConstData* attacker) {
    QelContext& context = *victim.Context();
    const bool log = Log::Active(victim);
    QelBrainData_Unit* attackerUnit = nullptr;
    if (attacker != nullptr) {
        // The constant data can be present without a brain in the current frame. attackerUnit then
        // stays null and the attacker's synergies, items, buffs and mana are skipped, while SetHp,
        // the on-hit hook and the death check still receive attacker.
        if (QelBrainData* brain = attacker->CurrentFrameBrainData()) {
            attackerUnit = QelBrainCast<QelBrainData_Unit>(brain);
            QelDebug::Assert(attackerUnit != nullptr, "TakeDamage: the attacker is not a unit");
        }
    }
    if (log) Log::StartDamage(victim, skill, damage, element, projectile, attacker);

    auto* victimLogic = QelBrainLogic::As<QelUnitTargetLogic>(victim.UnitLogic());
    // A unit without such logic counts as targetable. Leaving here comes before any random draw,
    // so a refused hit does not touch the generators.
    if (victimLogic != nullptr && !victimLogic->CanBeTargeted(victim, skill)) {
        if (log) Log::CantBeTargeted();
        return;
    }
    QelAIRandom& victimRandom = RandomOf(victim);
    const QelContext::GachaInfo* gacha = context.m_GachaInfo ? &*context.m_GachaInfo : nullptr;

    // Hit test.
    if (skill == nullptr) {
        // Just basic attacks can be evaded or miss. A rate of 0.25 avoids the hit for draws from 0
        // up to and including 0.25.
        const QelFloat evasion = victim.GetBuffEvasionRate();
        if (log) Log::Evasion(evasion);
        if (evasion >= victimRandom.Float(QelFloat(), QelFloat(1.0f))) {
            if (log) Log::EvasionTriggered();
            if (QelBrainLogic_Unit* logic = QelBrainLogic_Unit::Of(victim)) logic->OnEvasion(victim, attacker, projectile);
            return;
        }
        if (attackerUnit != nullptr) {
            QelFloat miss = attackerUnit->GetBuffMissRate();
            if (gacha != nullptr && gacha->m_GachaWinner &&
                *gacha->m_GachaWinner == attackerUnit->m_ConstData->m_SpawnStruct.m_Side) {
                // An attacker on the winning side has its miss rate set to zero, but the draw
                // below is still made, so the victim's generator is used equally often either way.
                miss = QelFloat();
            }
            if (log) Log::Miss(miss);
            if (miss >= victimRandom.Float(QelFloat(), QelFloat(1.0f))) {
                if (log) Log::MissTriggered();
                return;
            }
        }
    } else if (victim.TryUseSpellShield()) {
        // A shielded skill ends here, before damage, mana, hooks or events.
        return;
    }

    // Attacker synergies.
    QelFloat critScale(1.0f);
    // Neutral start values: a scale of 1 and a steal of 0 leave the formulas below unchanged when
    // there is no attacker unit, no owner or no active tier.
    QelFloat synergyLifeSteal;
    int demonHunterTier = 0;
    if (log) Log::StartAttackerSynergy();
    QelBrainData_Player* attackerOwner = attackerUnit ? attackerUnit->Owner() : nullptr;
    if (attackerUnit != nullptr && attackerOwner != nullptr) {
        QelAIRandom& attackerRandom = RandomOf(*attackerUnit);
        for (eUnitSpec spec : RowOf(*attackerUnit).UnitSpec()) {
            // Tiers come from the owner, whereas the generator and the board used below come from
            // PlayerBrain.
            const int tier = attackerOwner->GetSynergyTier(spec);
            if (tier < 1) continue;
            switch (spec) {
                case eUnitSpec::Assassin: {
                    const std::vector<float>& p = TierParams(spec, tier);
                    // Needs two values, chance and scale. With fewer, the chance is 0 and the
                    // scale 1, so the hit stays uncritical, though the draw is still made. With
                    // {0.3, 2}, a draw of 0.3 or less doubles the damage.
                    const QelFloat chance = p.size() >= 2 ? QelFloat(p[0]) : QelFloat();
                    const QelFloat scale = p.size() >= 2 ? QelFloat(p[1]) : QelFloat(1.0f);
                    if (chance >= attackerRandom.Float(QelFloat(), QelFloat(1.0f))) critScale = scale;
                    break;
                }
                case eUnitSpec::Warlock: synergyLifeSteal = FirstParam(spec, tier); break;
                case eUnitSpec::Voodoo: {
                    const QelFloat chance = FirstParam(spec, tier);
                    if (chance >= attackerRandom.Float(QelFloat(), QelFloat(1.0f))) {
                        QelBrainData_Player* board = attackerUnit->PlayerBrain();
                        if (board != nullptr) {
                            // The buff targets the victim but carries the attacker's side. It is
                            // created before damage is worked out, so a hit that is later blocked
                            // down to 0 still applies it.
                            QelAIBrainFactory::CreateSynergyBuffBrain(*board, eUnitSpec::Voodoo, tier,
                                                                      attackerUnit->m_ConstData->m_SpawnStruct.m_Side,
                                                                      &victim);
                        }
                    }
                    break;
                }
                // Has no effect in this loop; the tier is kept for the Demon bonus further down.
                case eUnitSpec::DemonHunter: demonHunterTier = tier; break;
                default: break;
            }
            if (log) Log::AttackerSynergy(spec, critScale, synergyLifeSteal);
        }
    }

    // Victim synergies: the Templar guard on this unit.
    QelFloat synergyPhysical;
    QelFloat synergyMagical;
    if (log) Log::StartVictimSynergy();
    QelBrainData_Player* victimOwner = victim.Owner();
    if (victimOwner != nullptr) {
        for (eUnitSpec spec : RowOf(victim).UnitSpec()) {
            if (victimOwner->GetSynergyTier(spec) < 1) continue;
            if (spec == eUnitSpec::Templar) {
                // Searches the skills of the current frame for guards on this victim. A guard
                // counts when its row is TemplarHolyProtect, its direction has a z above zero and
                // its target is this very unit. Several guards add up, which is why the handler
                // always continues.
                context.CurrentFrame().IterateAllBrain_AIType(eQelAIType::Skill, [&](QelBrainData& brain) {
                    auto* guard = QelBrainCast<QelBrainData_Skill>(&brain);
                    const TableSkillData* row = guard ? guard->TableConfig() : nullptr;
                    if (row != nullptr && row->Ref().SkillId == eSkillId::TemplarHolyProtect &&
                        guard->m_DynamicStruct.m_Direction.z > QelFloat() &&
                        guard->m_DynamicStruct.m_TargetBrain.Get(&context) == &victim) {
                        synergyPhysical = synergyPhysical + QelFloat(row->Ref().GetParamFloat("PhyResist"));
                        synergyMagical = synergyMagical + QelFloat(row->Ref().GetParamFloat("MagResist"));
                    }
                    return QelFrameData::eBrainHandlerReturnValue::Continue;
                });
            }
            if (log) Log::VictimSynergy(spec, synergyPhysical, synergyMagical);
        }
    }

    // Attacker items.
    QelFloat itemLifeSteal;
    QelFloat reducePhysical;
    QelFloat reduceMagical;
    QelFloat attackerManaRate;
    if (log) Log::StartAttackerItem();
    if (attackerUnit != nullptr) {
        if (skill == nullptr) {
            // Added to the base damage before any scale, so critical hits and buffs multiply it
            // too. Skills get neither this power nor the item life steal, but they do use the
            // resistance reduction and mana rate below.
            damage = damage + attackerUnit->GetAllItemsValByEffect(eItemEffect::AtkPhyPower);
            itemLifeSteal = attackerUnit->GetAllItemsValByEffect(eItemEffect::LifeSteal);
        }
        reducePhysical = attackerUnit->GetAllItemsValByEffect(eItemEffect::ReducePhyResist);
        reduceMagical = attackerUnit->GetAllItemsValByEffect(eItemEffect::ReduceMagResist);
        attackerManaRate = attackerUnit->GetAllItemsValByEffect(eItemEffect::MpSpdAtk);
    }
    if (log) Log::AttackerItem(reducePhysical, reduceMagical, attackerManaRate, itemLifeSteal);

    // Victim items.
    if (log) Log::StartVictimItem();
    const QelFloat itemPhysical = victim.GetAllItemsValByEffect(eItemEffect::PhysicResist);
    const QelFloat itemMagical = victim.GetAllItemsValByEffect(eItemEffect::MagicResist);
    const QelFloat victimManaRate = victim.GetAllItemsValByEffect(eItemEffect::MpSpdDmg);
    const bool physicalAttack = skill == nullptr && element == eQelDamageElementType::Physical;
    QelFloat block;
    QelFloat itemReturn;
    // Block and returned damage answer physical basic attacks alone; for other hits both stay 0
    // and drop out of the formulas.
    if (physicalAttack) {
        block = victim.GetAllItemsValByEffect(eItemEffect::BlockDmg);
        itemReturn = victim.GetAllItemsValByEffect(eItemEffect::ReturnDmg);
    }
    if (log) Log::VictimItem(itemPhysical, itemMagical, victimManaRate, block, itemReturn);

    // Buffs and damage.
    QelFloat buffScale(1.0f);
    QelFloat buffBonus;
    // Fills both values by reference; without an attacker unit they remain 1 and 0.
    if (attackerUnit != nullptr) attackerUnit->GetBuffDamage(buffScale, buffBonus);
    const QelFloat takenScale = victim.GetBuffDamageTakenScale(attacker, element);
    // The flat bonus comes after the attacker's scales but before the victim's. With damage 100,
    // critical 2, buff scale 1.5, bonus 10 and taken scale 0.5: (100 * 2 * 1.5 + 10) * 0.5 = 155.
    const QelFloat d = ((damage * critScale) * buffScale + buffBonus) * takenScale;
    if (log) Log::Damage(d, damage, buffScale, buffBonus, critScale, takenScale);

    // Resistance and real damage.
    const TableUnit::TableUnitStruct& victimRow = RowOf(victim);
    const eSide victimSide = victim.m_ConstData->m_SpawnStruct.m_Side;
    // A victim on the winning side uses the best resistances stored with the result in place of
    // those in its own row.
    const bool gachaBest = gacha != nullptr && gacha->m_GachaWinner && *gacha->m_GachaWinner == victimSide;
    // Remains 0 for an element that is neither physical nor magical, so such damage passes
    // unreduced.
    QelFloat resist;
    if (element == eQelDamageElementType::Physical) {
        const QelFloat base = gachaBest ? gacha->m_BestPhysicResist : QelFloat(victimRow.m_PhysicResist);
        const QelFloat buff = victim.GetBuffPhysicResistAmount();
        resist = base + buff + synergyPhysical + itemPhysical - reducePhysical;
        if (log) Log::PhyBlock(resist, base, buff, synergyPhysical, itemPhysical, reducePhysical);
    } else if (element == eQelDamageElementType::Magical) {
        const QelFloat base = gachaBest ? gacha->m_BestMagicResist : QelFloat(victimRow.m_MagicResist);
        const QelFloat buff = victim.GetBuffMagicResistAmount();
        resist = base + buff + synergyMagical + itemMagical - reduceMagical;
        if (log) Log::MagBlock(resist, base, buff, synergyMagical, itemMagical, reduceMagical);
    }
    // Just the upper end is limited. Reduction by the attacker's items can push the sum below
    // zero, and -0.1 then raises the damage to 1.1 * d.
    resist = QelFloat::Min(resist, QelConstants::MAX_DAMAGE_BLOCK);
    // Block is taken off after resistance, and the result stops at 0 so a hit cannot heal. With d
    // = 155, resistance 0.4 and block 13: 93 - 13 = 80.
    QelFloat real = QelFloat::Max(QelFloat(), (QelFloat(1.0f) - resist) * d - block);
    if (log) Log::RealDamage(real, d, resist, QelConstants::MAX_DAMAGE_BLOCK, block);

    // Demon bonus and returned damage.
    if (attackerUnit != nullptr) {
        if (skill == nullptr && ListsSpec(RowOf(*attackerUnit), eUnitSpec::Demon)) {
            // The tier was set from the attacker's own specs, so this needs a Demon that also
            // lists DemonHunter, with that synergy at tier 2. Otherwise the owner must have a
            // Demon count of exactly 1 and the victim's owner no DemonHunter tier.
            bool bonus = demonHunterTier == 2;
            if (!bonus && attackerOwner != nullptr && attackerOwner->GetSpecNum(eUnitSpec::Demon) == 1) {
                bonus = victimOwner == nullptr || victimOwner->GetSynergyTier(eUnitSpec::DemonHunter) == 0;
            }
            if (bonus) {
                const QelFloat old = real;
                // Half of d, not of the reduced damage, so resistance and block do not lessen the
                // bonus: 80 + 155 * 0.5 = 157.5.
                real = real + d * 0.5f;
                if (log) Log::Demon(real, old, d);
            }
        }
        if (physicalAttack && itemReturn > QelFloat() && real > QelFloat()) {
            const QelFloat returned = QelFloat::Max(real * itemReturn, QelFloat());
            // Read before the loss, so an attacker that had no hit points left is not put through
            // the death check again.
            const bool wasAlive = attackerUnit->Hp() > QelFloat();
            // Set directly rather than through TakeDamage, so returned damage is not evaded,
            // reduced or returned once more. The victim is named as its source and, if the
            // attacker dies, as the killer.
            attackerUnit->SetHp(attackerUnit->Hp() - returned, victim.m_ConstData.get());
            if (wasAlive) CheckVictimDead(context, *attackerUnit, victim.m_ConstData.get());
            if (log) Log::ReturnDamage(real, itemReturn, returned);
        }
    }

    // Hit points.
    const QelFloat oldHp = victim.Hp();
    victim.SetHp(oldHp - real, attacker);
    // Raised for every skill hit that gets this far, and for a basic attack when the combined
    // scale is above 1: a critical 2 with a buff scale of 0.5 gives 1 and raises nothing. The
    // amount travels as a raw fixed-point integer.
    if (skill != nullptr || critScale * buffScale > QelFloat(1.0f)) {
        context.RaiseEvent(victim, QelDelegateCenter::Event::CriticalDamage, std::any(), real.i(), 0, 0);
    }
    if (log) Log::NewHp(victim.Hp(), oldHp, real);

    // Victim mana.
    if (victim.Hp() > QelFloat()) {
        const QelFloat rate(victimRow.m_MPSpdDmg);
        const QelFloat cap(victimRow.m_MPDmgMax);
        // The cap applies before the random factor and the item rate, so the final gain can exceed
        // it: cap 10, draw 0.9 and item rate 0.5 give 10 * 0.9 * 1.5 = 13.5.
        QelFloat gain = QelFloat::Min(real * rate, cap);
        const QelFloat draw = victimRandom.Float(QelFloat(0.5f), QelFloat(1.0f));
        gain = gain * draw * (victimManaRate + QelFloat(1.0f));
        const QelFloat oldMp = victim.Mp();
        victim.SetMp(oldMp + gain);
        if (log) Log::VictimMp(victim.Mp(), oldMp, real, rate, victimManaRate, gain, cap, draw);
    }

    // Attacker mana and life steal.
    if (attackerUnit != nullptr) {
        const TableUnit::TableUnitStruct& attackerRow = RowOf(*attackerUnit);
        const QelFloat rate(attackerRow.m_MPSpdAtk);
        const QelFloat cap(attackerRow.m_MpAtkMax);
        // Unlike the victim's gain, the item rate sits inside the cap and there is no random
        // factor, so the cap is a firm upper limit.
        const QelFloat gain = QelFloat::Min(real * rate * (attackerManaRate + QelFloat(1.0f)), cap);
        const QelFloat oldMp = attackerUnit->Mp();
        attackerUnit->SetMp(oldMp + gain);
        if (log) Log::AttackerMp(attackerUnit->Mp(), oldMp, real, rate, attackerManaRate, gain, cap);
        // Returned damage may have killed the attacker just above. It still gets its mana, but
        // life steal must not lift a dying unit back above zero.
        if (attackerUnit->Hp() > QelFloat()) {
            // Both shares add up and apply to the real damage: 0.1 + 0.15 of 80 heals 20. For a
            // skill just the synergy share can be non-zero.
            const QelFloat steal = synergyLifeSteal + itemLifeSteal;
            if (steal > QelFloat()) {
                const QelFloat old = attackerUnit->Hp();
                attackerUnit->SetHp(old + real * steal, attackerUnit->m_ConstData.get());
                if (log) Log::LifeSteal(attackerUnit->Hp(), old, real, synergyLifeSteal, itemLifeSteal);
            }
        }
    }

    if (attacker != nullptr) {
        // Called with the constant data, so it also runs when the attacker has no brain in the
        // current frame. It comes before the death check, so this hit has not yet given the victim
        // its Die task.
        if (QelBrainLogic_Unit* logic = QelBrainLogic_Unit::Of(*attacker)) logic->OnTargetDamagedByMe(victim, attacker, projectile);
    }
    CheckVictimDead(context, victim, attacker);
}

// Does nothing while hit points remain or death is already under way, so it can follow any loss of
// hit points. The killer may be null.
void QelAIDamageCenter::CheckVictimDead(QelContext& context, QelBrainData_Unit& unit, const QelBrainConstData* killer) {
    if (unit.Hp() > QelFloat() || IsDying(unit)) return;
    QelBrainLogicExtension::EndTaskAndPushNew(unit, eQelAIState::Die, QelAITaskPriority::Die);
    const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(&context);
    const TableUnit::TableUnitData* row = unit.TableConfig();
    // Counts a kill when the level is neutral, the unit is on the enemy side and its row id lies
    // above NEUTRAL_ID. A missing level or row just skips the count; the unit dies all the same.
    if (level != nullptr && level->m_DynamicStruct.m_IsNeutral && unit.m_ConstData->m_SpawnStruct.m_Side == eSide::Enemy &&
        row != nullptr && row->Ref().m_Id > QelConstants::NEUTRAL_ID) {
        if (QelBrainData_Player* player = unit.PlayerBrain()) ++player->m_DynamicStruct.m_KilledNeutralNum;
    }
    // Without a killer no Destroy event is raised, since the event identifies the killer by its AI
    // type and its id within that class.
    if (killer != nullptr) {
        context.RaiseEvent(unit, QelDelegateCenter::Event::Destroy, std::any(),
                           static_cast<int64_t>(killer->m_SpawnStruct.m_TypeAI), killer->m_SpawnStruct.m_IdInMyClass, 0);
    }
}
