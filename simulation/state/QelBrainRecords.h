// The record classes of the five brain kinds, registered with the context so that its pools and
// frames make records of the right class by kind.
#pragma once

// Registers unit, skill, projectile, player and level records (idempotent). Each record file also
// registers its class when it is linked in; calling this makes sure all five are.
void QelRegisterBrainRecordClasses();
