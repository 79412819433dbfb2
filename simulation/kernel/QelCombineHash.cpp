// The folds of vectors and of the task, state-info and step-state records.
#include "simulation/kernel/QelCombineHash.h"

#include "simulation/kernel/QelAIState.h"
#include "simulation/kernel/QelBrainLogicTask.h"
#include "simulation/kernel/QelVector2.h"

// Breaks each vector or record into fields and folds them one by one into the running hash. XOR
// makes the field order irrelevant, but the helper chosen for a field shapes the result, so
// swapping one helper for another changes the hash.
int32_t QelCombineHash::CombineHashVector(int32_t hash, const QelVector2& p) {
    return CombineHashLong(CombineHashLong(hash, p.x.i()), p.z.i());
}

int32_t QelCombineHash::Hash(int32_t hash, const QelInfoStruct& s) {
    hash = CombineHashByte(hash, static_cast<uint8_t>(s.m_StateName));
    hash = CombineHashByte(hash, static_cast<uint8_t>(s.m_PreviousState));
    hash = CombineHashByte(hash, s.m_Priority);
    return CombineHashBool(hash, s.m_EndTaskFlag);
}

int32_t QelCombineHash::Hash(int32_t hash, const QelTaskStruct& s) {
    // Folded at int width, unlike the names in QelInfoStruct: a value of 2 enters as 2 here but as
    // 2 * 65537 = 131074 there.
    hash = CombineHashInt(hash, static_cast<int32_t>(s.m_TaskName));
    return CombineHashByte(hash, s.m_Priority);
}

int32_t QelCombineHash::Hash(int32_t hash, const QelStateStruct& s) {
    hash = CombineHashInt(hash, s.m_AIStepTimerFrameCount);
    hash = CombineHashInt(hash, s.m_StateTimeFrameCount);
    hash = CombineHashByte(hash, s.m_AIStepIndex);
    return CombineHashLong(hash, s.m_AIStepTimeScale.i());
}
