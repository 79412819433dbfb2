// Registration of the match rules with the brain factory and the command rules.
#include "simulation/rules/QelRulesRegistration.h"

#include "simulation/rules/QelBrainLogic_Ammo.h"
#include "simulation/rules/QelBrainLogic_Level.h"
#include "simulation/rules/QelBrainLogic_Player.h"
#include "simulation/rules/QelBrainLogic_Unit.h"
#include "simulation/rules/QelInputRules_Match.h"
#include "simulation/rules/QelPlayerCommandRules.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelLogicRegistration.h"

// Installs the match rules in a fixed order: the brain factory first, then the player, level, unit
// and ammo logics, then the match and player command rules. The Rules part is marked last, once
// the other calls have returned.
void QelRegisterRulesLogic() {
    QelAIBrainFactory::Install();
    QelBrainLogic_Player::Register();
    QelAIBrainFactory::SetLevelLogic(&QelBrainLogic_Level::Instance());
    QelBrainLogic_Unit::Register();
    QelBrainLogic_Ammo::Register();
    QelInputRules_Match::Install();
    QelInstallPlayerCommandRules();
    QelLogicRegistration::Mark(eQelLogicPart::Rules);
}
