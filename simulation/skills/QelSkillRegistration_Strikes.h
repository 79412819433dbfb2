// Registration of the area, projectile, single-target, passive and item-aura skills and the unit
// logics that belong to them; the skill registration calls it.
#pragma once

void QelRegisterSkillLogic_Strikes();
