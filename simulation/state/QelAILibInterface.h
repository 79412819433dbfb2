// The one door of the host into the battle simulation: creating a context, the process-wide log
// hooks, inputs, the per-tick update and read-only queries over the current frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "simulation/kernel/QelFloat.h"
#include "simulation/state/QelBrainData.h"
#include "simulation/state/QelContext.h"

class QelInput;

class QelAILibInterface {
public:
    using DebugLogHandler = std::function<void(const std::string&)>;

    // A new match. The simulation logic must be registered first (QelRegisterSimulation); without
    // it the call logs and throws QelAssertException naming what is missing.
    static std::unique_ptr<QelContext> CreateContext();
    // Installs the four process-wide log hooks, replacing earlier ones.
    static void RegisterDebugHandler(DebugLogHandler log, DebugLogHandler warning, DebugLogHandler error,
                                     DebugLogHandler gameResult);
    static QelDelegateCenter& GetDelegateCenter(QelContext& context) { return context.m_QelDelegateCenter; }
    static eGameMode GetGameMode(const QelContext& context) { return context.m_GameMode; }
    // Appends the input to the waiting list; it is filed at the next UpdateAI.
    static void Input(QelContext& context, std::shared_ptr<QelInput> input);
    // One host tick: files the waiting inputs (rolling back when one is late), then runs frame
    // steps while the current frame's time is at most the time at the start of the call. A failed
    // assertion leaves by exception.
    static void UpdateAI(QelContext& context);

    static QelFloat CurrentFrameTime(const QelContext& context) { return context.CurrentFrame().Time(); }
    static int32_t CurrentFrameCount(const QelContext& context) { return context.CurrentFrame().FrameCount(); }
    static int32_t GetBrainListSize(const QelContext& context, eQelAIType kind) {
        return context.CurrentFrame().BrainListSize(kind);
    }
    // Records handed out here stay valid until the next UpdateAI.
    static QelBrainData* GetBrainData(const QelContext& context, int32_t slot, int64_t brainId, eQelAIType kind);
    static QelBrainData* GetBrainData(const QelContext& context, int64_t brainId, eQelAIType kind);
    // Clears the list and fills it with the settled brains of the kind in ascending id; nothing
    // for an absent list.
    static void GetBrains(const QelContext& context, eQelAIType kind, std::vector<QelBrainData*>* list);
    static std::string GetReplayStr(const QelContext& context);
    static std::string GetHashString(const QelContext&) { return std::string(); }
    // The level brain and every settled player brain folded in ascending id.
    static int32_t GetHash(const QelContext& context);
    // Summed step times of the brain's current state times its step time scale (0 counting as
    // 1.0); zero for an absent brain or a state without steps.
    static QelFloat GetCurStateScaledTime(const QelBrainData* brain);
    static LEManager& GetLEManager(QelContext& context) { return context.GetLEManager(); }

    // The 1-based place of an eliminated player in the ranking; -1 while it lives or when unknown.
    static int32_t GetPlayerFinalRank(const QelContext& context, int64_t playerBrainId);
    // Every settled player: life rounded down (more first), rounds played (more first), brain id
    // (higher first). A fresh list owned by the caller.
    static std::vector<QelBrainData_Player*> GetCurRankList(const QelContext& context);
    // True when one of the player's board entries stands on the tile.
    static bool IsSlotOccupied(const QelBrainData_Player& player, int32_t gridX, int32_t gridZ);
    // More board units than the player's level allows.
    static bool IsBoardOverSized(const QelBrainData_Player& player);
    // The unit's place in the board list is below the level's allowance; a unit not on the list
    // counts as inside.
    static bool IsUnitInsideBoardRange(int64_t unitBrainId, const QelBrainData_Player& player);
};
