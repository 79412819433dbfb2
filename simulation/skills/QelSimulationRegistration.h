// The one call a host makes before it creates a simulation context: it installs every logic the
// simulation runs and the cipher key of the table files.
#pragma once

#include "config/TEA.h"

// Registers the brain record classes, the match rules with every player command, the skill logics
// and the built-in bot's states, and hands the table key (which the host reads from its key
// setting, data/table.key) to the configuration library. Idempotent: a second call changes
// nothing but the key. A context created before this call fails with an error naming what is
// missing.
void QelRegisterSimulation(const TableKey& tableKey);
