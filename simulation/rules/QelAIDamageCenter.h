// The resolution of one hit: whether it lands, the damage after synergies, items, buffs and
// resistance, the hit points and mana of both units, life steal, returned damage and death.
#pragma once

#include "config/ConfigEnums.h"
#include "config/TableSkill.h"
#include "simulation/kernel/QelFloat.h"

class QelBrainConstData;
class QelBrainData_Ammo;
class QelBrainData_Unit;
class QelContext;

class QelAIDamageCenter {
public:
    // One hit of a rolled damage (above 0) on the victim; skill is null for a normal attack.
    static void TakeDamage(QelBrainData_Unit& victim, const TableSkillData* skill, QelFloat damage,
                           eQelDamageElementType element, QelBrainData_Ammo* projectile,
                           const QelBrainConstData* attacker);
    // A unit whose HP has reached 0 dies (Die, the neutral kill count, Destroy naming the killer);
    // a unit already dying is left alone, so a death is counted once.
    static void CheckVictimDead(QelContext& context, QelBrainData_Unit& unit, const QelBrainConstData* killer);
};
