// The facade's update loop and queries.
#include "simulation/state/QelAILibInterface.h"

#include "simulation/kernel/QelAIStateStep.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelDebug.h"
#include "simulation/state/QelInput.h"

std::unique_ptr<QelContext> QelAILibInterface::CreateContext() { return std::make_unique<QelContext>(); }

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
    const QelFloat start = context.CurrentFrame().Time();
    context.m_QelInputManager.UpdateWaiting(context);
    while (context.CurrentFrame().Time() <= start) {
        context.m_QelFrameManager.Update(context);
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
    const std::string& name = brain->m_ConstData->m_SpawnStruct.m_StepConfigFileName;
    if (name.empty()) return QelFloat();
    const QelAIStateStepList* list =
        QelAIStateStepFactory::ParseStateDataFromFile(name, brain->m_StaticStruct.m_InfoStruct.m_StateName);
    if (list == nullptr) return QelFloat();
    QelFloat scale = brain->m_StaticStruct.m_StateStruct.m_AIStepTimeScale;
    if (scale == QelFloat()) scale = QelFloat::FromScaledValue(10000);
    return list->GetAllStepsTime() * scale;
}
