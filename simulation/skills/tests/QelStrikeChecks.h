// Checks the strike skill tests share: the HP of several units at once, and whether a loss of HP
// is one hit of a row's damage range (times a factor) after the victim's own resistance.
#pragma once

#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "config/TableSkill.h"
#include "config/TableUnit.h"
#include "simulation/kernel/QelFloat.h"
#include "simulation/state/QelBrainData_Unit.h"

namespace skill_test {

inline std::map<QelBrainData_Unit*, QelFloat> HpOf(const std::vector<QelBrainData_Unit*>& units) {
    std::map<QelBrainData_Unit*, QelFloat> hp;
    for (QelBrainData_Unit* u : units) hp[u] = u->Hp();
    return hp;
}

// The victim's resistance against the row's element (none for true damage).
inline float ResistOf(const QelBrainData_Unit& victim, const TableSkillStruct& row) {
    const auto& unit = victim.TableConfig()->Ref();
    if (row.DamageType == eQelDamageElementType::Physical) return unit.m_PhysicResist;
    if (row.DamageType == eQelDamageElementType::Magical) return unit.m_MagicResist;
    return 0.0f;
}

// The loss lies within one roll of the row's range times factor, after resistance (a little slack
// for the rounding of the fixed-point steps).
inline ::testing::AssertionResult IsOneHit(QelFloat loss, const QelBrainData_Unit& victim, const TableSkillStruct& row,
                                           float factor = 1.0f) {
    const float keep = 1.0f - ResistOf(victim, row);
    const float low = (*row.DamageRange)[0] * factor * keep - 0.01f;
    const float high = (*row.DamageRange)[1] * factor * keep + 0.01f;
    const float got = loss.floatValue();
    if (got >= low && got <= high) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "loss " << got << " outside [" << low << ", " << high << "]";
}

}  // namespace skill_test
