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
class QelFrameData;

// The settled units of a frame grouped by the player whose battle they are in (the player their
// m_PlayerBrain names), each group in ascending brain id, so that a query walks one player's units
// instead of every unit of every board. A unit's m_PlayerBrain is set when the unit is made, before
// it settles, and never changes, so the groups change only with the frame's settled units; they
// are rebuilt on the first question after that (the frame step, a rollback), reusing their storage.
class QelUnitsByPlayer {
public:
    // The group of a player (the low 32 bits of its brain id); empty when the player has no unit.
    // Valid until the frame's settled units next change.
    const std::vector<QelBrainData_Unit*>& Of(const QelFrameData& frame, int32_t playerId);

private:
    struct Group {
        int32_t m_PlayerId = 0;
        std::vector<QelBrainData_Unit*> m_Units;
    };
    void Rebuild(const QelFrameData& frame);

    const QelFrameData* m_Frame = nullptr;
    uint64_t m_Version = 0;
    std::vector<Group> m_Groups;  // one per player id seen; emptied on a rebuild, never dropped
    std::vector<QelBrainData_Unit*> m_NoUnits;
};

namespace QelUtility {

// Every settled unit (living or not) in the battle of a player id, in ascending brain id.
const std::vector<QelBrainData_Unit*>& SettledUnitsOf(QelContext& context, int32_t playerId);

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
