// Walks over the current frame's settled unit and player brains for the battle queries and the
// copies-in-play statistic.
#include "simulation/state/QelUtility_Query.h"

#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelContext.h"
#include "simulation/state/QelFrameData.h"

namespace {

using Continue = QelFrameData::eBrainHandlerReturnValue;

// Calls visit for every living unit of the player's battle, in ascending brain id.
template <typename Visit>
void ForEachLivingUnitOf(const QelContext& context, int32_t playerId, Visit&& visit) {
    context.CurrentFrame().IterateAllBrain_AIType(eQelAIType::Unit, [&](QelBrainData& brain) {
        auto* unit = QelBrainCast<QelBrainData_Unit>(&brain);
        if (unit != nullptr && unit->m_DynamicStruct.m_PlayerBrain.m_BrainId == playerId && unit->Hp() > QelFloat()) {
            visit(*unit);
        }
        return Continue::Continue;
    });
}

int32_t Low32(int64_t id) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(id))); }

std::vector<QelBrainData_Unit*>& Lend(const QelBrainData_Player& player) {
    QelContext* context = player.Context();
    return context->m_UnitBrainListCache.LendMeDataForOneFrame(context->CurrentFrame().Time());
}

std::vector<QelBrainData_Unit*>& Collect(const QelBrainData_Player& player, bool sameSide, eSide side,
                                         const QelVector2* position, QelFloat radius) {
    std::vector<QelBrainData_Unit*>& list = Lend(player);
    const QelFloat sqrRadius = radius * radius;
    ForEachLivingUnitOf(*player.Context(), Low32(player.BrainId()), [&](QelBrainData_Unit& unit) {
        if ((unit.m_ConstData->m_SpawnStruct.m_Side == side) != sameSide) return;
        if (position != nullptr && (unit.m_DynamicStruct.m_Position - *position).sqrMagnitude() > sqrRadius) return;
        list.push_back(&unit);
    });
    return list;
}

}  // namespace

namespace QelUtility {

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

std::vector<QelBrainData_Unit*> GetCleaveTargets(const QelBrainData_Unit& target, QelFloat range) {
    std::vector<QelBrainData_Unit*> list;
    const eSide side = target.m_ConstData->m_SpawnStruct.m_Side;
    const QelVector2& at = target.m_DynamicStruct.m_Position;
    ForEachLivingUnitOf(*target.Context(), target.m_DynamicStruct.m_PlayerBrain.m_BrainId, [&](QelBrainData_Unit& unit) {
        if (unit.BrainId() == target.BrainId() || unit.m_ConstData->m_SpawnStruct.m_Side != side) return;
        const QelVector2& pos = unit.m_DynamicStruct.m_Position;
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

std::map<int32_t, int32_t> GetCurFrameUnitsStatistic(const QelContext& context) {
    std::map<int32_t, int32_t> copies;
    context.CurrentFrame().IterateAllBrain_AIType(eQelAIType::Player, [&](QelBrainData& brain) {
        auto* player = QelBrainCast<QelBrainData_Player>(&brain);
        if (player == nullptr || player->m_DynamicStruct.m_Life <= QelFloat()) return Continue::Continue;
        const QelDynamicBrainStruct_Player& d = player->m_DynamicStruct;
        if (d.m_BoardUnitInfoList) {
            for (const auto& entry : *d.m_BoardUnitInfoList) {
                if (entry.m_CardInfo.m_Id >= 1) copies[entry.m_CardInfo.m_Id] += CopiesOfStarLevel(entry.m_CardInfo.m_Lv);
            }
        }
        if (d.m_HomeSlots) {
            for (const auto& slot : *d.m_HomeSlots) {
                if (slot.m_CardInfo.m_Id > 0) {
                    copies[slot.m_CardInfo.m_Id] += CopiesOfStarLevel(slot.m_CardInfo.m_Lv) * slot.m_StackCount;
                }
            }
        }
        return Continue::Continue;
    });
    return copies;
}

}  // namespace QelUtility
