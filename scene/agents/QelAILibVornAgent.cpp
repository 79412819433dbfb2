// The agent base: brain link, per-frame update, destruction and the fired-step records.
#include "scene/agents/QelAILibVornAgent.h"

#include "platform/core/Ref.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "scene/agents/QelAILibVornAgentFactory.h"
#include "scene/bridge/QelPlatform.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"

namespace {

QelBrainData* FindBrain(const QelAILibVornAgent& agent) {
    QelContext* context = QelAILibVornAgent::ContextObj();
    if (context == nullptr) return nullptr;
    return QelAILibInterface::GetBrainData(*context, agent.AIArrayIndex(), agent.BrainId(), agent.AIType());
}

}  // namespace

void QelAILibVornAgent::SetBrainConstData(const QelBrainConstData& constData) {
    m_BrainConstData = std::make_shared<QelBrainConstData>(constData);
}

QelContext* QelAILibVornAgent::ContextObj() { return QelVornLibInterface::Instance().ContextObj(); }

void QelAILibVornAgent::OnStart() { OnStart(FindBrain(*this)); }

void QelAILibVornAgent::DoUpdate() {
    const QelPlatform* platform = QelVornLibInterface::Instance().Platform();
    if (platform != nullptr && platform->Pause()) return;
    QelBrainData* brain = FindBrain(*this);
    if (brain == nullptr || brain->BrainId() != BrainId()) {
        brain = nullptr;
        if (DestroyModelWhenNoBrainData()) {
            DestroyAgent();
            return;
        }
    }
    if (m_UpdateFromAILib) OnUpdate(brain);
}

void QelAILibVornAgent::DestroyAgent() {
    if (auto* mode = dynamic_cast<QelPlatform_GamePlay*>(QelVornLibInterface::Instance().Platform())) {
        mode->AgentFactory().RemoveAgentComponentInTable(*m_BrainConstData);
    }
    GetEngine().Destroy(&GetGameObject());
}

int64_t QelAILibVornAgent::GetStateStepRecordKey(const QelBrainData& brain) {
    int64_t frameTime = 0;
    if (const QelContext* context = brain.Context()) frameTime = QelAILibInterface::CurrentFrameTime(*context).i();
    const auto state = static_cast<uint8_t>(brain.m_StaticStruct.m_InfoStruct.m_StateName);
    const uint8_t step = brain.m_StaticStruct.m_StateStruct.m_AIStepIndex;
    const auto shifted = static_cast<int32_t>((static_cast<uint32_t>(state) << 24) | step);
    return frameTime + shifted;
}

void QelAILibVornAgent::AddStateStepRecord(const QelBrainData& brain) {
    if (m_StateStepRecord.size() >= kStateStepRecordSize) {
        std::swap(m_StateStepRecord, m_StateStepRecord2);
        m_StateStepRecord.clear();
    }
    m_StateStepRecord.insert(GetStateStepRecordKey(brain));
}

bool QelAILibVornAgent::StateStepHappened(const QelBrainData& brain) const {
    const int64_t key = GetStateStepRecordKey(brain);
    return m_StateStepRecord.count(key) > 0 || m_StateStepRecord2.count(key) > 0;
}

std::any QelAILibVornAgent::ToAgentObject(QelAILibVornAgent& agent) { return plat::Ref<QelAILibVornAgent>(agent); }

QelAILibVornAgent* QelAILibVornAgent::FromAgentObject(const std::any& agentObject) {
    const auto* ref = std::any_cast<plat::Ref<QelAILibVornAgent>>(&agentObject);
    return ref != nullptr ? ref->Get() : nullptr;
}
