// The step-command table, the show-once wrapper and the delayed-step flush.
#include "scene/agents/QelAIStateStepVornAgent.h"

#include <array>
#include <map>

#include "scene/agents/QelAILibVornAgent.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"

namespace {

// A command whose step changes nothing on the agent (it still counts as shown).
template <eQelCmd Code>
class NoOpCommand final : public QelAIStateStepVornAgent {
public:
    eQelCmd GetQelCmd() const override { return Code; }
    void Process(QelAIStateStep&, QelBrainData&) override {}
};

using StepTable = std::map<eQelCmd, std::unique_ptr<QelAIStateStepVornAgent>>;

StepTable& Table() {
    static StepTable table = [] {
        StepTable t;
        auto add = [&t](std::unique_ptr<QelAIStateStepVornAgent> c) {
            const eQelCmd code = c->GetQelCmd();
            t[code] = std::move(c);
        };
        add(std::make_unique<NoOpCommand<eQelCmd::OrientToTarget>>());
        add(std::make_unique<NoOpCommand<eQelCmd::SetWeaponBindPos>>());
        add(std::make_unique<NoOpCommand<eQelCmd::PlayLineAmmoEffect>>());
        return t;
    }();
    return table;
}

}  // namespace

QelAIStateStepVornAgent* QelAIStateStepVornAgent::GetStepInstance(eQelCmd cmd) {
    const auto it = Table().find(cmd);
    return it != Table().end() ? it->second.get() : nullptr;
}

void QelAIStateStepVornAgent::AddIntoTable(std::unique_ptr<QelAIStateStepVornAgent> command) {
    if (!command) return;
    const eQelCmd code = command->GetQelCmd();
    Table()[code] = std::move(command);
}

QelAIStateStepVornAgent::DelayedSteps& QelAIStateStepVornAgent::GetDelayedStepByTypeAI(eQelAIType type) {
    static std::array<DelayedSteps, kQelAITypeCount> delayed;
    const auto index = static_cast<std::size_t>(type);
    return delayed.at(index < delayed.size() ? index : 0);
}

QelContext* QelAIStateStepVornAgent::ContextObj() { return QelVornLibInterface::Instance().ContextObj(); }

void QelAIStateStepVornAgent::HandleAIStateStep(QelAIStateStep* step, QelBrainData* brain) {
    if (step == nullptr || brain == nullptr || !brain->m_ConstData) return;
    QelAIStateStepVornAgent* command = GetStepInstance(step->Cmd());
    if (command == nullptr) return;
    if (!command->Delayed()) {
        Process(*command, *step, *brain);
        return;
    }
    QelAILibVornAgent* agent = QelAILibVornAgent::FromAgentObject(brain->m_ConstData->m_AgentObject);
    if (agent == nullptr || static_cast<int>(brain->TypeAI()) >= kQelAITypeCount) return;
    DelayedSteps& kept = GetDelayedStepByTypeAI(brain->TypeAI());
    for (auto& [who, keptStep] : kept) {
        if (who.Get() == agent) {
            keptStep = step;
            return;
        }
    }
    kept.emplace_back(agent, step);
}

void QelAIStateStepVornAgent::Process(QelAIStateStepVornAgent& command, QelAIStateStep& step, QelBrainData& brain) {
    QelAILibVornAgent* agent = QelAILibVornAgent::FromAgentObject(brain.m_ConstData->m_AgentObject);
    if (agent == nullptr || agent->StateStepHappened(brain)) return;
    agent->AddStateStepRecord(brain);
    command.Process(step, brain);
}

void QelAIStateStepVornAgent::HandleDelayedStateSteps() {
    for (int k = 0; k < kQelAITypeCount; ++k) {
        const auto type = static_cast<eQelAIType>(k);
        DelayedSteps kept;
        kept.swap(GetDelayedStepByTypeAI(type));
        QelContext* context = ContextObj();
        for (auto& [who, step] : kept) {
            QelAILibVornAgent* agent = who.Get();
            if (agent == nullptr || context == nullptr) continue;
            QelBrainData* brain = QelAILibInterface::GetBrainData(*context, agent->AIArrayIndex(), agent->BrainId(), type);
            QelAIStateStepVornAgent* command = GetStepInstance(step->Cmd());
            if (brain != nullptr && command != nullptr) Process(*command, *step, *brain);
        }
    }
}
