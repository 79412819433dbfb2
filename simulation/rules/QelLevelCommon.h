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

// Settled player brains in ascending id (all of them, or the living ones), in a list lent from the
// context's one-frame cache: valid until the frame time changes.
template <typename Keep>
std::vector<QelBrainData_Player*>& PlayersWhere(QelContext& context, Keep&& keep) {
    std::vector<QelBrainData_Player*>& players =
        context.m_PlayerBrainListCache.LendMeDataForOneFrame(context.CurrentFrame().Time());
    for (QelBrainData* brain : context.CurrentFrame().SettledBrains(eQelAIType::Player)) {
        auto* player = QelBrainCast<QelBrainData_Player>(brain);
        if (player != nullptr && keep(*player)) players.push_back(player);
    }
    return players;
}
inline std::vector<QelBrainData_Player*>& Players(QelContext& context) {
    return PlayersWhere(context, [](const QelBrainData_Player&) { return true; });
}
inline std::vector<QelBrainData_Player*>& LivingPlayers(QelContext& context) {
    return PlayersWhere(context, [](const QelBrainData_Player& player) { return IsLiving(player); });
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
