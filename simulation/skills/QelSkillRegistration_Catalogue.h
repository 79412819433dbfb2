// Registration of the burst, line, summon, control, synergy and lasting-area skills and the unit
// logics that belong to them; the skill registration calls it.
#pragma once

void QelRegisterSkillLogic_Catalogue();
