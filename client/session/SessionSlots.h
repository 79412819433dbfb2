// The battle session's slots in the client services.
#pragma once

// Fills the battle slots of the client services.
void InstallBattleStandIns();
