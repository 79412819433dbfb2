// The stand-in skill logics of the rule tests and their registration for the tables' skills.
#include "simulation/rules/tests/QelStandInSkills.h"

#include "config/ConfigLibInterface.h"
#include "simulation/kernel/QelSingleton.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelAIPureLogicState.h"
#include "simulation/state/QelBrainLogic.h"
#include "simulation/state/QelLogicRegistration.h"

namespace rules_test {
namespace {

// Both logics are small state machines: Init runs first, then PickupATask names the next state.
// The waiting one returns to Idle and reaches Die only when something else asks for it, while the
// ending one goes to Die by itself. One shared object of each is handed out and registered for the
// skills of the tables.
class WaitingLogic : public QelBrainLogic {
public:
    void ConstructFSM(QelPureLogicAIStateMachine& machine) override {
        TryAddState(machine, eQelAIState::Init, &QelSingleton<QelStateLogic_Init>::Instance());
        TryAddState(machine, eQelAIState::Idle, &QelSingleton<QelStateLogic_Idle>::Instance());
        TryAddState(machine, eQelAIState::Die, &QelSingleton<QelStateLogic_Destroy>::Instance());
    }
    void PickupATask(QelBrainData&, QelTaskStruct& task) override {
        QelAITaskFactory::FillTask(task, eQelAIState::Idle, QelAITaskPriority::Idle);
    }
};

class EndingLogic : public QelBrainLogic {
public:
    void ConstructFSM(QelPureLogicAIStateMachine& machine) override {
        TryAddState(machine, eQelAIState::Init, &QelSingleton<QelStateLogic_Init>::Instance());
        TryAddState(machine, eQelAIState::Die, &QelSingleton<QelStateLogic_Destroy>::Instance());
    }
    // Has to name Die, as this machine has no Idle state.
    void PickupATask(QelBrainData&, QelTaskStruct& task) override {
        QelAITaskFactory::FillTask(task, eQelAIState::Die, QelAITaskPriority::Die);
    }
};

}  // namespace

QelBrainLogic& WaitingSkillLogic() {
    // Static, because the factory is given its address and must find it alive later.
    static WaitingLogic waiting;
    return waiting;
}

QelBrainLogic& EndingSkillLogic() {
    static EndingLogic ending;
    return ending;
}

void RegisterWhereMissing(QelBrainLogic& logic) {
    for (const auto& [skillId, levels] : ConfigLibInterface::Instance().GetSkillIds()) {
        // Fills gaps only: a logic registered earlier stays, so a second call with another logic
        // changes nothing.
        if (QelAIBrainFactory::GetSkillLogic(skillId) == nullptr) QelAIBrainFactory::RegisterSkillLogic(skillId, &logic);
    }
    QelLogicRegistration::Mark(eQelLogicPart::Skills);
}

void RegisterWaitingSkills() { RegisterWhereMissing(WaitingSkillLogic()); }

}  // namespace rules_test
