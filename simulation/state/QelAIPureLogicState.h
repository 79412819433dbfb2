// The base of every AI state, with the step driver that fires the state's timed steps, and the
// shared Init, Idle, Destroy and Disappear states.
#pragma once

#include "simulation/kernel/QelAIStateStepCmd.h"
#include "simulation/state/QelPureLogicStateMachine.h"

class QelAIPureLogicState : public QelPureLogicState, public QelAIStateStepOwner {
public:
    // Zeroes the brain's step state.
    void EnterState(QelBrainData& brain) override;
    // Drives the steps.
    void UpdateState(QelBrainData& brain) override;
    virtual void OnEndTask(QelBrainData&) {}
    // Called by an UpdateAI step with the number of such steps in the list and the position of
    // the one that fired.
    virtual void UpdateAI(QelBrainData&, int /*updateAICount*/, int /*updateAIIndex*/) {}

    void UpdateStep(QelBrainData& brain);
    bool LoopCurrentTaskWhenStepFinished(const QelBrainData& brain) const;
    void DoUpdateAI(QelBrainData& brain, int updateAICount, int updateAIIndex) override {
        UpdateAI(brain, updateAICount, updateAIIndex);
    }
    void RestartSteps(QelBrainData& brain) override;

    // The due time of step i: its own time and the sum of the times before it, each multiplied by
    // the scale (0 counts as 1.0). The sum is multiplied as one product.
    static QelFloat StepDueTime(const QelAIStateStepList& list, int index, QelFloat timeScale);
};

class QelStateLogic_Init : public QelAIPureLogicState {
public:
    // Also fills the record through its Init.
    void EnterState(QelBrainData& brain) override;
    // Init always ends after its first update.
    void UpdateState(QelBrainData& brain) override;
};

class QelStateLogic_Idle : public QelAIPureLogicState {};

// The shared dying state: the brain is deleted once its steps are done, or after 4 s.
class QelStateLogic_Destroy : public QelAIPureLogicState {
public:
    void EnterState(QelBrainData& brain) override;
    void UpdateState(QelBrainData& brain) override;
    virtual void OnDelBrain(QelBrainData&) {}
    virtual bool ShouldDelBrain(const QelBrainData& brain) const;
};

class QelStateLogic_Disappear : public QelStateLogic_Destroy {};
