// The facade's update loop and queries.
#include "simulation/state/QelAILibInterface.h"

#include <algorithm>

#include "config/ConfigLibInterface.h"
#include "simulation/kernel/QelAIStateStep.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelDebug.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelInput.h"
#include "simulation/state/QelLogicRegistration.h"

// Drives a match from the outside: a context is made, inputs are queued, ticks advance the
// simulation and queries read the current frame. Inputs wait in the input manager until UpdateAI
// files them, so a query made in between still sees the frame without them. The final rank is read
// off the same sorted list that GetCurRankList returns, and two of the board queries measure
// against an allowance looked up from the player's experience. CreateContext checks the logic
// registration before building anything, so an incomplete setup fails here and not in a later
// tick.
std::unique_ptr<QelContext> QelAILibInterface::CreateContext() {
    QelLogicRegistration::RequireComplete();
    return std::make_unique<QelContext>();
}

// The hooks are held by QelDebug and not by a context, so matches running side by side share them.
void QelAILibInterface::RegisterDebugHandler(DebugLogHandler log, DebugLogHandler warning, DebugLogHandler error,
                                             DebugLogHandler gameResult) {
    QelDebug::LogHandler(std::move(log));
    QelDebug::LogWarningHandler(std::move(warning));
    QelDebug::LogErrorHandler(std::move(error));
    QelDebug::LogGameResultHandler(std::move(gameResult));
}

void QelAILibInterface::Input(QelContext& context, std::shared_ptr<QelInput> input) {
    context.m_QelInputManager.AddWaiting(std::move(input));
}

void QelAILibInterface::UpdateAI(QelContext& context) {
    // Taken before the waiting inputs are filed, because a late input can roll the current frame
    // back. If the start is 10.0 and the rollback lands on 9.0, the loop replays until a frame is
    // later than 10.0; a start read after the rollback would leave the match behind.
    const QelFloat start = context.CurrentFrame().Time();
    context.m_QelInputManager.UpdateWaiting(context);
    while (context.CurrentFrame().Time() <= start) {
        context.m_QelFrameManager.Update(context);
        // Inputs are applied for the time of the frame just made and before its brains update, so
        // the brains act on them in the same step.
        context.m_QelInputManager.Update(context, context.CurrentFrame().Time());
        context.CurrentFrame().UpdateAllBrain(context);
    }
}

QelBrainData* QelAILibInterface::GetBrainData(const QelContext& context, int32_t slot, int64_t brainId,
                                              eQelAIType kind) {
    if (static_cast<int>(kind) >= kQelAITypeCount) return nullptr;
    return context.CurrentFrame().GetBrain(slot, brainId, kind);
}

QelBrainData* QelAILibInterface::GetBrainData(const QelContext& context, int64_t brainId, eQelAIType kind) {
    if (static_cast<int>(kind) >= kQelAITypeCount) return nullptr;
    return context.CurrentFrame().GetBrainByBrainId(brainId, kind);
}

// The pointers lead to the frame's own brains and not to copies, so a list kept across ticks must
// be filled again.
void QelAILibInterface::GetBrains(const QelContext& context, eQelAIType kind, std::vector<QelBrainData*>* list) {
    if (list == nullptr) return;
    list->clear();
    context.CurrentFrame().IterateAllBrain_AIType(kind, [&](QelBrainData& brain) {
        list->push_back(&brain);
        return QelFrameData::eBrainHandlerReturnValue::Continue;
    });
}

std::string QelAILibInterface::GetReplayStr(const QelContext& context) { return context.m_QelInputManager.GetReplayStr(); }

int32_t QelAILibInterface::GetHash(const QelContext& context) {
    // Each HashDynamic call takes the previous result as its seed, so the level must come first
    // and the players in a fixed order for two runs to compare. Without a level brain the players
    // fold from 0.
    int32_t hash = 0;
    const QelFrameData& frame = context.CurrentFrame();
    if (const QelBrainData* level = frame.GetBrainByBrainId(QelConstants::LEVEL_CONTROLLER_BRAIN_ID, eQelAIType::Level)) {
        hash = level->HashDynamic(hash);
    }
    frame.IterateAllBrain_AIType(eQelAIType::Player, [&](QelBrainData& player) {
        hash = player.HashDynamic(hash);
        return QelFrameData::eBrainHandlerReturnValue::Continue;
    });
    return hash;
}

QelFloat QelAILibInterface::GetCurStateScaledTime(const QelBrainData* brain) {
    if (brain == nullptr || !brain->m_ConstData) return QelFloat();
    const QelAIStateStepList* list = brain->m_ConstData->StepList(brain->m_StaticStruct.m_InfoStruct.m_StateName);
    if (list == nullptr) return QelFloat();
    QelFloat scale = brain->m_StaticStruct.m_StateStruct.m_AIStepTimeScale;
    // Entering a state zeroes the scale, so 0 means none was set; multiplying by it would give
    // every such state a length of zero.
    if (scale == QelFloat()) scale = QelFloat::FromScaledValue(10000);
    // This is the full length of the state, not the time left. Steps of 0.5 and 1.0 at scale 2.0
    // give 3.0.
    return list->GetAllStepsTime() * scale;
}

std::vector<QelBrainData_Player*> QelAILibInterface::GetCurRankList(const QelContext& context) {
    std::vector<QelBrainData_Player*> players;
    context.CurrentFrame().IterateAllBrain_AIType(eQelAIType::Player, [&](QelBrainData& brain) {
        players.push_back(&QelBrainCast<QelBrainData_Player>(brain));
        return QelFrameData::eBrainHandlerReturnValue::Continue;
    });
    // Lives of 10.9 and 10.2 both count as 10, so rounds decide: 3 wins and 2 losses (5) go ahead
    // of 4 wins and no loss (4). Ids are compared by their low 32 bits, and the stable sort keeps
    // the frame's order should those be equal too.
    auto before = [](const QelBrainData_Player* a, const QelBrainData_Player* b) {
        const auto& da = a->m_DynamicStruct;
        const auto& db = b->m_DynamicStruct;
        const int lifeA = QelFloat::RoundDown(da.m_Life);
        const int lifeB = QelFloat::RoundDown(db.m_Life);
        if (lifeA != lifeB) return lifeA > lifeB;
        const int32_t roundsA = static_cast<int32_t>(da.m_Wins) + static_cast<int32_t>(da.m_Loses);
        const int32_t roundsB = static_cast<int32_t>(db.m_Wins) + static_cast<int32_t>(db.m_Loses);
        if (roundsA != roundsB) return roundsA > roundsB;
        return static_cast<int32_t>(a->BrainId()) > static_cast<int32_t>(b->BrainId());
    };
    std::stable_sort(players.begin(), players.end(), before);
    return players;
}

int32_t QelAILibInterface::GetPlayerFinalRank(const QelContext& context, int64_t playerBrainId) {
    const std::vector<QelBrainData_Player*> ranking = GetCurRankList(context);
    for (std::size_t i = 0; i < ranking.size(); ++i) {
        if (ranking[i]->BrainId() != playerBrainId) continue;
        // The exact life is tested here, while the ranking uses the rounded one. A player with 0.5
        // life sorts level with one at 0 but still counts as living and gets -1.
        if (ranking[i]->m_DynamicStruct.m_Life <= QelFloat()) return static_cast<int32_t>(i) + 1;
        return -1;
    }
    return -1;
}

namespace {
// Looked up from experience on each call, so a gain in experience shows at once in both board
// checks.
int32_t BoardAllowance(const QelBrainData_Player& player) {
    return ConfigLibInterface::Instance().GetLvDataByExp(player.m_DynamicStruct.m_Exp).Ref().m_ChessNum;
}
}  // namespace

bool QelAILibInterface::IsBoardOverSized(const QelBrainData_Player& player) {
    const auto& board = player.m_DynamicStruct.m_BoardUnitInfoList;
    // An absent board list counts as empty. With an allowance of 7, seven entries still fit and
    // eight are too many.
    const int32_t count = board ? static_cast<int32_t>(board->size()) : 0;
    return count > BoardAllowance(player);
}

bool QelAILibInterface::IsUnitInsideBoardRange(int64_t unitBrainId, const QelBrainData_Player& player) {
    const auto& board = player.m_DynamicStruct.m_BoardUnitInfoList;
    // Places count from 0 in list order, so with an allowance of 3 the places 0 to 2 are inside
    // and 3 is outside. The starting -1 stays below an allowance of 0 or more, which is how an
    // unlisted unit passes.
    int32_t position = -1;
    if (board) {
        for (std::size_t i = 0; i < board->size(); ++i) {
            if (static_cast<int64_t>((*board)[i].m_BrainInfo.m_BrainId) == unitBrainId) {
                position = static_cast<int32_t>(i);
                break;
            }
        }
    }
    return position < BoardAllowance(player);
}

bool QelAILibInterface::IsSlotOccupied(const QelBrainData_Player& player, int32_t gridX, int32_t gridZ) {
    // The player logic's board query: the tile is taken when a board entry stands on it. The cell
    // is taken as 16-bit, as the board entries hold it.
    const auto x = static_cast<int16_t>(gridX);
    const auto z = static_cast<int16_t>(gridZ);
    const auto& board = player.m_DynamicStruct.m_BoardUnitInfoList;
    if (!board) return false;
    return std::any_of(board->begin(), board->end(),
                       [&](const auto& u) { return u.m_GridX == x && u.m_GridZ == z; });
}
