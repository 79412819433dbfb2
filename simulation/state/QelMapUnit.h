// The unit forms of the board grid's operations: they take a unit record for its brain id, its
// position and its player's random generator.
#pragma once

#include <cstdint>
#include <vector>

#include "simulation/kernel/QelFloat.h"
#include "simulation/kernel/QelMap.h"

class QelBrainData_Unit;

struct QelMapUnit {
    // Writes the unit's brain id (low 32 bits) into the tile under its position.
    static void SetMapPoint(QelMap& map, const QelBrainData_Unit& unit);
    // Frees every tile holding the unit's brain id.
    static void ClearMapPoint(QelMap& map, const QelBrainData_Unit& unit);
    // The search from the unit's tile; draws Int(0, 10000) once from its player's generator.
    static void CalculatePath(QelMap& map, QelBrainData_Unit& unit);
    // The path to the nearest tile from which (dstX, dstZ) is within range of the shooter.
    static const std::vector<int>* GetShootResult(const QelMap& map, const QelBrainData_Unit& shooter, int dstX, int dstZ,
                                                  QelFloat shootRange);
};
