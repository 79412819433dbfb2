// Board-grid operations on a unit record.
#include "simulation/state/QelMapUnit.h"

#include "simulation/kernel/QelDebug.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"

namespace {

// A unit stands on the grid as the low 32 bits of its brain id. Marking, clearing and path search
// share this value, so ClearMapPoint finds what SetMapPoint wrote; units on one map must differ in
// those bits.
int32_t TileValue(const QelBrainData_Unit& unit) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(unit.BrainId())));
}

}  // namespace

void QelMapUnit::SetMapPoint(QelMap& map, const QelBrainData_Unit& unit) {
    map.SetMapPoint(unit.m_DynamicStruct.m_Position, TileValue(unit));
}

void QelMapUnit::ClearMapPoint(QelMap& map, const QelBrainData_Unit& unit) { map.ClearMapPoint(TileValue(unit)); }

void QelMapUnit::CalculatePath(QelMap& map, QelBrainData_Unit& unit) {
    QelBrainData_Player* player = unit.PlayerBrain();
    QelDebug::Assert(player != nullptr, "CalculatePath: the unit has no player");
    // The draw advances the player's generator, so adding, dropping or reordering calls changes
    // that player's later draws.
    const int random = player->m_DynamicStruct.m_QelAIRandom.Int(0, 10000);
    map.CalculatePath(TileValue(unit), unit.m_DynamicStruct.m_Position, random);
}

const std::vector<int>* QelMapUnit::GetShootResult(const QelMap& map, const QelBrainData_Unit& shooter, int dstX,
                                                   int dstZ, QelFloat shootRange) {
    const QelVector2& pos = shooter.m_DynamicStruct.m_Position;
    // Only the shooter's position is converted to tile coordinates; the target is passed on as
    // given.
    return map.GetShootResult(QelMap::Floor(pos.x), QelMap::Floor(pos.z), dstX, dstZ, shootRange);
}
