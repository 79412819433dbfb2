// Skill brains that only wait, for the rule tests: the skill logics come with the skills library,
// and a rule that spawns a skill brain needs some logic for it.
#pragma once

class QelBrainLogic;

namespace rules_test {

// Init, then a plain Idle until something makes the brain die.
QelBrainLogic& WaitingSkillLogic();

// Gives the waiting logic to every skill of the tables that has no logic yet.
void RegisterWaitingSkills();

}  // namespace rules_test
