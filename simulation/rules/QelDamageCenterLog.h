// The step-by-step account of a damage resolution, with every intermediate value and its formula,
// for tuning and debugging. Off unless a host installs the text builder; then only hits on units
// of the player brain with id 1 are written, and each resolution's text goes to the log hook.
#pragma once

#include <optional>
#include <string>

#include "config/ConfigEnums.h"
#include "config/TableSkill.h"
#include "simulation/kernel/QelFloat.h"

class QelBrainConstData;
class QelBrainData_Ammo;
class QelBrainData_Unit;

class QelDamageCenterLog {
public:
    // The text builder, shared by every context of the process; empty means no log.
    static inline std::optional<std::string> sb;

    // Hands the text to the log hook and empties the builder (also an empty text).
    static void Output();
    // A resolution on this victim is logged.
    static bool Active(const QelBrainData_Unit& victim);

    static void StartDamage(const QelBrainData_Unit& victim, const TableSkillData* skill, QelFloat damage,
                            eQelDamageElementType element, const QelBrainData_Ammo* projectile,
                            const QelBrainConstData* attacker);
    static void CantBeTargeted();
    static void Evasion(QelFloat rate);
    static void EvasionTriggered();
    static void Miss(QelFloat rate);
    static void MissTriggered();
    static void StartAttackerSynergy();
    static void AttackerSynergy(eUnitSpec spec, QelFloat critScale, QelFloat lifeSteal);
    static void StartVictimSynergy();
    static void VictimSynergy(eUnitSpec spec, QelFloat physical, QelFloat magical);
    static void StartAttackerItem();
    static void AttackerItem(QelFloat physicalReduction, QelFloat magicalReduction, QelFloat manaRate, QelFloat lifeSteal);
    static void StartVictimItem();
    static void VictimItem(QelFloat physical, QelFloat magical, QelFloat manaRate, QelFloat block, QelFloat returned);
    static void Damage(QelFloat d, QelFloat damage, QelFloat buffScale, QelFloat buffBonus, QelFloat critScale,
                       QelFloat takenScale);
    static void PhyBlock(QelFloat resist, QelFloat base, QelFloat buff, QelFloat synergy, QelFloat itemResist,
                         QelFloat itemReduction);
    static void MagBlock(QelFloat resist, QelFloat base, QelFloat buff, QelFloat synergy, QelFloat itemResist,
                         QelFloat itemReduction);
    static void RealDamage(QelFloat real, QelFloat d, QelFloat resist, QelFloat cap, QelFloat block);
    static void ReturnDamage(QelFloat real, QelFloat rate, QelFloat returned);
    static void Demon(QelFloat newReal, QelFloat oldReal, QelFloat d);
    static void NewHp(QelFloat newHp, QelFloat oldHp, QelFloat real);
    static void VictimMp(QelFloat newMp, QelFloat oldMp, QelFloat real, QelFloat manaRate, QelFloat itemManaRate,
                         QelFloat gain, QelFloat cap, QelFloat draw);
    static void AttackerMp(QelFloat newMp, QelFloat oldMp, QelFloat real, QelFloat manaRate, QelFloat itemManaRate,
                           QelFloat gain, QelFloat cap);
    static void LifeSteal(QelFloat newHp, QelFloat oldHp, QelFloat real, QelFloat synergyLifeSteal,
                          QelFloat itemLifeSteal);
};
