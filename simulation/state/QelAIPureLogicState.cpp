// The step driver and the shared states.
#include "simulation/state/QelAIPureLogicState.h"

#include "simulation/kernel/QelDelegateCenter.h"
#include "simulation/state/QelBrainData.h"
#include "simulation/state/QelContext.h"
#include "simulation/state/QelFrameData.h"

void QelAIPureLogicState::EnterState(QelBrainData& brain) { brain.m_StaticStruct.m_StateStruct = QelStateStruct{}; }

void QelAIPureLogicState::UpdateState(QelBrainData& brain) { UpdateStep(brain); }

void QelAIPureLogicState::RestartSteps(QelBrainData& brain) {
    brain.m_StaticStruct.m_StateStruct.m_AIStepIndex = 0;
    brain.m_StaticStruct.m_StateStruct.m_AIStepTimerFrameCount = 0;
}

bool QelAIPureLogicState::LoopCurrentTaskWhenStepFinished(const QelBrainData& brain) const {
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

QelFloat QelAIPureLogicState::StepDueTime(const QelAIStateStepList& list, int index, QelFloat timeScale) {
    QelFloat s = timeScale == QelFloat() ? QelFloat::FromScaledValue(10000) : timeScale;
    QelFloat due = list.GetStepTime(index) * s;
    if (index > 0) due = due + list.GetStepTotalTimes(index - 1) * s;
    return due;
}

void QelAIPureLogicState::UpdateStep(QelBrainData& brain) {
    QelStateStruct& ss = brain.m_StaticStruct.m_StateStruct;
    ss.m_AIStepTimerFrameCount += 1;
    const QelAIStateStepList* list = brain.m_ConstData->StepList(brain.m_StaticStruct.m_InfoStruct.m_StateName);
    const int count = list != nullptr ? list->Count() : 0;
    if (list != nullptr) {
        QelContext* context = brain.Context();
        while (ss.m_AIStepIndex < count) {
            const int i = ss.m_AIStepIndex;
            const QelAIStateStep& step = list->Step(i);
            if (ss.AIStepTimer() < StepDueTime(*list, i, ss.m_AIStepTimeScale)) break;
            if (context != nullptr) context->HandOverStep(step, brain);
            ss.m_AIStepIndex = static_cast<uint8_t>(ss.m_AIStepIndex + 1);
            bool goOn = QelAIStateStepCmd::GetStepInstance(step.Cmd()).Process(*list, i, brain, *this);
            if (!goOn || brain.m_StaticStruct.m_InfoStruct.m_EndTaskFlag) break;
        }
    }
    if (ss.m_AIStepIndex < count) return;
    if (!LoopCurrentTaskWhenStepFinished(brain)) brain.m_StaticStruct.m_InfoStruct.m_EndTaskFlag = true;
}

void QelStateLogic_Init::EnterState(QelBrainData& brain) {
    QelAIPureLogicState::EnterState(brain);
    brain.Init();
}

void QelStateLogic_Init::UpdateState(QelBrainData& brain) {
    QelAIPureLogicState::UpdateState(brain);
    brain.m_StaticStruct.m_InfoStruct.m_EndTaskFlag = true;
}

void QelStateLogic_Destroy::EnterState(QelBrainData& brain) {
    QelAIPureLogicState::EnterState(brain);
    if (brain.TypeAI() == eQelAIType::Unit) brain.ClearFromOwnerBoard();
}

void QelStateLogic_Destroy::UpdateState(QelBrainData& brain) {
    QelAIPureLogicState::UpdateState(brain);
    if (!ShouldDelBrain(brain)) return;
    QelContext* context = brain.Context();
    if (context != nullptr) context->RaiseEvent(brain, QelDelegateCenter::Event::BrainDel);
    OnDelBrain(brain);
    if (context != nullptr) context->m_QelFrameManager.CurrentFrame().DelBrain(&brain);
}

bool QelStateLogic_Destroy::ShouldDelBrain(const QelBrainData& brain) const {
    const QelStateStruct& ss = brain.m_StaticStruct.m_StateStruct;
    eQelAIType kind = brain.TypeAI();
    if ((kind == eQelAIType::Unit || kind == eQelAIType::Skill) && ss.m_StateTimeFrameCount <= 1) return false;
    const QelAIStateStepList* list = brain.m_ConstData->StepList(brain.m_StaticStruct.m_InfoStruct.m_StateName);
    const int count = list != nullptr ? list->Count() : 0;
    if (ss.m_AIStepIndex >= count) return true;
    return ss.AIStepTimer() > QelFloat::FromScaledValue(40000);
}
