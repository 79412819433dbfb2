// Stand-in skill logics for the rule tests: the skill logics come with the skills library, and a
// rule that spawns a skill brain (a synergy or item buff) needs some logic for it.
#pragma once

class QelBrainLogic;

namespace rules_test {

// Init, then a plain Idle until something makes the brain die.
QelBrainLogic& WaitingSkillLogic();
// Init, then straight to its end: the skill has no effect beyond its row.
QelBrainLogic& EndingSkillLogic();

// Gives the logic to every skill of the tables that has no logic yet.
void RegisterWhereMissing(QelBrainLogic& logic);
// The same with the waiting logic.
void RegisterWaitingSkills();

}  // namespace rules_test
