// The scene half of the simulation's state steps: a command object per step code changes the
// brain's agent. A fired step is shown at most once for the same frame time, state and step index
// (frames replayed after a rollback show nothing again); delayed commands keep their latest step
// per agent and run once after the ticks of an engine frame.
#pragma once
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/Ref.h"
#include "simulation/kernel/QelAIStateStep.h"
#include "simulation/state/QelBrainData.h"

class QelAILibVornAgent;
class QelContext;

class QelAIStateStepVornAgent {
public:
    virtual ~QelAIStateStepVornAgent() = default;
    virtual eQelCmd GetQelCmd() const = 0;
    virtual void Process(QelAIStateStep& data, QelBrainData& brainData) = 0;
    virtual bool Delayed() const { return false; }

    using DelayedSteps = std::vector<std::pair<plat::Ref<QelAILibVornAgent>, QelAIStateStep*>>;

    // The bridge's step hook (not called while rejoining).
    static void HandleAIStateStep(QelAIStateStep* step, QelBrainData* brain);
    // After the ticks of every engine frame: the kept steps of each brain kind, Unit to Level,
    // against the brain of the frame current now.
    static void HandleDelayedStateSteps();

    // The command registered for the code, or none (the step is then ignored).
    static QelAIStateStepVornAgent* GetStepInstance(eQelCmd cmd);
    // Registers a command under the code it answers, replacing an earlier one.
    static void AddIntoTable(std::unique_ptr<QelAIStateStepVornAgent> command);
    static DelayedSteps& GetDelayedStepByTypeAI(eQelAIType type);
    // The record-checking wrapper every execution goes through.
    static void Process(QelAIStateStepVornAgent& command, QelAIStateStep& step, QelBrainData& brain);
    static QelContext* ContextObj();
};
