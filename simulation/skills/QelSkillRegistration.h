// The one place where the skill logics are handed to the brain factory; the match set-up calls it
// once, next to the rules' registration, before it creates a context.
#pragma once

// Registers every skill logic under its skill id and the unit logics of the passive skills under
// their skill id. Idempotent.
void QelRegisterSkillLogic();
