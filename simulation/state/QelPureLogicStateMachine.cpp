// The AI-state machine reads and writes the brain's current state and reports every change.
#include "simulation/state/QelPureLogicStateMachine.h"

#include "simulation/kernel/QelDelegateCenter.h"
#include "simulation/state/QelBrainData.h"
#include "simulation/state/QelContext.h"

// The generic machine finds the current state through these two accessors, which tie it to the
// brain record, and ChangeState wraps its switch with bookkeeping and an event.
eQelAIState QelPureLogicAIStateMachine::GetStateNameFromData(const QelBrainData& brain) const {
    return brain.m_StaticStruct.m_InfoStruct.m_StateName;
}

void QelPureLogicAIStateMachine::SetStateNameToData(QelBrainData& brain, eQelAIState name) const {
    brain.m_StaticStruct.m_InfoStruct.m_StateName = name;
}

void QelPureLogicAIStateMachine::ChangeState(eQelAIState name, QelBrainData& brain) {
    QelInfoStruct& info = brain.m_StaticStruct.m_InfoStruct;
    // Saved first because the base call overwrites m_StateName. The base call may return early for
    // the same state object; the event is still raised then.
    info.m_PreviousState = info.m_StateName;
    QelPureLogicStateMachine<eQelAIState>::ChangeState(name, brain);
    if (QelContext* context = brain.Context()) {
        context->RaiseEvent(brain, QelDelegateCenter::Event::StateChange, static_cast<int64_t>(name),
                            static_cast<int64_t>(info.m_PreviousState), 0);
    }
}
