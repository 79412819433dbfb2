// The duration text ("1h 1m 1s") of the scene library, beside the simulation's open set of
// QelUtility helpers whose bit fields (GetBitsInLong, SetBitsInLong, GetFirstTwoBits) it offers too.
#pragma once
#include <string>

#include "simulation/kernel/QelUtility_Geometry.h"

namespace QelUtility {

// From 60 s on the larger units first ("d " from a day, "h " from an hour, then "m "), always
// the seconds last with "s": 59s, 1m 1s, 1h 0m 0s, 1d 1h 1m 1s.
std::string GetTimeStr(int seconds);

}  // namespace QelUtility
