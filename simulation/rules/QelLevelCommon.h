// Small helpers shared by the level's states: the players of the current frame in ascending id,
// the living test, the round table's row of a round and the forced state changes.
#pragma once

#include <algorithm>
#include <vector>

#include "config/ConfigLibInterface.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelContext.h"
#include "simulation/state/QelFrameData.h"

namespace qel_level {

inline bool IsLiving(const QelBrainData_Player& player) { return player.m_DynamicStruct.m_Life > QelFloat(); }

// Settled player brains in ascending id.
inline std::vector<QelBrainData_Player*> Players(const QelContext& context) {
    std::vector<QelBrainData_Player*> players;
    context.CurrentFrame().IterateAllBrain_AIType(eQelAIType::Player, [&](QelBrainData& brain) {
        if (auto* player = QelBrainCast<QelBrainData_Player>(&brain)) players.push_back(player);
        return QelFrameData::eBrainHandlerReturnValue::Continue;
    });
    return players;
}

inline std::vector<QelBrainData_Player*> LivingPlayers(const QelContext& context) {
    std::vector<QelBrainData_Player*> players = Players(context);
    players.erase(std::remove_if(players.begin(), players.end(), [](auto* p) { return !IsLiving(*p); }), players.end());
    return players;
}

// The round table's row for a round clamped to 1..45; null when the table lacks it.
inline const TableRoundStruct* RoundRow(int round) {
    const int clamped = std::clamp(round, 1, static_cast<int>(QelConstants::MaxRound));
    const TableRoundData* row = ConfigLibInterface::Instance().GetRoundData(clamped);
    return row != nullptr ? &row->Ref() : nullptr;
}

inline QelBrainData_Level& Level(QelBrainData& brain) { return QelBrainCast<QelBrainData_Level>(brain); }

inline int UpdateNumber(const QelBrainData& brain) { return brain.m_StaticStruct.m_StateStruct.m_StateTimeFrameCount; }
inline QelFloat StateTime(const QelBrainData& brain) { return brain.m_StaticStruct.m_StateStruct.StateTime(); }
inline QelFloat Seconds(int seconds) { return QelFloat::FromScaledValue(static_cast<int64_t>(seconds) * QelFloat::INT_SCALE); }

inline eQelAIState StateOf(const QelBrainData& brain) { return brain.m_StaticStruct.m_InfoStruct.m_StateName; }

}  // namespace qel_level
