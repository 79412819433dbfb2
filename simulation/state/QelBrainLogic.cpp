// The task queue and the per-tick update of a brain, and the logic registration point.
#include "simulation/state/QelBrainLogic.h"

#include <string>

#include "simulation/kernel/QelDebug.h"
#include "simulation/kernel/QelSingleton.h"

// Each call uses up a slot for the rest of the run, so a caller must keep the number it gets;
// valid slots run from 0 to kMaxFacets - 1.
std::size_t QelBrainLogic::NextFacetSlot() {
    static std::size_t next = 0;
    QelDebug::Assert(next < kMaxFacets, "QelBrainLogic::As: more answer interfaces than facet slots");
    return next++;
}

// Only clears the end flag; state, priority and waiting task stay as they are.
void QelBrainLogic::EndCurrentTask(QelBrainData& brain) { brain.m_StaticStruct.m_InfoStruct.m_EndTaskFlag = false; }

void QelBrainLogic::GetFirstTask(QelTaskStruct& task) { QelAITaskFactory::FillTask(task, eQelAIState::Init, 100); }

// Goes through the brain's own logic rather than this object, so that logic's DoPushTask decides.
void QelBrainLogic::_PushTask(QelBrainData& brain, const QelTaskStruct& task) { brain.Logic()->DoPushTask(brain, task); }

// One slot holds the waiting task and only a strictly higher priority replaces it: with 50
// waiting, a push of 50 is dropped and 51 gets in. A dropped push raises no discard call.
void QelBrainLogic::DoPushTask(QelBrainData& brain, const QelTaskStruct& task) {
    QelTaskStruct& waiting = brain.m_StaticStruct.m_WaitingTaskStruct;
    if (waiting.m_Priority < task.m_Priority) {
        // Called before the overwrite, while the slot still holds the old task; the slot may also
        // be empty here.
        OnWaitingTaskDiscarded(brain);
        waiting = task;
    }
}

void QelBrainLogic::_SetEndTaskFlag(QelBrainData& brain) { brain.m_StaticStruct.m_InfoStruct.m_EndTaskFlag = true; }

// The end flag stays set even if the push loses to a waiting task of equal or higher priority;
// that task then follows the current one.
void QelBrainLogic::_EndTaskAndPushNew(QelBrainData& brain, eQelAIState name, uint8_t priority) {
    _SetEndTaskFlag(brain);
    QelTaskStruct task;
    QelAITaskFactory::FillTask(task, name, priority);
    _PushTask(brain, task);
}

void QelBrainLogic::TryAddState(QelPureLogicAIStateMachine& machine, eQelAIState name, QelPureLogicState* state) {
    if (!machine.Contains(name)) machine.AddState(name, state);
}

// Decides whether the waiting task may interrupt. Against a running priority of 50, a waiting 40
// is discarded, 60 starts, and 50 starts only under a different state name. Without a state, or
// with the end flag set, priorities are not compared.
bool QelBrainLogic::StartWaitingTask(QelBrainData& brain) {
    QelInfoStruct& info = brain.m_StaticStruct.m_InfoStruct;
    QelTaskStruct& waiting = brain.m_StaticStruct.m_WaitingTaskStruct;
    if (info.m_StateName != eQelAIState::None && !info.m_EndTaskFlag) {
        const uint8_t p = info.m_Priority;
        const uint8_t w = waiting.m_Priority;
        const bool discard = p > w || (p == w && waiting.m_TaskName == info.m_StateName);
        if (discard) {
            OnWaitingTaskDiscarded(brain);
            waiting = QelTaskStruct{};
            return false;
        }
    }
    if (!m_FSM) {
        m_FSM = std::make_unique<QelPureLogicAIStateMachine>();
        ConstructFSM(*m_FSM);
    }
    EndCurrentTask(brain);
    return true;
}

void QelBrainLogic::CallHandleTask(QelBrainData& brain) {
    QelTaskStruct& waiting = brain.m_StaticStruct.m_WaitingTaskStruct;
    brain.m_StaticStruct.m_InfoStruct.m_Priority = waiting.m_Priority;
    // A copy is needed because a push during ChangeState can overwrite the slot. The started task
    // still occupies it then, so such a push needs a strictly higher priority to get in.
    const QelTaskStruct copy = waiting;
    if (copy.m_TaskName != eQelAIState::None) m_FSM->ChangeState(copy.m_TaskName, brain);
    // A task pushed by the exit or entry actions stays waiting for the next tick.
    if (brain.m_StaticStruct.m_WaitingTaskStruct == copy) brain.m_StaticStruct.m_WaitingTaskStruct = QelTaskStruct{};
}

void QelBrainLogic::DoUpdate(QelBrainData& brain) {
    QelStaticStruct& st = brain.m_StaticStruct;
    // Most ticks a brain goes on in its state with nothing waiting: the task choice is skipped.
    const bool choose = st.m_InfoStruct.m_StateName == eQelAIState::None ||
                        st.m_WaitingTaskStruct.m_TaskName != eQelAIState::None || st.m_InfoStruct.m_EndTaskFlag;
    if (choose) ChooseTask(brain);
    // Counted after the task choice and before the state's update, so the update sees the current
    // tick included.
    st.m_StateStruct.m_StateTimeFrameCount += 1;
    // A brain still without a state has nothing to update.
    if (st.m_InfoStruct.m_StateName != eQelAIState::None && m_FSM) m_FSM->Update(brain, st.m_InfoStruct.m_StateName);
}

// A waiting task comes before PickupATask, even when the current task has ended.
void QelBrainLogic::ChooseTask(QelBrainData& brain) {
    QelStaticStruct& st = brain.m_StaticStruct;
    if (st.m_InfoStruct.m_StateName == eQelAIState::None) {
        QelTaskStruct first;
        GetFirstTask(first);
        _PushTask(brain, first);
    }
    if (st.m_WaitingTaskStruct.m_TaskName != eQelAIState::None) {
        if (StartWaitingTask(brain)) CallHandleTask(brain);
    } else if (st.m_InfoStruct.m_EndTaskFlag) {
        QelTaskStruct picked;
        PickupATask(brain, picked);
        // Picking the running state again lets it go on without a state change.
        if (st.m_InfoStruct.m_StateName == eQelAIState::None || picked.m_TaskName != st.m_InfoStruct.m_StateName) {
            st.m_WaitingTaskStruct = picked;
            if (StartWaitingTask(brain)) CallHandleTask(brain);
        }
        st.m_InfoStruct.m_EndTaskFlag = false;
    }
    if (st.m_InfoStruct.m_StateName == eQelAIState::None) {
        QelTaskStruct picked;
        PickupATask(brain, picked);
        // Written straight into the slot, replacing its content without a priority comparison.
        st.m_WaitingTaskStruct = picked;
        if (StartWaitingTask(brain)) CallHandleTask(brain);
        if (st.m_InfoStruct.m_StateName == eQelAIState::None) QelDebug::LogError("No task");
    }
}

QelAIPureLogicTask& QelAITaskFactoryGetPureLogic(const QelBrainData&) {
    return QelSingleton<QelAIPureLogicTask_General>::Instance();
}

namespace {
QelBrainLogicRegistry::Resolver g_Resolver = nullptr;
}

void QelBrainLogicRegistry::SetResolver(Resolver resolver) { g_Resolver = resolver; }

// A missing resolver counts as a null result. The failure message reads the const data, which must
// be set by then.
QelBrainLogic* QelBrainLogicRegistry::Resolve(const QelBrainData& brain) {
    QelBrainLogic* logic = g_Resolver != nullptr ? g_Resolver(brain) : nullptr;
    if (logic == nullptr) {
        const QelSpawnStruct& spawn = brain.m_ConstData->m_SpawnStruct;
        QelDebug::Assert(false, [&] { return QelAITypeName(spawn.m_TypeAI) + " " + std::to_string(spawn.m_IdInMyClass) +
                                    " logic is null"; });
    }
    return logic;
}

// Built on first use, so it can be filled during static initialization in any order.
QelBrainLogicRegistry::Table& QelBrainLogicRegistry::Units() {
    static Table table;
    return table;
}
QelBrainLogicRegistry::Table& QelBrainLogicRegistry::Skills() {
    static Table table;
    return table;
}
QelBrainLogicRegistry::Table& QelBrainLogicRegistry::Ammos() {
    static Table table;
    return table;
}
