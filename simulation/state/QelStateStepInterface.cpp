// Steps of a brain's current state for the host.
#include "simulation/state/QelStateStepInterface.h"

#include "simulation/state/QelContext.h"

// Finds the brain in the current frame and hands on its script's step list for the state it is in,
// without copying it.
const QelAIStateStepList* QelStateStepInterface::GetStateStepData(const QelContext& context, int32_t index,
                                                                  int64_t brainId, eQelAIType typeAI) {
    const QelBrainData* brain = context.CurrentFrame().GetBrain(index, brainId, typeAI);
    if (brain == nullptr) return nullptr;
    eQelAIState state = brain->m_StaticStruct.m_InfoStruct.m_StateName;
    // None is answered here, before the script is asked.
    if (state == eQelAIState::None) return nullptr;
    return brain->m_ConstData->StepList(state);
}
