// The host's single registration call: records, rules, skills, bot states and the table key.
#include "simulation/skills/QelSimulationRegistration.h"

#include "config/ConfigLibInterface.h"
#include "simulation/rules/QelBrainLogic_Bot.h"
#include "simulation/rules/QelRulesRegistration.h"
#include "simulation/skills/QelSkillRegistration.h"
#include "simulation/state/QelBrainRecords.h"

void QelRegisterSimulation(const TableKey& tableKey) {
    ConfigLibInterface::Instance().SetTableKey(tableKey);
    QelRegisterBrainRecordClasses();
    QelRegisterRulesLogic();
    QelRegisterSkillLogic();
    QelRegisterBotStates();
}
