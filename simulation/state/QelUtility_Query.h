// The unit and player questions the rules and skills ask about the current frame: living allies
// and opponents of a player's battle (in a radius or all), the units beside a cleave target, and
// the copies of every unit in play. Units are visited in ascending brain id.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "simulation/kernel/QelFloat.h"
#include "simulation/kernel/QelVector2.h"
#include "simulation/state/QelBrainData.h"

class QelBrainData_Player;
class QelBrainData_Unit;
class QelContext;

namespace QelUtility {

// The lists of these four are lent from the context's one-frame cache: emptied when lent, valid
// until the frame time changes.
std::vector<QelBrainData_Unit*>& GetAllyUnitsInRange(const QelVector2& position, QelFloat radius,
                                                     const QelBrainData_Player& player, eSide side);
std::vector<QelBrainData_Unit*>& GetOpponentUnitsInRange(const QelVector2& position, QelFloat radius,
                                                         const QelBrainData_Player& player, eSide side);
std::vector<QelBrainData_Unit*>& GetAllAllyUnits(const QelBrainData_Player& player, eSide side);
std::vector<QelBrainData_Unit*>& GetAllOpponentUnits(const QelBrainData_Player& player, eSide side);

// Living units of the target's battle and side, other than the target, within range along x and
// along z separately.
std::vector<QelBrainData_Unit*> GetCleaveTargets(const QelBrainData_Unit& target, QelFloat range);

// Unit id -> copies in play over the living players' boards and benches, a star-2 card counting
// 3 and a star-3 card 9.
std::map<int32_t, int32_t> GetCurFrameUnitsStatistic(const QelContext& context);

// The weight of a card's star level in the statistic: 1, 3, 9, else 0.
int32_t CopiesOfStarLevel(int32_t level);

}  // namespace QelUtility
