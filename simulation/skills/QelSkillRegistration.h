// The one place where the skill logics are handed to the brain factory. Hosts call
// QelRegisterSimulation, which calls this with the other registrations.
#pragma once

// Registers every skill logic under its skill id and the unit logics of the passive skills under
// their skill id. Idempotent.
void QelRegisterSkillLogic();
