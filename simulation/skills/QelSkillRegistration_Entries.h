// The two kinds of entry of the skill registration: a skill id's skill logic and a skill id's unit
// logic, each the one instance of its logic class.
#pragma once

#include <cstdint>

#include "simulation/kernel/QelSingleton.h"
#include "simulation/state/QelAIBrainFactory.h"

namespace QelSkillRegistrationEntries {

template <typename TLogic>
void Skill(eSkillId id) {
    QelAIBrainFactory::RegisterSkillLogic(id, &QelSingleton<TLogic>::Instance());
}

template <typename TLogic>
void Unit(eSkillId id) {
    QelAIBrainFactory::RegisterUnitLogic(static_cast<int32_t>(id), &QelSingleton<TLogic>::Instance());
}

}  // namespace QelSkillRegistrationEntries
