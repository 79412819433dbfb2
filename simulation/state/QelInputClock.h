// The time stamp of a new input: the current frame's time plus the input delay.
#pragma once

#include "simulation/kernel/QelFloat.h"

class QelContext;

QelFloat QelInputStampTime(QelContext& context);
