// The battle screens' slots in the battle session below them: the battle flow opens the battle
// view through its slot when a match starts, and the result bookkeeping the final result table.
#pragma once

void InstallBattleScreens();
// Empties the slots again.
void UninstallBattleScreens();
