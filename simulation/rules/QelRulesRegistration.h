// The one place where the match rules hand their logics and command rules to the simulation
// state; the host calls it once before it creates a context.
#pragma once

// Installs the brain factory's logic choice, the player and level logics and the rules of the
// player commands. Idempotent.
void QelRegisterRulesLogic();
