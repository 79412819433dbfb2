// Walks over the current frame's settled unit and player brains for the battle queries and the
// copies-in-play statistic.
#include "simulation/state/QelUtility_Query.h"

#include <algorithm>

#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelContext.h"
#include "simulation/state/QelFrameData.h"

namespace {

using Continue = QelFrameData::eBrainHandlerReturnValue;

// Calls visit for every living unit of the player's battle, in ascending brain id.
template <typename Visit>
void ForEachLivingUnitOf(QelContext& context, int32_t playerId, Visit&& visit) {
    // The loop walks the grouping's own vector and not a copy. A visit must therefore not change
    // the settled units and then query again, because the rebuild would clear this vector under
    // the loop.
    for (QelBrainData_Unit* unit : QelUtility::SettledUnitsOf(context, playerId)) {
        // The groups keep dead units too, so they are dropped here. The test is strict: a unit at
        // exactly 0 hit points is not visited.
        if (unit->Hp() > QelFloat()) visit(*unit);
    }
}

// Brain ids are 64 bits wide while the groups are keyed by 32. The unsigned steps drop the upper
// half modulo 2^32, so 4294967301 becomes 5.
int32_t Low32(int64_t id) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(id))); }

// The frame's time is what the cache lends by, so the list must not be kept past the current
// frame. The player's context pointer is used unchecked and must be set.
std::vector<QelBrainData_Unit*>& Lend(const QelBrainData_Player& player) {
    QelContext* context = player.Context();
    return context->m_UnitBrainListCache.LendMeDataForOneFrame(context->CurrentFrame().Time());
}

// One walk serves all four list queries. A null position switches the radius test off, and the
// radius is then ignored.
std::vector<QelBrainData_Unit*>& Collect(const QelBrainData_Player& player, bool sameSide, eSide side,
                                         const QelVector2* position, QelFloat radius) {
    std::vector<QelBrainData_Unit*>& list = Lend(player);
    // Comparing squares avoids a square root. The edge counts as inside: with radius 2 the limit
    // is 4, and a unit exactly 2 away is kept.
    const QelFloat sqrRadius = radius * radius;
    ForEachLivingUnitOf(*player.Context(), Low32(player.BrainId()), [&](QelBrainData_Unit& unit) {
        // With sameSide false the test turns round, so an opponent is a unit of any side other
        // than the given one, not of one particular side.
        if ((unit.m_ConstData->m_SpawnStruct.m_Side == side) != sameSide) return;
        if (position != nullptr && (unit.m_DynamicStruct.m_Position - *position).sqrMagnitude() > sqrRadius) return;
        list.push_back(&unit);
    });
    return list;
}

}  // namespace

const std::vector<QelBrainData_Unit*>& QelUnitsByPlayer::Of(const QelFrameData& frame, int32_t playerId) {
    // Both parts of the stamp are needed: the same frame object changes its units while keeping
    // its address, and another frame may carry an equal version number.
    if (m_Frame != &frame || m_Version != frame.SettledVersion(eQelAIType::Unit)) Rebuild(frame);
    for (const Group& group : m_Groups) {
        if (group.m_PlayerId == playerId) return group.m_Units;
    }
    return m_NoUnits;
}

void QelUnitsByPlayer::Rebuild(const QelFrameData& frame) {
    // Clearing keeps each group and its storage, so a player who has lost every unit still has a
    // group here, an empty one.
    for (Group& group : m_Groups) group.m_Units.clear();
    // Units are appended in the order the frame yields them, and that is what gives each group its
    // id order.
    for (QelBrainData* brain : frame.SettledBrains(eQelAIType::Unit)) {
        auto* unit = QelBrainCast<QelBrainData_Unit>(brain);
        if (unit == nullptr) continue;
        const int32_t playerId = unit->m_DynamicStruct.m_PlayerBrain.m_BrainId;
        auto group = std::find_if(m_Groups.begin(), m_Groups.end(),
                                  [&](const Group& g) { return g.m_PlayerId == playerId; });
        if (group == m_Groups.end()) {
            // Adding a group can move the whole vector and leave the iterator dangling, so it is
            // taken afresh from the end on the next line.
            m_Groups.push_back(Group{playerId, {}});
            group = m_Groups.end() - 1;
        }
        group->m_Units.push_back(unit);
    }
    // The stamp is written after the groups are filled. If an allocation throws midway, the stale
    // stamp stays and does not pass the half-built groups off as current.
    m_Frame = &frame;
    m_Version = frame.SettledVersion(eQelAIType::Unit);
}

namespace QelUtility {

const std::vector<QelBrainData_Unit*>& SettledUnitsOf(QelContext& context, int32_t playerId) {
    return context.m_UnitsByPlayer.Of(context.CurrentFrame(), playerId);
}

std::vector<QelBrainData_Unit*>& GetAllyUnitsInRange(const QelVector2& position, QelFloat radius,
                                                     const QelBrainData_Player& player, eSide side) {
    return Collect(player, true, side, &position, radius);
}

std::vector<QelBrainData_Unit*>& GetOpponentUnitsInRange(const QelVector2& position, QelFloat radius,
                                                         const QelBrainData_Player& player, eSide side) {
    return Collect(player, false, side, &position, radius);
}

std::vector<QelBrainData_Unit*>& GetAllAllyUnits(const QelBrainData_Player& player, eSide side) {
    return Collect(player, true, side, nullptr, QelFloat());
}

std::vector<QelBrainData_Unit*>& GetAllOpponentUnits(const QelBrainData_Player& player, eSide side) {
    return Collect(player, false, side, nullptr, QelFloat());
}

// The result is the caller's own vector, so unlike the lent lists it may outlive the frame time,
// though the unit pointers in it still depend on the frame.
std::vector<QelBrainData_Unit*> GetCleaveTargets(const QelBrainData_Unit& target, QelFloat range) {
    std::vector<QelBrainData_Unit*> list;
    const eSide side = target.m_ConstData->m_SpawnStruct.m_Side;
    const QelVector2& at = target.m_DynamicStruct.m_Position;
    ForEachLivingUnitOf(*target.Context(), target.m_DynamicStruct.m_PlayerBrain.m_BrainId, [&](QelBrainData_Unit& unit) {
        if (unit.BrainId() == target.BrainId() || unit.m_ConstData->m_SpawnStruct.m_Side != side) return;
        const QelVector2& pos = unit.m_DynamicStruct.m_Position;
        // The area is a square, not a circle: with range 1 a unit offset by (1, 1) is hit, while
        // one offset by (1.5, 0) is not.
        if (QelFloat::Abs(at.x - pos.x) <= range && QelFloat::Abs(at.z - pos.z) <= range) list.push_back(&unit);
    });
    return list;
}

int32_t CopiesOfStarLevel(int32_t level) {
    switch (level) {
        case 1: return 1;
        case 2: return 3;
        case 3: return 9;
        default: return 0;
    }
}

// The map is ordered by unit id, so walking the result gives the same order on each run.
std::map<int32_t, int32_t> GetCurFrameUnitsStatistic(const QelContext& context) {
    std::map<int32_t, int32_t> copies;
    context.CurrentFrame().IterateAllBrain_AIType(eQelAIType::Player, [&](QelBrainData& brain) {
        auto* player = QelBrainCast<QelBrainData_Player>(&brain);
        // A player without life left adds nothing, and returning Continue moves on to the next
        // player instead of ending the walk.
        if (player == nullptr || player->m_DynamicStruct.m_Life <= QelFloat()) return Continue::Continue;
        const QelDynamicBrainStruct_Player& d = player->m_DynamicStruct;
        if (d.m_BoardUnitInfoList) {
            for (const auto& entry : *d.m_BoardUnitInfoList) {
                // The subscript creates a missing key at 0 first, so a card whose level weighs 0
                // still appears in the result with a count of 0.
                if (entry.m_CardInfo.m_Id >= 1) copies[entry.m_CardInfo.m_Id] += CopiesOfStarLevel(entry.m_CardInfo.m_Lv);
            }
        }
        if (d.m_HomeSlots) {
            for (const auto& slot : *d.m_HomeSlots) {
                if (slot.m_CardInfo.m_Id > 0) {
                    // A bench slot can hold a stack, so its weight is multiplied: two star-2 cards
                    // in one slot add 3 * 2 = 6. A board entry counts once.
                    copies[slot.m_CardInfo.m_Id] += CopiesOfStarLevel(slot.m_CardInfo.m_Lv) * slot.m_StackCount;
                }
            }
        }
        return Continue::Continue;
    });
    return copies;
}

}  // namespace QelUtility
