// Registration of the five record classes with the context.
#include "simulation/state/QelBrainRecords.h"

#include "simulation/state/QelBrainData_Ammo.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Skill.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelContext.h"

// Tells the context which record class to build for each of five brain kinds; a context takes its
// makers while it is constructed, so this has to run before that, and running it again only
// replaces each maker with an equal one.
void QelRegisterBrainRecordClasses() {
    QelContext::RegisterBrainRecordClass<QelBrainData_Unit>(eQelAIType::Unit);
    QelContext::RegisterBrainRecordClass<QelBrainData_Skill>(eQelAIType::Skill);
    QelContext::RegisterBrainRecordClass<QelBrainData_Ammo>(eQelAIType::Ammo);
    QelContext::RegisterBrainRecordClass<QelBrainData_Player>(eQelAIType::Player);
    QelContext::RegisterBrainRecordClass<QelBrainData_Level>(eQelAIType::Level);
}

namespace {
// Runs the registration during static initialisation; the comma expression is there to give the
// constant a value.
const bool kRecordClassesRegistered = (QelRegisterBrainRecordClasses(), true);
}  // namespace
