// What the player and round rules ask of a unit's logic when a fight begins; the unit logics
// offer it, and a logic without it has nothing to start.
#pragma once

class QelBrainData_Unit;

class QelUnitBattleLogic {
public:
    virtual ~QelUnitBattleLogic() = default;
    virtual void OnBattleStart(QelBrainData_Unit& unit) = 0;
};
