// The agent factory of a play mode: makes the scene object (a child of the stage) and agent
// component that mirror a new brain, reuses the agent that still mirrors the same kind and id, makes no unit, skill or
// projectile agents while a rejoin catches up, and keeps a table of agents by kind and brain id.
#pragma once
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/core/Ref.h"
#include "simulation/state/QelBrainData.h"

class QelAILibVornAgent;

class QelAILibVornAgentFactory {
public:
    using AgentTable = std::map<int64_t, plat::Ref<QelAILibVornAgent>>;

    // Run for every newly created agent, before it enters the table (set by the battle flows).
    static inline std::function<void(QelAILibVornAgent&)> s_AgentCreatedCallback;

    // The simulation's agent-creation hook: the agent as the brain's agent object, or none.
    std::any CreateVornAgent(const QelBrainConstData& constData);

    AgentTable& GetAgentTable(eQelAIType type) { return m_AgentTableList[type]; }
    // The live agent stored under the kind and brain id, or none.
    QelAILibVornAgent* RetrieveAgentComponentInTable(const QelBrainConstData& constData);
    void AddAgentComponentIntoTable(const QelBrainConstData& constData, QelAILibVornAgent& agent);
    void RemoveAgentComponentInTable(const QelBrainConstData& constData);

    // "<Type><brain id><step file>", the name of a brain's agent object.
    static std::string AgentObjectName(const QelBrainConstData& constData);

private:
    std::map<eQelAIType, AgentTable> m_AgentTableList;
};
