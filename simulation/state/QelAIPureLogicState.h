// The base of every AI state, with the step driver that fires the state's timed steps, and the
// shared Init, Idle, Destroy and Disappear states.
#pragma once

#include "simulation/kernel/QelAIStateStepCmd.h"
#include "simulation/state/QelBrainData.h"
#include "simulation/state/QelPureLogicStateMachine.h"

class QelAIPureLogicState : public QelPureLogicState, public QelAIStateStepOwner {
public:
    // Zeroes the brain's step state.
    void EnterState(QelBrainData& brain) override;
    // Drives the steps.
    void UpdateState(QelBrainData& brain) override { UpdateStep(brain); }
    virtual void OnEndTask(QelBrainData&) {}
    // Called by an UpdateAI step with the number of such steps in the list and the position of
    // the one that fired.
    virtual void UpdateAI(QelBrainData&, int /*updateAICount*/, int /*updateAIIndex*/) {}

    // One tick of the step driver: the timer counts on, and the steps that have come due fire.
    // Most ticks nothing is due, which the brain's note of its next due time tells at once.
    void UpdateStep(QelBrainData& brain) {
        QelStateStruct& ss = brain.m_StaticStruct.m_StateStruct;
        ss.m_AIStepTimerFrameCount += 1;
        const QelBrainData::StepDueNote& note = brain.StepDue();
        const QelAIStateStepConfig* config = brain.StepConfig();
        if (config == nullptr) {  // no steps at all: the list is done
            if (!LoopCurrentTaskWhenStepFinished(brain)) brain.m_StaticStruct.m_InfoStruct.m_EndTaskFlag = true;
            return;
        }
        const bool noted = note.m_Config == config &&
                           note.m_State == brain.m_StaticStruct.m_InfoStruct.m_StateName &&
                           note.m_Index == ss.m_AIStepIndex && note.m_Scale == ss.m_AIStepTimeScale;
        if (noted) {
            if (note.m_Index >= note.m_Count) {
                // The list is done: a looping state goes on, any other ends its task.
                if (!LoopCurrentTaskWhenStepFinished(brain)) brain.m_StaticStruct.m_InfoStruct.m_EndTaskFlag = true;
                return;
            }
            if (ss.AIStepTimer() < note.m_Due) return;  // nothing due yet
        }
        UpdateStepFrom(brain, noted);
    }
    bool LoopCurrentTaskWhenStepFinished(const QelBrainData& brain) const {
        switch (brain.m_StaticStruct.m_InfoStruct.m_StateName) {
            case eQelAIState::Idle:
            case eQelAIState::Run:
            case eQelAIState::Die:
            case eQelAIState::Disappear:
            case eQelAIState::RunEnd:
            case eQelAIState::ChooseItem:
                return true;
            default:
                return false;
        }
    }
    void DoUpdateAI(QelBrainData& brain, int updateAICount, int updateAIIndex) override {
        UpdateAI(brain, updateAICount, updateAIIndex);
    }
    void RestartSteps(QelBrainData& brain) override;

    // The rest of a tick of the step driver, past the timer's count; `noted` when the brain's note
    // is for where it stands.
    [[gnu::noinline]] void UpdateStepFrom(QelBrainData& brain, bool noted);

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
