// The time stamp of a new input: the current frame's time plus the input delay of 0.16 s.
#include "simulation/state/QelInputClock.h"

#include "simulation/kernel/QelConstants.h"
#include "simulation/state/QelContext.h"

QelFloat QelInputStampTime(QelContext& context) {
    return context.CurrentFrame().Time() + QelConstants::INPUT_DELAY;
}
