// The shared flag word.
#include "client/services/boot/FlagSet.h"

FlagSet FlagSet::TheFlags;
