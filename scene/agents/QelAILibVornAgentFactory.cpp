// Agent creation by brain kind, reuse by kind and id, and the agent table.
#include "scene/agents/QelAILibVornAgentFactory.h"

#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "scene/agents/QelAILibVornAgent.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/assets/QelStage.h"
#include "scene/bridge/QelExtensions.h"
#include "scene/bridge/QelVornLibInterface.h"

namespace {

// Turns a new brain's constant data into a scene agent and records it by kind and brain id.
// CreateVornAgent first looks in the table and only refreshes the data of an agent found there;
// otherwise it makes the object, adds the component chosen here, hands over the data, runs the
// created callback and stores the agent. A kind without a component yields null, which ends in a
// logged error and an empty agent object.
QelAILibVornAgent* AddKindComponent(plat::GameObject& object, eQelAIType type) {
    switch (type) {
        case eQelAIType::Unit: return &object.AddComponent<QelAILibVornAgent_Unit>();
        case eQelAIType::Skill: return &object.AddComponent<QelAILibVornAgent_Skill>();
        case eQelAIType::Ammo: return &object.AddComponent<QelAILibVornAgent_Ammo>();
        case eQelAIType::Player: return &object.AddComponent<QelAILibVornAgent_Player>();
        case eQelAIType::Level: return &object.AddComponent<QelAILibVornAgent_Level>();
        default: return nullptr;
    }
}

}  // namespace

std::string QelAILibVornAgentFactory::AgentObjectName(const QelBrainConstData& constData) {
    const QelSpawnStruct& spawn = constData.m_SpawnStruct;
    // The parts are joined without separators, so brain id 12 and a step file starting with "3"
    // read as 123.
    return QelAITypeName(spawn.m_TypeAI) + std::to_string(spawn.m_BrainId) + spawn.m_StepConfigFileName;
}

std::any QelAILibVornAgentFactory::CreateVornAgent(const QelBrainConstData& constData) {
    const eQelAIType type = constData.m_SpawnStruct.m_TypeAI;
    const bool visual = type == eQelAIType::Unit || type == eQelAIType::Skill || type == eQelAIType::Ammo;
    // This comes before the table lookup, so during a rejoin even an existing unit, skill or
    // projectile agent is not handed back; player and level agents are still made.
    if (visual && QelVornLibInterface::Instance().IsRejoining()) return {};

    if (QelAILibVornAgent* existing = RetrieveAgentComponentInTable(constData)) {
        existing->SetBrainConstData(constData);
        return QelAILibVornAgent::ToAgentObject(*existing);
    }

    QelAILibVornAgent* agent = nullptr;
    plat::Engine* engine = QelVornLibInterface::Instance().Host().Engine();
    const bool known = static_cast<int>(type) < kQelAITypeCount;
    if (engine != nullptr && known) {
        plat::GameObject& object = engine->CreateObject(AgentObjectName(constData));
        QelStage* stage = QelStage::Instance();
        // The stage is used as parent only when it belongs to the same engine; the local position
        // is set after parenting, so the spawn position counts from the stage.
        if (stage != nullptr && &stage->GetEngine() == engine) {
            object.GetTransform().SetParent(&stage->StageTransform(), false);
        }
        object.GetTransform().SetLocalPosition(QelExtensions::ToVector3(constData.m_SpawnStruct.m_Position));
        agent = AddKindComponent(object, type);
    }
    if (agent == nullptr) {
        plat::Log::Error("No agent created for " + QelAITypeName(type));
        return {};
    }
    agent->SetBrainConstData(constData);
    // The callback can already read the brain's constant data, but a table lookup made from it
    // does not find this agent yet.
    if (s_AgentCreatedCallback) s_AgentCreatedCallback(*agent);
    AddAgentComponentIntoTable(constData, *agent);
    return QelAILibVornAgent::ToAgentObject(*agent);
}

QelAILibVornAgent* QelAILibVornAgentFactory::RetrieveAgentComponentInTable(const QelBrainConstData& constData) {
    const AgentTable& table = GetAgentTable(constData.m_SpawnStruct.m_TypeAI);
    const auto it = table.find(constData.m_SpawnStruct.m_BrainId);
    // An entry can outlive its agent; its reference then gives null, so the caller creates a new
    // agent.
    return it != table.end() ? it->second.Get() : nullptr;
}

void QelAILibVornAgentFactory::AddAgentComponentIntoTable(const QelBrainConstData& constData, QelAILibVornAgent& agent) {
    // Assignment replaces an entry with the same id, so a new agent takes over the place of a
    // destroyed one.
    GetAgentTable(constData.m_SpawnStruct.m_TypeAI)[constData.m_SpawnStruct.m_BrainId] = &agent;
}

void QelAILibVornAgentFactory::RemoveAgentComponentInTable(const QelBrainConstData& constData) {
    GetAgentTable(constData.m_SpawnStruct.m_TypeAI).erase(constData.m_SpawnStruct.m_BrainId);
}
