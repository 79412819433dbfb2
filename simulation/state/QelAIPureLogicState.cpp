// The step driver and the shared states.
#include "simulation/state/QelAIPureLogicState.h"

#include "simulation/kernel/QelDelegateCenter.h"
#include "simulation/state/QelBrainData.h"
#include "simulation/state/QelContext.h"
#include "simulation/state/QelFrameData.h"

// Fires a state's timed steps and ends its task when the list runs out. EnterState clears the
// brain's step progress, UpdateStep counts the timer, and UpdateStepFrom takes over when a step is
// due or the brain's note no longer fits, firing steps and refreshing the note. Init and Destroy
// run on the same driver: Init ends after one update, and Destroy takes the brain out of the
// frame.
void QelAIPureLogicState::EnterState(QelBrainData& brain) { brain.m_StaticStruct.m_StateStruct = QelStateStruct{}; }

// The time scale is kept; only the position and the timer go back to the start.
void QelAIPureLogicState::RestartSteps(QelBrainData& brain) {
    brain.m_StaticStruct.m_StateStruct.m_AIStepIndex = 0;
    brain.m_StaticStruct.m_StateStruct.m_AIStepTimerFrameCount = 0;
}

QelFloat QelAIPureLogicState::StepDueTime(const QelAIStateStepList& list, int index, QelFloat timeScale) {
    QelFloat s = timeScale == QelFloat() ? QelFloat::FromScaledValue(10000) : timeScale;
    // With step times 0.5 and 0.3 at scale 2.0, step 1 is due at 0.6 + 1.0 = 1.6.
    QelFloat due = list.GetStepTime(index) * s;
    if (index > 0) due = due + list.GetStepTotalTimes(index - 1) * s;
    return due;
}

namespace {

// StepDueTime, read from the list's table at the scale 1.0 (0 counts as 1.0).
QelFloat DueTime(const QelAIStateStepList& list, int index, QelFloat timeScale) {
    // The table holds only for scale 1.0; any other scale must go through the full sum.
    if (timeScale.v == 0 || timeScale.v == QelFloat::INT_SCALE) {
        if (const QelFloat* due = list.DueTimesAtScaleOne()) return due[index];
    }
    return QelAIPureLogicState::StepDueTime(list, index, timeScale);
}

}  // namespace

void QelAIPureLogicState::UpdateStepFrom(QelBrainData& brain, bool noted) {
    QelStateStruct& ss = brain.m_StaticStruct.m_StateStruct;
    QelInfoStruct& info = brain.m_StaticStruct.m_InfoStruct;
    const QelAIStateStepConfig* config = brain.StepConfig();
    QelBrainData::StepDueNote& note = brain.StepDue();
    if (noted && note.m_Index >= note.m_Count) {
        if (!LoopCurrentTaskWhenStepFinished(brain)) info.m_EndTaskFlag = true;  // the list is done
        return;
    }
    const QelAIStateStepList* list = noted ? note.m_List : (config != nullptr ? config->Find(info.m_StateName) : nullptr);
    const int count = noted ? note.m_Count : (list != nullptr ? list->Count() : 0);
    if (ss.m_AIStepIndex < count) {
        QelContext* context = brain.Context();
        const std::vector<QelAIStateStep>& steps = list->Steps();
        // Several steps can fire in one tick if their due times have all passed, in list order.
        while (ss.m_AIStepIndex < count) {
            const int i = ss.m_AIStepIndex;
            if (ss.AIStepTimer() < DueTime(*list, i, ss.m_AIStepTimeScale)) break;
            const QelAIStateStep& step = steps[static_cast<std::size_t>(i)];
            if (context != nullptr) context->HandOverStep(step, brain);
            // Advanced before the command runs, so that a command calling RestartSteps leaves the
            // index at 0; advancing afterwards would skip the first step.
            ss.m_AIStepIndex = static_cast<uint8_t>(ss.m_AIStepIndex + 1);
            bool goOn = QelAIStateStepCmd::GetStepInstance(step.Cmd()).Process(*list, i, brain, *this);
            if (!goOn || info.m_EndTaskFlag) break;
        }
    }
    // Note where the brain stands now, for the ticks to come.
    if (config != nullptr && config == brain.StepConfig()) {
        // Looked up again by name, since a step just fired may have changed the state.
        const QelAIStateStepList* now = config->Find(info.m_StateName);
        note.m_Config = config;
        note.m_List = now;
        note.m_State = info.m_StateName;
        note.m_Index = ss.m_AIStepIndex;
        note.m_Scale = ss.m_AIStepTimeScale;
        note.m_Count = now != nullptr ? now->Count() : 0;
        // Left unset when no step remains; UpdateStep checks the index against the count before it
        // reads the due time.
        if (ss.m_AIStepIndex < note.m_Count) note.m_Due = DueTime(*now, ss.m_AIStepIndex, ss.m_AIStepTimeScale);
    }
    // A state without steps has a count of 0 and so ends on its first tick, unless it is a looping
    // one.
    if (ss.m_AIStepIndex < count) return;
    if (!LoopCurrentTaskWhenStepFinished(brain)) info.m_EndTaskFlag = true;
}

void QelStateLogic_Init::EnterState(QelBrainData& brain) {
    QelAIPureLogicState::EnterState(brain);
    // Runs after the reset, so whatever Init writes to the step state survives.
    brain.Init();
}

void QelStateLogic_Init::UpdateState(QelBrainData& brain) {
    QelAIPureLogicState::UpdateState(brain);
    brain.m_StaticStruct.m_InfoStruct.m_EndTaskFlag = true;
}

void QelStateLogic_Destroy::EnterState(QelBrainData& brain) {
    QelAIPureLogicState::EnterState(brain);
    // Done on entry and not at deletion, so the unit's board entry does not wait for the dying
    // steps.
    if (brain.TypeAI() == eQelAIType::Unit) brain.ClearFromOwnerBoard();
}

void QelStateLogic_Destroy::UpdateState(QelBrainData& brain) {
    QelAIPureLogicState::UpdateState(brain);
    if (!ShouldDelBrain(brain)) return;
    QelContext* context = brain.Context();
    // The event and OnDelBrain come before DelBrain, so both still find the brain in the frame.
    if (context != nullptr) context->RaiseEvent(brain, QelDelegateCenter::Event::BrainDel);
    OnDelBrain(brain);
    if (context != nullptr) context->m_QelFrameManager.CurrentFrame().DelBrain(&brain);
}

bool QelStateLogic_Destroy::ShouldDelBrain(const QelBrainData& brain) const {
    const QelStateStruct& ss = brain.m_StaticStruct.m_StateStruct;
    eQelAIType kind = brain.TypeAI();
    // Units and skills stay until their state time count reaches 2, even with no steps to play.
    if ((kind == eQelAIType::Unit || kind == eQelAIType::Skill) && ss.m_StateTimeFrameCount <= 1) return false;
    const QelAIStateStepList* list = brain.StepList(brain.m_StaticStruct.m_InfoStruct.m_StateName);
    const int count = list != nullptr ? list->Count() : 0;
    if (ss.m_AIStepIndex >= count) return true;
    // 40000 is 4.0 at the scale of 10000; a timer at exactly 4.0 still waits.
    return ss.AIStepTimer() > QelFloat::FromScaledValue(40000);
}
