// The one place where the match rules hand their logics and command rules to the simulation
// state. Hosts call QelRegisterSimulation, which calls this with the other registrations.
#pragma once

// Installs the brain factory's logic choice, the player, level, unit and projectile logics, and
// the rules of every player command. Idempotent. The built-in bot's states are installed on their
// own (QelRegisterBotStates), and the skills by the skills library.
void QelRegisterRulesLogic();
